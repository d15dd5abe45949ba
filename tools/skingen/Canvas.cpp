// Cairo surfaces turned into skin pictures, and the drawing helpers the
// artwork shares.
#include "tools/skingen/Canvas.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

Canvas::Canvas(int width, int height)
    : w(width), h(height), surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      context(cairo_create(surface))
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(context, options);
    cairo_font_options_destroy(options);
}

Canvas::~Canvas()
{
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}

namespace
{
uint32_t channel(double v)
{
    return uint32_t(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

uint32_t pack(double r, double g, double b)
{
    return channel(r) << 16 | channel(g) << 8 | channel(b);
}

// Opaque pixels keep off both key colours.
uint32_t offKey(uint32_t p)
{
    if (p == kKeyWhite) return 0xFEFEFE;
    if (p == kKeyGreen) return 0x00FE00;
    return p;
}

template <typename PerPixel> Image convert(cairo_surface_t* surface, int w, int h, PerPixel f)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    Image image(w, h);
    for (int y = 0; y < h; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x)
        {
            const uint32_t p = row[x]; // premultiplied ARGB
            const double a = double(p >> 24) / 255.0;
            image.at(x, y) = f(a, double((p >> 16) & 0xFF) / 255.0, double((p >> 8) & 0xFF) / 255.0,
                               double(p & 0xFF) / 255.0);
        }
    }
    return image;
}
} // namespace

Image Canvas::flatten(Rgb behind) const
{
    return convert(surface, w, h,
                   [&](double a, double r, double g, double b) {
                       return offKey(pack(r + behind.r * (1 - a), g + behind.g * (1 - a),
                                          b + behind.b * (1 - a)));
                   });
}

Image Canvas::keyed(Rgb behind, uint32_t key) const
{
    constexpr double kClear = 1.0 / 16.0; // fainter fringes vanish into the key
    return convert(surface, w, h,
                   [&](double a, double r, double g, double b)
                   {
                       if (a < kClear) return key;
                       return offKey(pack(r + behind.r * (1 - a), g + behind.g * (1 - a),
                                          b + behind.b * (1 - a)));
                   });
}

void setColour(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom)
{
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                double alpha)
{
    // Nested rectangles, each adding a little darkness, fall off outwards.
    const int steps = std::max(1, int(spread * 2));
    for (int i = steps; i >= 1; --i)
    {
        const double grow = spread * i / steps;
        roundedRect(cr, x - grow, y - grow, w + 2 * grow, h + 2 * grow, r + grow);
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / steps);
        cairo_fill(cr);
    }
}

namespace
{
// Cairo and fontconfig keep the fonts they found until the process ends;
// handing them back at exit keeps leak checkers quiet about them.
void releaseFontCaches()
{
    cairo_debug_reset_static_data();
    FcFini();
}
} // namespace

void setFont(cairo_t* cr, double size, Weight weight)
{
    static const bool releasedAtExit = std::atexit(releaseFontCaches) == 0;
    (void)releasedAtExit;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           weight == Weight::Bold ? CAIRO_FONT_WEIGHT_BOLD
                                                  : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

cairo_text_extents_t textInk(cairo_t* cr, const std::string& text)
{
    cairo_text_extents_t e;
    cairo_text_extents(cr, text.c_str(), &e);
    return e;
}

void drawTextAt(cairo_t* cr, const std::string& text, int x, int y)
{
    const cairo_text_extents_t e = textInk(cr, text);
    cairo_move_to(cr, std::round(x - e.x_bearing), std::round(y - e.y_bearing));
    cairo_show_text(cr, text.c_str());
}

void drawTextCentred(cairo_t* cr, const std::string& text, double cx, double cy)
{
    const cairo_text_extents_t e = textInk(cr, text);
    cairo_move_to(cr, std::round(cx - e.width / 2 - e.x_bearing),
                  std::round(cy - e.height / 2 - e.y_bearing));
    cairo_show_text(cr, text.c_str());
}
