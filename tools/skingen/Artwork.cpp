// The skin pictures. Sizes follow the page grids: knobs stand 40 pixels
// apart with a caption under them, so a knob is 30 pixels; the on/off
// buttons, switches and tracks fit between their neighbours on both pages.
#include "tools/skingen/Artwork.h"

#include "engine/VectorPad.h"
#include "tools/skingen/Canvas.h"
#include "tools/skingen/Captions.h"

#include <cmath>
#include <span>

namespace
{
using layout::SkinBitmap;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{1, 1, 1};

Rgb lighter(Rgb c, double t)
{
    return mix(c, kWhite, t);
}

Rgb darker(Rgb c, double t)
{
    return mix(c, kBlack, t);
}

layout::BitmapSizes makeSizes()
{
    layout::BitmapSizes s{};
    auto set = [&](SkinBitmap b, int w, int h) { s[static_cast<int>(b)] = {w, h}; };
    set(SkinBitmap::Ui1, layout::kEditorWidth, layout::kEditorHeight);
    set(SkinBitmap::Ui2, layout::kEditorWidth, layout::kEditorHeight);
    set(SkinBitmap::Knob, 30, 30);
    set(SkinBitmap::Knob50, 30, 30);
    set(SkinBitmap::Knob75, 30, 30);
    set(SkinBitmap::KnobTick, 5, 5);
    set(SkinBitmap::ScrollHandle, 18, 12);
    set(SkinBitmap::Slider1, 80, 12);
    set(SkinBitmap::Slider2, 18, 100);
    set(SkinBitmap::ModSlider, 158, 12);
    set(SkinBitmap::ModHandle, 10, 12);
    set(SkinBitmap::OnOff, 28, 28);
    set(SkinBitmap::OnOff2, 24, 24);
    set(SkinBitmap::Checkbox, 14, 28);
    set(SkinBitmap::ModPageTab, 86, 44);
    set(SkinBitmap::MainPageTab, 86, 44);
    set(SkinBitmap::SerParSwitch, 32, 28);
    set(SkinBitmap::SourceSwitch, 44, 28);
    set(SkinBitmap::XYPad1, 256, 256);
    set(SkinBitmap::XYPad2, 256, 256);
    set(SkinBitmap::XYPad3, 256, 256);
    set(SkinBitmap::VectorTick, 9, 9);
    set(SkinBitmap::VectorFace, 103, 112);
    set(SkinBitmap::VectorMask, 103, 112);
    return s;
}

layout::BitmapSize sizeOf(SkinBitmap b)
{
    return generatedBitmapSizes()[static_cast<int>(b)];
}

// The header band with the page tabs.
constexpr int kHeaderHeight = 24;

void headerBackground(cairo_t* cr, const Theme& t, double width)
{
    verticalGradient(cr, 0, kHeaderHeight, t.headerTop, t.headerBottom);
    cairo_rectangle(cr, 0, 0, width, kHeaderHeight);
    cairo_fill(cr);
}

// ---- knobs ----------------------------------------------------------------

enum class KnobKind
{
    Plain,
    CentreMark,
    Accent
};

// Scale positions: 270 degrees from lower left through the top to lower
// right, in screen angles (y grows downwards).
double scaleAngle(double position)
{
    return (135.0 + 270.0 * position) * M_PI / 180.0;
}

Image paintKnob(const Theme& t, KnobKind kind)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::Knob);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    const double cx = s.width / 2.0, cy = s.height / 2.0;
    // Two clear columns on the left: the vector pad's rate knob reaches over
    // the pad's edge by that much.
    const double skirt = s.width / 2.0 - 2.0;
    const double cap = skirt * 0.66;
    // Shadow falling to the lower right.
    for (int i = 4; i >= 1; --i)
    {
        cairo_arc(cr, cx + 0.8, cy + 1.2, skirt + 0.2 * i, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.12);
        cairo_fill(cr);
    }
    // Skirt: a dark body lit from the upper left.
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - 4, cy - 5, 1, cx, cy, skirt);
    const Rgb hi = lighter(t.knobSkirt, 0.30), lo = darker(t.knobSkirt, 0.45);
    cairo_pattern_add_color_stop_rgb(body, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(body, 0.7, t.knobSkirt.r, t.knobSkirt.g, t.knobSkirt.b);
    cairo_pattern_add_color_stop_rgb(body, 1, lo.r, lo.g, lo.b);
    cairo_arc(cr, cx, cy, skirt, 0, 2 * M_PI);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // Scale: eleven dots on the skirt; knob75 lights the whole arc.
    const double scaleRadius = (skirt + cap) / 2 + 0.4;
    if (kind == KnobKind::Accent)
    {
        cairo_set_line_width(cr, 1.3);
        setColour(cr, t.accent, 0.9);
        cairo_arc(cr, cx, cy, scaleRadius, scaleAngle(0), scaleAngle(1));
        cairo_stroke(cr);
    }
    for (int k = 0; k <= 10; ++k)
    {
        const double a = scaleAngle(k / 10.0);
        const bool mark = kind == KnobKind::CentreMark && k == 5;
        setColour(cr, mark ? t.accent : lighter(t.knobSkirt, 0.6), mark ? 1.0 : 0.85);
        if (mark)
        {
            cairo_set_line_width(cr, 1.4);
            cairo_move_to(cr, cx, cy - skirt + 0.6);
            cairo_line_to(cr, cx, cy - cap - 0.4);
            cairo_stroke(cr);
        }
        else if (kind != KnobKind::Accent)
        {
            cairo_arc(cr, cx + scaleRadius * std::cos(a), cy + scaleRadius * std::sin(a), 0.55, 0,
                      2 * M_PI);
            cairo_fill(cr);
        }
    }
    // Cap: a domed top with a bright rim above and a dark one below.
    cairo_arc(cr, cx, cy + 0.6, cap + 0.6, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_fill(cr);
    verticalGradient(cr, cy - cap, cy + cap, lighter(t.knobCap, 0.22), darker(t.knobCap, 0.35));
    cairo_arc(cr, cx, cy, cap, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_width(cr, 0.8);
    cairo_arc(cr, cx, cy, cap - 0.4, M_PI * 1.05, M_PI * 1.95);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.28);
    cairo_stroke(cr);
    return cv.keyed(t.card);
}

Image paintKnobTick(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::KnobTick);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    const double c = s.width / 2.0;
    cairo_arc(cr, c, c, c - 0.2, 0, 2 * M_PI);
    setColour(cr, t.accent, 0.35);
    cairo_fill(cr);
    cairo_arc(cr, c, c, c - 1.0, 0, 2 * M_PI);
    setColour(cr, lighter(t.accent, 0.25));
    cairo_fill(cr);
    return cv.keyed(t.knobCap);
}

