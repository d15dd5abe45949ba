// Clipped drawing primitives over a surface.
#include "platform/gui/CDrawContext.h"

#include "platform/gui/Font.h"

#include <cstdlib>

CDrawContext::CDrawContext(CSurface* surface, CFrame* frame) : surface(surface), frame(frame)
{
    resetClipRect();
}

void CDrawContext::setClipRect(const CRect& clip)
{
    clipRect = surface ? clip.intersection(surface->bounds()) : CRect();
}

void CDrawContext::resetClipRect()
{
    clipRect = surface ? surface->bounds() : CRect();
}

void CDrawContext::drawPoint(const CPoint& point, const CColor& color)
{
    if (surface && clipRect.pointInside(point)) surface->setPixel(point.x, point.y, color.pixel());
}

void CDrawContext::drawLine(const CPoint& from, const CPoint& to)
{
    // Bresenham: every pixel from one end to the other, both included.
    int32_t dx = std::abs(to.x - from.x), sx = from.x < to.x ? 1 : -1;
    int32_t dy = -std::abs(to.y - from.y), sy = from.y < to.y ? 1 : -1;
    int32_t error = dx + dy;
    CPoint p = from;
    for (;;)
    {
        drawPoint(p, frameColor);
        if (p == to) break;
        int32_t twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx)
        {
            error += dx;
            p.y += sy;
        }
    }
}

void CDrawContext::lineTo(const CPoint& point)
{
    drawLine(pen, point);
    pen = point;
}

void CDrawContext::drawRect(const CRect& rect)
{
    if (rect.isEmpty()) return;
    CCoord r = rect.right - 1, b = rect.bottom - 1;
    drawLine(CPoint(rect.left, rect.top), CPoint(r, rect.top));
    drawLine(CPoint(r, rect.top), CPoint(r, b));
    drawLine(CPoint(r, b), CPoint(rect.left, b));
    drawLine(CPoint(rect.left, b), CPoint(rect.left, rect.top));
}

void CDrawContext::fillRect(const CRect& rect)
{
    if (surface) surface->fill(rect.intersection(clipRect), fillColor.pixel());
}

void CDrawContext::drawString(const char* text, const CRect& rect, bool opaque, CHoriTxtAlign align)
{
    if (!surface || !text) return;
    if (opaque) fillRect(rect);
    CCoord width = gui_text::textWidth(fontId, text);
    CCoord x = rect.left;
    if (align == kCenterText)
        x = rect.left + (rect.width() - width) / 2;
    else if (align == kRightText)
        x = rect.right - width;
    CCoord top = rect.top + (rect.height() - gui_text::lineHeight(fontId)) / 2;
    gui_text::drawText(*surface, rect.intersection(clipRect), fontId, x, top, text, fontColor);
}

CCoord CDrawContext::getStringWidth(const char* text) const
{
    return gui_text::textWidth(fontId, text);
}

CCoord CDrawContext::getFontHeight() const
{
    return gui_text::lineHeight(fontId);
}
