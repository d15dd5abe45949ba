// Caption placement: a gap of two pixels above or below a control, three
// beside it; titles sit five pixels into their card.
#include "tools/skingen/Captions.h"

#include "tools/skingen/Canvas.h"

#include <cmath>

namespace
{
constexpr double kCaptionSize = 8.0;
constexpr double kTitleSize = 8.5;
constexpr int kGapVertical = 2;
constexpr int kGapSide = 3;
constexpr int kTitleInset = 5;
constexpr int kBarWidth = 3; // the accent bar before a title, and the gap after it
constexpr int kBarGap = 4;
constexpr int kIconGap = 6; // between a title and its icon
constexpr int kIconWidth = 18;

layout::Rect inkBox(const cairo_text_extents_t& e, double penX, double penY)
{
    return {int(std::floor(penX + e.x_bearing)), int(std::floor(penY + e.y_bearing)),
            int(std::ceil(penX + e.x_bearing + e.width)),
            int(std::ceil(penY + e.y_bearing + e.height))};
}

double capHeight(cairo_t* cr)
{
    return -textInk(cr, "H").y_bearing;
}
} // namespace

void setCaptionFont(cairo_t* cr)
{
    setFont(cr, kCaptionSize, Weight::Regular);
}

void setTitleFont(cairo_t* cr)
{
    setFont(cr, kTitleSize, Weight::Bold);
}

PlacedText placeCaption(cairo_t* cr, const layout::ControlRow& row, const layout::Rect& drawn)
{
    PlacedText placed;
    if (!row.caption || row.side == layout::CaptionSide::None) return placed;
    placed.text = row.caption;
    const cairo_text_extents_t e = textInk(cr, placed.text);
    const double cap = capHeight(cr);
    const double centreX = (drawn.left + drawn.right) / 2.0;
    const double centreY = (drawn.top + drawn.bottom) / 2.0;
    double x = 0, y = 0;
    switch (row.side)
    {
    case layout::CaptionSide::Below:
        x = centreX - e.width / 2 - e.x_bearing;
        y = drawn.bottom + kGapVertical + cap;
        break;
    case layout::CaptionSide::Above:
        x = centreX - e.width / 2 - e.x_bearing;
        y = drawn.top - kGapVertical - (e.y_bearing + e.height);
        break;
    case layout::CaptionSide::Left:
        x = drawn.left - kGapSide - e.width - e.x_bearing;
        y = centreY + cap / 2;
        break;
    case layout::CaptionSide::Right:
        x = drawn.right + kGapSide - e.x_bearing;
        y = centreY + cap / 2;
        break;
    case layout::CaptionSide::None:
        break;
    }
    placed.penX = std::round(x);
    placed.penY = std::round(y);
    placed.ink = inkBox(e, placed.penX, placed.penY);
    return placed;
}

PlacedText placeTitle(cairo_t* cr, const layout::Section& section)
{
    PlacedText placed;
    placed.text = section.title;
    const cairo_text_extents_t e = textInk(cr, placed.text);
    const int left = section.titleX ? section.titleX : section.box.left + kTitleInset;
    placed.penX = std::round(left + kBarWidth + kBarGap - e.x_bearing);
    placed.penY = std::round(section.box.top + kTitleInset - 1 + capHeight(cr));
    placed.ink = inkBox(e, placed.penX, placed.penY);
    placed.ink.left = left; // the bar belongs to the title
    if (section.icon != layout::SectionIcon::None)
    {
        placed.icon = {placed.ink.right + kIconGap, placed.ink.top,
                       placed.ink.right + kIconGap + kIconWidth, placed.ink.bottom};
        placed.ink.right = placed.icon.right;
    }
    return placed;
}

layout::Rect titleBar(const PlacedText& title)
{
    return {title.ink.left, title.ink.top, title.ink.left + kBarWidth, title.ink.bottom};
}