// ---- buttons and switches ------------------------------------------------

double luma(Rgb c)
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// Lettering on a switch body: dark on light metal, light on dark.
Rgb textOnMetal(const Theme& t)
{
    return luma(t.metal) > 0.5 ? darker(t.metal, 0.75) : t.tabText;
}

// A raised body filling a w by h image slot at (0, y).
void buttonBody(cairo_t* cr, const Theme& t, double y, double w, double h, bool pressed)
{
    roundedRect(cr, 0.5, y + 0.5, w - 1, h - 1, 3);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_fill(cr);
    const Rgb top = pressed ? darker(t.metal, 0.15) : lighter(t.metal, 0.18);
    const Rgb bottom = pressed ? lighter(t.metal, 0.05) : darker(t.metal, 0.3);
    verticalGradient(cr, y + 1, y + h - 1, top, bottom);
    roundedRect(cr, 1.2, y + 1.2, w - 2.4, h - 2.4, 2.4);
    cairo_fill(cr);
}

// A lamp window; lit lamps glow in the accent colour.
void lamp(cairo_t* cr, const Theme& t, double x, double y, double w, double h, bool lit)
{
    roundedRect(cr, x, y, w, h, 1.5);
    setColour(cr, darker(t.well, 0.3));
    cairo_fill(cr);
    if (lit)
    {
        roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 1.2);
        setColour(cr, t.accent);
        cairo_fill(cr);
        roundedRect(cr, x + 1, y + 0.8, w - 2, (h - 1.6) / 2, 1);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
        cairo_fill(cr);
    }
    else
    {
        roundedRect(cr, x + 0.5, y + 0.5, w - 1, h - 1, 1.2);
        setColour(cr, mix(darker(t.well, 0.3), t.accent, 0.18));
        cairo_fill(cr);
    }
}

// Two states stacked: off above, on below.
Image paintOnOff(const Theme& t, SkinBitmap which)
{
    const layout::BitmapSize s = sizeOf(which);
    const int h = s.height / 2;
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    for (int state = 0; state < 2; ++state)
    {
        const double y = state * h;
        buttonBody(cr, t, y, s.width, h, state == 1);
        lamp(cr, t, 4, y + h / 2.0 - 2, s.width - 8, 4, state == 1);
    }
    return cv.flatten(t.card);
}

Image paintCheckbox(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::Checkbox);
    const int h = s.height / 2;
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    for (int state = 0; state < 2; ++state)
    {
        const double y = state * h;
        roundedRect(cr, 1, y + 1, s.width - 2, h - 2, 2.5);
        setColour(cr, darker(t.well, 0.2));
        cairo_fill(cr);
        roundedRect(cr, 1.5, y + 1.5, s.width - 3, h - 3, 2);
        cairo_set_source_rgba(cr, 1, 1, 1, t.lightPanel ? 0.35 : 0.12);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (state == 1)
        {
            cairo_set_line_width(cr, 2);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            setColour(cr, t.accent);
            cairo_move_to(cr, 3.8, y + 7.3);
            cairo_line_to(cr, 6.0, y + 9.6);
            cairo_line_to(cr, 10.4, y + 4.2);
            cairo_stroke(cr);
        }
    }
    return cv.flatten(t.card);
}

// A switch body with a lamp and the text of the position it shows.
Image paintSerPar(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::SerParSwitch);
    const int h = s.height / 2;
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    const char* names[2] = {"SER", "PAR"};
    for (int state = 0; state < 2; ++state)
    {
        const double y = state * h;
        buttonBody(cr, t, y, s.width, h, false);
        lamp(cr, t, 3.5, y + 3.5, 3, h - 7, true);
        setFont(cr, 7, Weight::Bold);
        setColour(cr, textOnMetal(t));
        drawTextCentred(cr, names[state], 19, y + h / 2.0);
    }
    return cv.flatten(t.card);
}

// Two segments, the chosen one lit.
Image paintSourceSwitch(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::SourceSwitch);
    const int h = s.height / 2;
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    const char* names[2] = {"1-4", "5-8"};
    for (int state = 0; state < 2; ++state)
    {
        const double y = state * h;
        buttonBody(cr, t, y, s.width, h, false);
        for (int seg = 0; seg < 2; ++seg)
        {
            const double x = 2 + seg * (s.width - 4) / 2.0;
            const double w = (s.width - 4) / 2.0;
            const bool on = seg == state;
            if (on)
            {
                roundedRect(cr, x + 0.5, y + 2, w - 1, h - 4, 2);
                setColour(cr, t.accent);
                cairo_fill(cr);
            }
            setFont(cr, 7, Weight::Bold);
            setColour(cr, on ? darker(t.accent, 0.8) : textOnMetal(t), on ? 1.0 : 0.6);
            drawTextCentred(cr, names[seg], x + w / 2, y + h / 2.0);
        }
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
        cairo_move_to(cr, std::round(s.width / 2.0) + 0.5, y + 2);
        cairo_line_to(cr, std::round(s.width / 2.0) + 0.5, y + h - 2);
        cairo_stroke(cr);
    }
    return cv.flatten(t.card);
}

