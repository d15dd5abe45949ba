// A cairo drawing surface for one bitmap and the ways it becomes an Image:
// flattened onto a flat colour, or keyed (pixels the drawing left clear
// become the transparent key colour, edges blend with the colour the
// bitmap will be drawn on). The key colours never appear where a picture
// is meant to be opaque: such pixels move one step off the key.
#pragma once

#include "editor/PageLayout.h"
#include "tools/skingen/Image.h"
#include "tools/skingen/Theme.h"

#include <cairo.h>

#include <string>

class Canvas
{
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return context; }
    int width() const { return w; }
    int height() const { return h; }

    // Every pixel composed onto behind; the result is opaque.
    Image flatten(Rgb behind) const;
    // Pixels covered less than a sixteenth become key; the rest are composed
    // onto behind.
    Image keyed(Rgb behind, uint32_t key = kKeyWhite) const;

private:
    int w, h;
    cairo_surface_t* surface;
    cairo_t* context;
};

// Drawing helpers over a cairo context.
void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void verticalGradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);
// A soft shadow under a rounded rectangle, spread pixels wide.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double r, double spread,
                double alpha);

// Text in DejaVu Sans with hinting for small sizes.
enum class Weight
{
    Regular,
    Bold
};
void setFont(cairo_t* cr, double size, Weight weight);
// The ink box of a text at the origin (x, y of its top-left relative to the
// pen, its width and height).
cairo_text_extents_t textInk(cairo_t* cr, const std::string& text);
// Draws a text so that its ink's top-left lands on whole pixel (x, y).
void drawTextAt(cairo_t* cr, const std::string& text, int x, int y);
// Draws a text with its ink centred on (cx, cy), pen on whole pixels.
void drawTextCentred(cairo_t* cr, const std::string& text, double cx, double cy);
