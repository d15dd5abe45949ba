// Text rasterising for the draw context: DejaVu Sans and DejaVu Sans Bold,
// compiled into the module as the resources "DejaVuSans.ttf" and
// "DejaVuSans-Bold.ttf", rendered by stb_truetype. Each font id has a
// fixed pixel size; glyphs of printable ASCII are rendered once and kept.
#pragma once

#include "platform/gui/GuiTypes.h"
#include "platform/gui/Surface.h"

namespace gui_text
{

// Pixel height of a font id's line.
CCoord lineHeight(CFont font);
// Advance width of `text` (its printable ASCII; other bytes draw as '?').
CCoord textWidth(CFont font, const char* text);
// Draws `text` with its line's top-left at (x, top), blending `color` over
// the surface by the glyph coverage, inside `clip` only.
void drawText(CSurface& surface, const CRect& clip, CFont font, CCoord x, CCoord top,
              const char* text, CColor color);

} // namespace gui_text