// A page tab on the header band: its outline with rounded top corners.
void tabShape(cairo_t* cr, double x, double w, double h)
{
    const double r = 4, top = 3;
    cairo_new_path(cr);
    cairo_move_to(cr, x, h);
    cairo_arc(cr, x + r, top + r, r, M_PI, 1.5 * M_PI);
    cairo_arc(cr, x + w - r, top + r, r, 1.5 * M_PI, 2 * M_PI);
    cairo_line_to(cr, x + w, h);
    cairo_close_path(cr);
}

void paintTab(cairo_t* cr, const Theme& t, double x, double y, double w, double h, const char* text,
              int look) // 0 idle, 1 pressed, 2 the shown page
{
    cairo_save(cr);
    cairo_translate(cr, x, y);
    const Rgb face = look == 2   ? lighter(t.headerTop, 0.16)
                     : look == 1 ? lighter(t.headerTop, 0.1)
                                 : lighter(t.headerTop, 0.04);
    verticalGradient(cr, 3, h, lighter(face, 0.08), face);
    tabShape(cr, 0.5, w - 1, h);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, look == 2 ? 0.22 : 0.1);
    cairo_stroke(cr);
    if (look != 0)
    {
        cairo_rectangle(cr, 4, h - 2, w - 8, 2);
        setColour(cr, t.accent, look == 2 ? 1.0 : 0.6);
        cairo_fill(cr);
    }
    setFont(cr, 8, Weight::Bold);
    setColour(cr, t.tabText, look == 0 ? 0.6 : 1.0);
    drawTextCentred(cr, text, w / 2, 3 + (h - 5) / 2.0);
    cairo_restore(cr);
}

// Kick button strip: released above, pressed below, each on the header band.
Image paintTabStrip(const Theme& t, SkinBitmap which, const char* text)
{
    const layout::BitmapSize s = sizeOf(which);
    const int h = s.height / 2;
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    for (int state = 0; state < 2; ++state)
    {
        cairo_save(cr);
        cairo_translate(cr, 0, state * h);
        headerBackground(cr, t, s.width);
        cairo_restore(cr);
        paintTab(cr, t, 0, state * h, s.width, h, text, state);
    }
    return cv.flatten(t.headerBottom);
}

// ---- sliders --------------------------------------------------------------

// A track on the card: a recessed slot along the long side with scale marks.
Image paintTrack(const Theme& t, SkinBitmap which, bool centreMark)
{
    const layout::BitmapSize s = sizeOf(which);
    const bool vertical = s.height > s.width;
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    const double len = vertical ? s.height : s.width;
    const double across = vertical ? s.width : s.height;
    auto rect = [&](double along, double side, double l, double a)
    {
        if (vertical)
            cairo_rectangle(cr, side, along, a, l);
        else
            cairo_rectangle(cr, along, side, l, a);
    };
    // Scale marks on the outer side (left of a vertical track, under a
    // horizontal one), eleven steps along the handle's travel.
    const double margin = 6;
    for (int k = 0; k <= 10; ++k)
    {
        const double at = std::round(margin + (len - 2 * margin) * k / 10.0);
        const bool major = k % 5 == 0;
        const double mark = major ? 3 : 2;
        setColour(cr, t.caption, major ? 0.75 : 0.35);
        rect(at, vertical ? 0 : across - mark, 1, mark);
    }
    // The slot.
    const double slot = 4;
    const double a0 = std::round((across - slot) / 2);
    if (vertical)
        roundedRect(cr, a0, 3, slot, len - 6, 2);
    else
        roundedRect(cr, 3, a0, len - 6, slot, 2);
    setColour(cr, darker(t.well, 0.35));
    cairo_fill(cr);
    if (vertical)
        roundedRect(cr, a0 + 0.5, 3.5, slot - 1, len - 7, 1.5);
    else
        roundedRect(cr, 3.5, a0 + 0.5, len - 7, slot - 1, 1.5);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
    cairo_stroke(cr);
    if (centreMark)
    {
        setColour(cr, t.accent);
        rect(std::round(len / 2), 0, 1, across);
    }
    return cv.flatten(t.card);
}

// A fader cap with a groove across the direction of travel.
Image paintHandle(const Theme& t, SkinBitmap which, bool vertical)
{
    const layout::BitmapSize s = sizeOf(which);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    roundedRect(cr, 0, 0, s.width, s.height, 2);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_fill(cr);
    verticalGradient(cr, 0, s.height, lighter(t.metal, 0.45), darker(t.metal, 0.2));
    roundedRect(cr, 0.8, 0.8, s.width - 1.6, s.height - 1.6, 1.6);
    cairo_fill(cr);
    setColour(cr, t.accent);
    if (vertical)
        cairo_rectangle(cr, 2, std::floor(s.height / 2.0) - 0.5, s.width - 4, 1.4);
    else
        cairo_rectangle(cr, std::floor(s.width / 2.0) - 0.5, 2, 1.4, s.height - 4);
    cairo_fill(cr);
    return cv.flatten(t.card);
}

// ---- pads -----------------------------------------------------------------

void screen(cairo_t* cr, const Theme& t, double w, double h)
{
    verticalGradient(cr, 0, h, t.screenTop, t.screenBottom);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
}

void grid(cairo_t* cr, const Theme& t, double w, double h, double step, double alpha)
{
    cairo_set_line_width(cr, 1);
    setColour(cr, t.screenGrid, alpha);
    for (double x = step; x < w; x += step)
    {
        cairo_move_to(cr, std::round(x) + 0.5, 0);
        cairo_line_to(cr, std::round(x) + 0.5, h);
    }
    for (double y = step; y < h; y += step)
    {
        cairo_move_to(cr, 0, std::round(y) + 0.5);
        cairo_line_to(cr, w, std::round(y) + 0.5);
    }
    cairo_stroke(cr);
}

