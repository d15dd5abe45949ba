// Pixel block operations, every one clipped to the surface.
#include "platform/gui/Surface.h"

CSurface::CSurface(int32_t width, int32_t height, uint32_t fill)
{
    resize(width, height, fill);
}

void CSurface::resize(int32_t width, int32_t height, uint32_t fill)
{
    w = width > 0 ? width : 0;
    h = height > 0 ? height : 0;
    pixels.assign(size_t(w) * size_t(h), fill);
}

uint32_t CSurface::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return pixels[size_t(y) * size_t(w) + size_t(x)];
}

void CSurface::setPixel(int32_t x, int32_t y, uint32_t value)
{
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    pixels[size_t(y) * size_t(w) + size_t(x)] = value;
}

void CSurface::fill(const CRect& area, uint32_t value)
{
    CRect r = area.intersection(bounds());
    for (int32_t y = r.top; y < r.bottom; ++y)
    {
        uint32_t* p = row(y);
        for (int32_t x = r.left; x < r.right; ++x)
            p[x] = value;
    }
}

void CSurface::copyFrom(const CSurface& source, const CRect& from, CPoint to, const CRect& clip)
{
    // Destination rectangle, then cut by the source's bounds mapped over.
    CRect dest(to.x, to.y, to.x + from.width(), to.y + from.height());
    CRect sourceInDest = source.bounds().intersection(from);
    sourceInDest.offset(to.x - from.left, to.y - from.top);
    dest = dest.intersection(bounds()).intersection(clip).intersection(sourceInDest);
    for (int32_t y = dest.top; y < dest.bottom; ++y)
    {
        const uint32_t* s = source.row(y - to.y + from.top) + (from.left - to.x);
        uint32_t* d = row(y);
        for (int32_t x = dest.left; x < dest.right; ++x)
            d[x] = s[x];
    }
}
