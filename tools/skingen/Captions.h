// Where the panel artwork writes a control's caption and a card's title:
// the pen position for cairo and the ink box in whole pixels, so that the
// painter and the layout checks agree on what covers which pixels.
#pragma once

#include "editor/PageLayout.h"

#include <cairo.h>

#include <string>

struct PlacedText
{
    std::string text;
    double penX = 0, penY = 0;
    layout::Rect ink;  // whole pixels that the glyphs (and a title's bar and icon) may touch
    layout::Rect icon; // a title's icon, empty without one
};

// Caption and title fonts, set on the context before placing or drawing.
void setCaptionFont(cairo_t* cr);
void setTitleFont(cairo_t* cr);

// The caption of a row beside the area its control draws on (drawnRect).
PlacedText placeCaption(cairo_t* cr, const layout::ControlRow& row, const layout::Rect& drawn);

// A card's title at its top-left corner, behind a short accent bar and
// before its icon.
PlacedText placeTitle(cairo_t* cr, const layout::Section& section);

// The accent bar in front of a placed title.
layout::Rect titleBar(const PlacedText& title);