// A recessed rim along the left and top edges, the ones that stay visible.
void innerRim(cairo_t* cr, double w, double h)
{
    cairo_set_line_width(cr, 1);
    for (int i = 0; i < 3; ++i)
    {
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45 - 0.13 * i);
        cairo_move_to(cr, i + 0.5, h);
        cairo_line_to(cr, i + 0.5, i + 0.5);
        cairo_line_to(cr, w, i + 0.5);
        cairo_stroke(cr);
    }
}

void inkText(cairo_t* cr, const Theme& t, const char* text, int x, int y, double size,
             Weight weight, double alpha = 1.0)
{
    setFont(cr, size, weight);
    setColour(cr, t.screenInk, alpha);
    drawTextAt(cr, text, x, y);
}

void arrow(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
    const double a = std::atan2(y1 - y0, x1 - x0);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x1 - 4 * std::cos(a - 0.5), y1 - 4 * std::sin(a - 0.5));
    cairo_line_to(cr, x1 - 4 * std::cos(a + 0.5), y1 - 4 * std::sin(a + 0.5));
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Only the top-left 150 by 147 pixels of an XY face lie inside the editor,
// so everything that explains the face is drawn there.
constexpr double kVisibleWidth = 150;
constexpr double kVisibleHeight = 147;

Image paintXYUnipolar(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::XYPad1);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    screen(cr, t, s.width, s.height);
    grid(cr, t, s.width, s.height, 16, 0.5);
    grid(cr, t, s.width, s.height, 64, 0.9);
    setColour(cr, t.screenInk, 0.9);
    cairo_set_line_width(cr, 1.2);
    arrow(cr, 12, 8.5, 58, 8.5);
    arrow(cr, 8.5, 12, 8.5, 58);
    inkText(cr, t, "X", 62, 5, 8, Weight::Bold);
    inkText(cr, t, "Y", 5, 62, 8, Weight::Bold);
    inkText(cr, t, "0", 3, 2, 6, Weight::Regular, 0.8);
    inkText(cr, t, "UNIPOLAR  0 \xE2\x80\xA6 1", 66, int(kVisibleHeight) - 14, 7, Weight::Bold,
            0.85);
    innerRim(cr, s.width, s.height);
    return cv.flatten(t.screenBottom);
}

Image paintXYBipolar(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::XYPad2);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    screen(cr, t, s.width, s.height);
    grid(cr, t, s.width, s.height, 16, 0.5);
    const double c = s.width / 2.0;
    cairo_set_line_width(cr, 1);
    setColour(cr, t.screenInk, 0.8);
    cairo_move_to(cr, 0, c + 0.5);
    cairo_line_to(cr, s.width, c + 0.5);
    cairo_move_to(cr, c + 0.5, 0);
    cairo_line_to(cr, c + 0.5, s.height);
    cairo_stroke(cr);
    cairo_arc(cr, c + 0.5, c + 0.5, 3, 0, 2 * M_PI);
    cairo_stroke(cr);
    inkText(cr, t, "-1", 5, int(c) - 10, 7, Weight::Bold);
    inkText(cr, t, "-1", int(c) + 5, 5, 7, Weight::Bold);
    inkText(cr, t, "0", int(c) - 9, int(c) - 10, 7, Weight::Bold);
    inkText(cr, t, "X", 40, int(c) + 5, 7, Weight::Regular, 0.8);
    inkText(cr, t, "Y", int(c) + 5, 40, 7, Weight::Regular, 0.8);
    inkText(cr, t,
            "BIPOLAR  \xC2\xB1"
            "1",
            8, 8, 7, Weight::Bold, 0.85);
    innerRim(cr, s.width, s.height);
    return cv.flatten(t.screenBottom);
}

Image paintXYPolar(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::XYPad3);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    screen(cr, t, s.width, s.height);
    const double c = s.width / 2.0;
    cairo_set_line_width(cr, 1);
    for (int ring = 1; ring <= 5; ++ring)
    {
        setColour(cr, t.screenGrid, ring % 2 ? 0.7 : 1.0);
        cairo_arc(cr, c + 0.5, c + 0.5, ring * 25.6, 0, 2 * M_PI);
        cairo_stroke(cr);
    }
    for (int ray = 0; ray < 12; ++ray)
    {
        const double a = ray * M_PI / 6;
        setColour(cr, t.screenGrid, 0.9);
        cairo_move_to(cr, c + 0.5, c + 0.5);
        cairo_line_to(cr, c + 0.5 + 200 * std::cos(a), c + 0.5 + 200 * std::sin(a));
        cairo_stroke(cr);
    }
    setColour(cr, t.screenInk, 0.9);
    cairo_arc(cr, c + 0.5, c + 0.5, 3, 0, 2 * M_PI);
    cairo_fill(cr);
    // The angle grows clockwise: 0 at the top, 0.25 right, 0.5 below, 0.75
    // left, back to 1 at the top; the visible quarter shows 0.75 to 1.
    const double arc = 40, from = M_PI + 0.12, to = 1.5 * M_PI - 0.16;
    cairo_set_line_width(cr, 1.2);
    cairo_arc(cr, c + 0.5, c + 0.5, arc, from, to);
    cairo_stroke(cr);
    const double tipX = c + 0.5 + arc * std::cos(to + 0.1),
                 tipY = c + 0.5 + arc * std::sin(to + 0.1);
    arrow(cr, c + 0.5 + arc * std::cos(to), c + 0.5 + arc * std::sin(to), tipX, tipY);
    inkText(cr, t, "0.75", int(c) - 62, int(c) + 4, 7, Weight::Bold);
    inkText(cr, t, "0 / 1", int(c) - 24, int(c) - 62, 7, Weight::Bold);
    // The radius: 0 at the centre, 1 at an edge's middle, about 1.41 in a corner.
    setColour(cr, t.screenInk, 0.8);
    cairo_set_line_width(cr, 1);
    arrow(cr, c - 4, c - 4, c - 48, c - 48);
    inkText(cr, t, "r", int(c) - 40, int(c) - 56, 7, Weight::Regular, 0.9);
    inkText(cr, t, "POLAR", 8, 8, 7, Weight::Bold, 0.85);
    innerRim(cr, s.width, s.height);
    return cv.flatten(t.screenBottom);
}

