// A block of 0x00RRGGBB pixels, row by row from the top: the frame's
// backing store, a decoded bitmap, a popup's picture. Plain memory, no
// operating-system object behind it.
#pragma once

#include "platform/gui/GuiTypes.h"

#include <cstdint>
#include <vector>

class CSurface
{
public:
    CSurface() = default;
    // Sizes below 0 count as 0.
    CSurface(int32_t width, int32_t height, uint32_t fill = 0);

    int32_t width() const { return w; }
    int32_t height() const { return h; }
    bool isEmpty() const { return w <= 0 || h <= 0; }
    CRect bounds() const { return CRect(0, 0, w, h); }

    // The pixel at (x, y); 0 outside the surface.
    uint32_t pixel(int32_t x, int32_t y) const;
    // Writes one pixel; nothing outside the surface.
    void setPixel(int32_t x, int32_t y, uint32_t value);
    // Fills the part of `area` inside the surface.
    void fill(const CRect& area, uint32_t value);
    // Copies `from` (in source coordinates) of `source` to `to` here, clipped
    // to both surfaces and to `clip`.
    void copyFrom(const CSurface& source, const CRect& from, CPoint to, const CRect& clip);
    void resize(int32_t width, int32_t height, uint32_t fill = 0);

    uint32_t* row(int32_t y) { return pixels.data() + size_t(y) * size_t(w); }
    const uint32_t* row(int32_t y) const { return pixels.data() + size_t(y) * size_t(w); }
    const std::vector<uint32_t>& data() const { return pixels; }

private:
    int32_t w = 0;
    int32_t h = 0;
    std::vector<uint32_t> pixels;
};