// The vector pad: corners 1 to 3 at the engine's corner points.
Image paintVectorFace(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::VectorFace);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    screen(cr, t, s.width, s.height);
    grid(cr, t, s.width, s.height, s.width / 8.0, 0.55);
    double px[3], py[3];
    for (int k = 0; k < 3; ++k)
    {
        px[k] = s.width * double(kVectorPadCorners[k].x);
        py[k] = s.height * double(kVectorPadCorners[k].y);
    }
    // The triangle the three corners span, faintly filled.
    cairo_move_to(cr, px[0], py[0]);
    cairo_line_to(cr, px[1], py[1]);
    cairo_line_to(cr, px[2], py[2]);
    cairo_close_path(cr);
    setColour(cr, t.screenInk, 0.08);
    cairo_fill_preserve(cr);
    setColour(cr, t.screenInk, 0.35);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The rest point.
    const double rx = s.width * double(kVectorPadRest.x), ry = s.height * double(kVectorPadRest.y);
    setColour(cr, t.screenInk, 0.5);
    cairo_move_to(cr, rx - 3, ry);
    cairo_line_to(cr, rx + 3, ry);
    cairo_move_to(cr, rx, ry - 3);
    cairo_line_to(cr, rx, ry + 3);
    cairo_stroke(cr);
    const char* numbers[3] = {"1", "2", "3"};
    for (int k = 0; k < 3; ++k)
    {
        cairo_arc(cr, px[k], py[k], 6.5, 0, 2 * M_PI);
        setColour(cr, t.screenBottom);
        cairo_fill_preserve(cr);
        setColour(cr, t.accent);
        cairo_set_line_width(cr, 1.2);
        cairo_stroke(cr);
        setFont(cr, 7.5, Weight::Bold);
        setColour(cr, t.screenInk);
        drawTextCentred(cr, numbers[k], px[k], py[k]);
    }
    return cv.flatten(t.screenBottom);
}

// Drawn over everything: a bezel whose clear inside is pure green.
Image paintVectorMask(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::VectorMask);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    setColour(cr, t.card);
    cairo_paint(cr);
    roundedRect(cr, 0, 0, s.width, s.height, 5);
    verticalGradient(cr, 0, s.height, darker(t.well, 0.4), lighter(t.well, 0.1));
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    roundedRect(cr, 2, 2, s.width - 4, s.height - 4, 3.5);
    cairo_fill(cr);
    return cv.keyed(t.screenTop, kKeyGreen);
}

Image paintVectorTick(const Theme& t)
{
    const layout::BitmapSize s = sizeOf(SkinBitmap::VectorTick);
    Canvas cv(s.width, s.height);
    cairo_t* cr = cv.cr();
    const double c = s.width / 2.0;
    cairo_arc(cr, c, c, c - 0.3, 0, 2 * M_PI);
    setColour(cr, t.accent, 0.25);
    cairo_fill(cr);
    cairo_arc(cr, c, c, c - 1.8, 0, 2 * M_PI);
    setColour(cr, t.accent);
    cairo_set_line_width(cr, 1.4);
    cairo_stroke(cr);
    cairo_arc(cr, c, c, 1.2, 0, 2 * M_PI);
    setColour(cr, lighter(t.accent, 0.5));
    cairo_fill(cr);
    return cv.keyed(mix(t.screenTop, t.screenBottom, 0.5));
}

// ---- page backgrounds -----------------------------------------------------

// Wells and bezels under the controls that draw no frame of their own.
void controlSurround(cairo_t* cr, const Theme& t, const layout::ControlRow& row,
                     const layout::Rect& r)
{
    using layout::ControlClass;
    cairo_set_line_width(cr, 1);
    switch (row.cls)
    {
    case ControlClass::SpinBox:
        // An LCD window for the digits, joined to the arrows.
        roundedRect(cr, r.left - 2, r.top - 1, r.width() + 3, r.height() + 2, 2.5);
        setColour(cr, darker(t.well, 0.2));
        cairo_fill(cr);
        cairo_rectangle(cr, r.left, r.top, layout::kSpinArrowOffset - 1, r.height());
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
        break;
    case ControlClass::OptionMenu:
    case ControlClass::TextEdit:
        cairo_rectangle(cr, r.left - 1, r.top - 1, r.width() + 2, r.height() + 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
        cairo_fill(cr);
        cairo_move_to(cr, r.left - 1, r.bottom + 1.5);
        cairo_line_to(cr, r.right + 1, r.bottom + 1.5);
        cairo_set_source_rgba(cr, 1, 1, 1, t.lightPanel ? 0.6 : 0.08);
        cairo_stroke(cr);
        if (row.cls == ControlClass::TextEdit)
        {
            cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            setColour(cr, darker(t.well, 0.3));
            cairo_fill(cr);
        }
        break;
    // The vector pad's mask is its own bezel; a frame outside would show
    // through the keyed corner of the rate knob that overlaps the pad.
    case ControlClass::MultiEnvView:
    case ControlClass::XYPad:
    {
        const double grow = row.cls == ControlClass::MultiEnvView ? 3 : 2;
        softShadow(cr, r.left - grow + 1, r.top - grow + 1, r.width() + 2 * grow,
                   r.height() + 2 * grow, 4, 2, 0.25);
        roundedRect(cr, r.left - grow, r.top - grow, r.width() + 2 * grow, r.height() + 2 * grow,
                    3);
        setColour(cr, darker(t.well, 0.3));
        cairo_fill(cr);
        break;
    }
    default:
        break;
    }
}

// The little picture after a card's title, drawn as a line in its box.
void paintIcon(cairo_t* cr, const Theme& t, layout::SectionIcon icon, const layout::Rect& box)
{
    using layout::SectionIcon;
    const double x0 = box.left + 0.5, x1 = box.right - 0.5;
    const double y0 = box.top + 0.5, y1 = box.bottom - 0.5;
    const double w = x1 - x0, h = y1 - y0;
    cairo_new_path(cr);
    switch (icon)
    {
    case SectionIcon::Saw:
        cairo_move_to(cr, x0, y1);
        cairo_line_to(cr, x0 + w / 2, y0);
        cairo_line_to(cr, x0 + w / 2, y1);
        cairo_line_to(cr, x1, y0);
        cairo_line_to(cr, x1, y1);
        break;
    case SectionIcon::Triangle:
        cairo_move_to(cr, x0 + w * 0.2, y0);
        cairo_line_to(cr, x0 + w * 0.8, y0 + h / 2);
        cairo_line_to(cr, x0 + w * 0.2, y1);
        cairo_close_path(cr);
        break;
    case SectionIcon::Lowpass:
        cairo_move_to(cr, x0, y0 + h * 0.35);
        cairo_line_to(cr, x0 + w * 0.45, y0 + h * 0.35);
        cairo_curve_to(cr, x0 + w * 0.6, y0 + h * 0.35, x0 + w * 0.62, y0, x0 + w * 0.68, y0);
        cairo_curve_to(cr, x0 + w * 0.74, y0, x0 + w * 0.78, y1, x1, y1);
        break;
    case SectionIcon::Envelope:
        cairo_move_to(cr, x0, y1);
        cairo_line_to(cr, x0 + w * 0.2, y0);
        cairo_line_to(cr, x0 + w * 0.4, y0 + h * 0.45);
        cairo_line_to(cr, x0 + w * 0.7, y0 + h * 0.45);
        cairo_line_to(cr, x1, y1);
        break;
    case SectionIcon::Curve:
        cairo_move_to(cr, x0, y1);
        cairo_curve_to(cr, x0 + w * 0.1, y0, x0 + w * 0.3, y0, x0 + w * 0.5, y0 + h * 0.6);
        cairo_curve_to(cr, x0 + w * 0.65, y1, x0 + w * 0.8, y0 + h * 0.2, x1, y0 + h * 0.4);
        break;
    case SectionIcon::Sine:
        cairo_move_to(cr, x0, y0 + h / 2);
        for (int i = 1; i <= 24; ++i)
            cairo_line_to(cr, x0 + w * i / 24.0, y0 + h / 2 - h / 2 * std::sin(i * M_PI / 6));
        break;
    case SectionIcon::Steps:
    {
        // Notes of an arpeggio, up and back.
        constexpr double kLevels[4] = {0.25, 0.6, 1.0, 0.6};
        cairo_move_to(cr, x0, y1);
        for (int i = 0; i < 4; ++i)
        {
            const double level = y1 - h * kLevels[i];
            cairo_line_to(cr, x0 + w * i / 4.0, level);
            cairo_line_to(cr, x0 + w * (i + 1) / 4.0, level);
        }
        cairo_line_to(cr, x1, y1);
        break;
    }
    case SectionIcon::None:
        return;
    }
    cairo_set_line_width(cr, 1.1);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setColour(cr, t.title, 0.7);
    cairo_stroke(cr);
}

void cardPath(cairo_t* cr, const layout::Rect& r)
{
    roundedRect(cr, r.left, r.top, r.width(), r.height(), 5);
}

void paintCard(cairo_t* cr, const Theme& t, const layout::Section& s)
{
    for (const layout::Rect* r : {&s.box, &s.extra})
        if (!r->empty()) softShadow(cr, r->left, r->top + 1.5, r->width(), r->height(), 5, 3, 0.2);
    for (const layout::Rect* r : {&s.box, &s.extra})
        if (!r->empty())
        {
            cardPath(cr, *r);
            setColour(cr, darker(t.cardLine, 0.1));
            cairo_fill(cr);
        }
    for (const layout::Rect* r : {&s.box, &s.extra})
        if (!r->empty())
        {
            roundedRect(cr, r->left + 1, r->top + 1, r->width() - 2, r->height() - 2, 4);
            setColour(cr, t.card);
            cairo_fill(cr);
        }
    // A light top edge, as of a panel lit from above.
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, t.lightPanel ? 0.7 : 0.09);
    cairo_move_to(cr, s.box.left + 5, s.box.top + 1.5);
    cairo_line_to(cr, s.box.right - 5, s.box.top + 1.5);
    cairo_stroke(cr);
}

void paintWordmark(cairo_t* cr, const Theme& t)
{
    setFont(cr, 11, Weight::Bold);
    const char* name = "QUILLMONT";
    const cairo_text_extents_t e = textInk(cr, name);
    const int x = int(layout::kEditorWidth - 12 - e.width);
    setColour(cr, t.accent);
    drawTextAt(cr, name, x, 7);
    setFont(cr, 7, Weight::Regular);
    const char* line = "WAVETABLE SYNTHESIZER";
    const cairo_text_extents_t f = textInk(cr, line);
    setColour(cr, t.tabText, 0.55);
    drawTextAt(cr, line, int(x - 10 - f.width), 9);
}

// The main page's free corner carries the instrument's name.
void paintBrandPlate(cairo_t* cr, const Theme& t)
{
    const layout::Rect plate{424, 360, 744, 482};
    softShadow(cr, plate.left, plate.top + 1.5, plate.width(), plate.height(), 5, 3, 0.2);
    verticalGradient(cr, plate.top, plate.bottom, lighter(t.headerTop, 0.06), t.headerBottom);
    cardPath(cr, plate);
    cairo_fill(cr);
    setFont(cr, 30, Weight::Bold);
    const char* name = "QUILLMONT";
    const cairo_text_extents_t e = textInk(cr, name);
    const double x = plate.left + (plate.width() - e.width) / 2;
    const double y = plate.top + 30;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    drawTextAt(cr, name, int(x) + 1, int(y) + 2);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, y, 0, y + e.height);
    const Rgb top = lighter(t.accent, 0.35), bottom = darker(t.accent, 0.2);
    cairo_pattern_add_color_stop_rgb(fill, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, fill);
    drawTextAt(cr, name, int(x), int(y));
    cairo_pattern_destroy(fill);
    setFont(cr, 7.5, Weight::Regular);
    const char* line = "POLYPHONIC  WAVETABLE  SYNTHESIZER";
    const cairo_text_extents_t f = textInk(cr, line);
    setColour(cr, t.tabText, 0.7);
    drawTextAt(cr, line, int(plate.left + (plate.width() - f.width) / 2), int(y + e.height + 10));
    cairo_set_line_width(cr, 1);
    setColour(cr, t.accent, 0.5);
    cairo_move_to(cr, plate.left + 40, std::round(y + e.height + 5) + 0.5);
    cairo_line_to(cr, plate.right - 40, std::round(y + e.height + 5) + 0.5);
    cairo_stroke(cr);
}

Image paintPage(const Theme& t, std::span<const layout::ControlRow> rows,
                std::span<const layout::Section> sections, const layout::Rect& ownTab,
                const char* ownTabText, bool mainPage)
{
    const int w = layout::kEditorWidth, h = layout::kEditorHeight;
    Canvas cv(w, h);
    cairo_t* cr = cv.cr();
    verticalGradient(cr, 0, h, t.backTop, t.backBottom);
    cairo_paint(cr);
    headerBackground(cr, t, w);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_move_to(cr, 0, kHeaderHeight + 0.5);
    cairo_line_to(cr, w, kHeaderHeight + 0.5);
    cairo_stroke(cr);
    paintTab(cr, t, ownTab.left, ownTab.top, ownTab.width(), ownTab.height(), ownTabText, 2);
    paintWordmark(cr, t);
    for (const layout::Section& s : sections)
        paintCard(cr, t, s);
    if (mainPage) paintBrandPlate(cr, t);
    const layout::BitmapSizes& sizes = generatedBitmapSizes();
    for (const layout::ControlRow& row : rows)
        controlSurround(cr, t, row, layout::drawnRect(row, sizes));
    setTitleFont(cr);
    for (const layout::Section& s : sections)
    {
        const PlacedText title = placeTitle(cr, s);
        const layout::Rect bar = titleBar(title);
        cairo_rectangle(cr, bar.left, bar.top, bar.width(), bar.height());
        setColour(cr, t.accent);
        cairo_fill(cr);
        setColour(cr, t.title);
        cairo_move_to(cr, title.penX, title.penY);
        cairo_show_text(cr, title.text.c_str());
        if (!title.icon.empty()) paintIcon(cr, t, s.icon, title.icon);
    }
    setCaptionFont(cr);
    setColour(cr, t.caption);
    for (const layout::ControlRow& row : rows)
    {
        const PlacedText caption = placeCaption(cr, row, layout::drawnRect(row, sizes));
        if (caption.text.empty()) continue;
        cairo_move_to(cr, caption.penX, caption.penY);
        cairo_show_text(cr, caption.text.c_str());
    }
    return cv.flatten(t.backBottom);
}

// ---- built-in bitmaps -----------------------------------------------------

// Seven segments in a 7 by 19 cell: a (top), b, c (right), d (bottom),
// e, f (left), g (middle); one pixel wide, so neighbouring digits keep a gap.
constexpr uint8_t kSegmentsOfDigit[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                          0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr uint32_t kLitSegment = 0xFF2A1A;
constexpr uint32_t kUnlitSegment = 0x3C0A06;

void segmentPixels(Image& img, int y0, int segment, uint32_t colour)
{
    auto hline = [&](int y)
    {
        for (int x = 2; x <= 4; ++x)
            img.at(x, y0 + y) = colour;
    };
    auto vline = [&](int x, int from, int to)
    {
        for (int y = from; y <= to; ++y)
            img.at(x, y0 + y) = colour;
    };
    switch (segment)
    {
    case 0:
        hline(2);
        break;
    case 1:
        vline(5, 3, 8);
        break;
    case 2:
        vline(5, 10, 15);
        break;
    case 3:
        hline(16);
        break;
    case 4:
        vline(1, 10, 15);
        break;
    case 5:
        vline(1, 3, 8);
        break;
    case 6:
        hline(9);
        break;
    }
}

Image paintDigitStrip()
{
    Image img(layout::kDigitGlyphWidth, layout::kDigitGlyphHeight * layout::kDigitGlyphCount, 0);
    for (int digit = 0; digit < 10; ++digit)
        for (int seg = 0; seg < 7; ++seg)
            segmentPixels(img, digit * layout::kDigitGlyphHeight, seg,
                          (kSegmentsOfDigit[digit] >> seg) & 1 ? kLitSegment : kUnlitSegment);
    const int plus = 10 * layout::kDigitGlyphHeight, minus = 11 * layout::kDigitGlyphHeight;
    for (int x = 1; x <= 5; ++x)
    {
        img.at(x, plus + 9) = kLitSegment;
        img.at(x, minus + 9) = kLitSegment;
    }
    for (int y = 7; y <= 11; ++y)
        img.at(3, plus + y) = kLitSegment;
    return img;
}

// Released above, pressed below.
Image paintSpinArrow(bool up)
{
    const int w = layout::kSpinArrowWidth, h = layout::kSpinArrowHeight;
    Canvas cv(w, 2 * h);
    cairo_t* cr = cv.cr();
    for (int state = 0; state < 2; ++state)
    {
        const double y = state * h;
        const bool pressed = state == 1;
        roundedRect(cr, 0, y, w, h, 2);
        cairo_set_source_rgb(cr, 0.05, 0.05, 0.06);
        cairo_fill(cr);
        verticalGradient(cr, y + 1, y + h - 1, pressed ? rgb(0x23262A) : rgb(0x555A62),
                         pressed ? rgb(0x383C42) : rgb(0x2C2F34));
        roundedRect(cr, 0.8, y + 0.8, w - 1.6, h - 1.6, 1.5);
        cairo_fill(cr);
        const double cx = w / 2.0 + (pressed ? 0.4 : 0), cy = y + h / 2.0 + (pressed ? 0.4 : 0);
        const double dir = up ? -1 : 1;
        cairo_move_to(cr, cx - 3.5, cy - 2 * dir);
        cairo_line_to(cr, cx + 3.5, cy - 2 * dir);
        cairo_line_to(cr, cx, cy + 2.5 * dir);
        cairo_close_path(cr);
        if (pressed)
            cairo_set_source_rgb(cr, 1.0, 0.68, 0.25);
        else
            cairo_set_source_rgb(cr, 0.85, 0.87, 0.9);
        cairo_fill(cr);
    }
    return cv.flatten(rgb(0x1A1C1F));
}

Image paintPlaceholder()
{
    Canvas cv(32, 32);
    cairo_t* cr = cv.cr();
    cairo_set_source_rgb(cr, 0.35, 0.36, 0.38);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0.6, 0.62, 0.65);
    cairo_rectangle(cr, 0.5, 0.5, 31, 31);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 2.5);
    cairo_set_source_rgb(cr, 0.85, 0.2, 0.2);
    cairo_move_to(cr, 8, 8);
    cairo_line_to(cr, 24, 24);
    cairo_move_to(cr, 24, 8);
    cairo_line_to(cr, 8, 24);
    cairo_stroke(cr);
    return cv.flatten(kBlack);
}
} // namespace

const layout::BitmapSizes& generatedBitmapSizes()
{
    static const layout::BitmapSizes sizes = makeSizes();
    return sizes;
}

NamedImages paintSkin(const Theme& t)
{
    auto name = [](SkinBitmap b) { return std::string(layout::skinBitmapFile(b)); };
    NamedImages files;
    files.emplace_back(name(SkinBitmap::Ui1),
                       paintPage(t, layout::kMainPageRows, layout::kMainPageSections,
                                 layout::kMainPageOwnTab, "MAIN", true));
    files.emplace_back(name(SkinBitmap::Ui2),
                       paintPage(t, layout::kModPageRows, layout::kModPageSections,
                                 layout::kModPageOwnTab, "MODULATION", false));
    files.emplace_back(name(SkinBitmap::Knob), paintKnob(t, KnobKind::Plain));
    files.emplace_back(name(SkinBitmap::Knob50), paintKnob(t, KnobKind::CentreMark));
    files.emplace_back(name(SkinBitmap::Knob75), paintKnob(t, KnobKind::Accent));
    files.emplace_back(name(SkinBitmap::KnobTick), paintKnobTick(t));
    files.emplace_back(name(SkinBitmap::ScrollHandle),
                       paintHandle(t, SkinBitmap::ScrollHandle, true));
    files.emplace_back(name(SkinBitmap::Slider1), paintTrack(t, SkinBitmap::Slider1, false));
    files.emplace_back(name(SkinBitmap::Slider2), paintTrack(t, SkinBitmap::Slider2, false));
    files.emplace_back(name(SkinBitmap::ModSlider), paintTrack(t, SkinBitmap::ModSlider, true));
    files.emplace_back(name(SkinBitmap::ModHandle), paintHandle(t, SkinBitmap::ModHandle, false));
    files.emplace_back(name(SkinBitmap::OnOff), paintOnOff(t, SkinBitmap::OnOff));
    files.emplace_back(name(SkinBitmap::OnOff2), paintOnOff(t, SkinBitmap::OnOff2));
    files.emplace_back(name(SkinBitmap::Checkbox), paintCheckbox(t));
    files.emplace_back(name(SkinBitmap::ModPageTab),
                       paintTabStrip(t, SkinBitmap::ModPageTab, "MODULATION"));
    files.emplace_back(name(SkinBitmap::MainPageTab),
                       paintTabStrip(t, SkinBitmap::MainPageTab, "MAIN"));
    files.emplace_back(name(SkinBitmap::SerParSwitch), paintSerPar(t));
    files.emplace_back(name(SkinBitmap::SourceSwitch), paintSourceSwitch(t));
    files.emplace_back(name(SkinBitmap::XYPad1), paintXYUnipolar(t));
    files.emplace_back(name(SkinBitmap::XYPad2), paintXYBipolar(t));
    files.emplace_back(name(SkinBitmap::XYPad3), paintXYPolar(t));
    files.emplace_back(name(SkinBitmap::VectorTick), paintVectorTick(t));
    files.emplace_back(name(SkinBitmap::VectorFace), paintVectorFace(t));
    files.emplace_back(name(SkinBitmap::VectorMask), paintVectorMask(t));
    return files;
}

NamedImages paintBuiltinBitmaps()
{
    NamedImages files;
    files.emplace_back("Bitmap121.bmp", paintDigitStrip());
    files.emplace_back("Bitmap122.bmp", paintSpinArrow(true));
    files.emplace_back("Bitmap123.bmp", paintSpinArrow(false));
    files.emplace_back("Bitmap128.bmp", paintPlaceholder());
    return files;
}
