// Drawing onto a surface in frame coordinates: filled and framed
// rectangles, one-pixel lines with a pen position, text centred or aligned
// in a rectangle, all clipped to the current clip rectangle. The context
// also carries the mouse buttons, modifiers and position of the event being
// handled, so that a control can read them in its mouse operations.
#pragma once

#include "platform/gui/GuiTypes.h"
#include "platform/gui/Surface.h"

class CFrame;

class CDrawContext
{
public:
    // Draws onto `surface`, clipped to its bounds. The surface outlives the
    // context.
    explicit CDrawContext(CSurface* surface, CFrame* frame = nullptr);

    CSurface* getSurface() { return surface; }
    CFrame* getFrame() { return frame; }

    // Clipping: every operation touches only pixels inside the clip rect,
    // which never leaves the surface.
    void setClipRect(const CRect& clip);
    CRect getClipRect() const { return clipRect; }
    void resetClipRect();

    void setFrameColor(const CColor& color) { frameColor = color; }
    CColor getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& color) { fillColor = color; }
    CColor getFillColor() const { return fillColor; }
    void setFontColor(const CColor& color) { fontColor = color; }
    CColor getFontColor() const { return fontColor; }
    void setFont(CFont font) { fontId = font; }
    CFont getFont() const { return fontId; }

    // Pen and lines in the frame colour; a line covers both end points.
    void moveTo(const CPoint& point) { pen = point; }
    CPoint getPenPosition() const { return pen; }
    void lineTo(const CPoint& point);
    void drawLine(const CPoint& from, const CPoint& to);
    void drawPoint(const CPoint& point, const CColor& color);

    // The outline (frame colour) or the inside (fill colour) of `rect`; the
    // outline runs along the inside of the rectangle's edges.
    void drawRect(const CRect& rect);
    void fillRect(const CRect& rect);

    // Text in the font and font colour, centred vertically in `rect` and
    // aligned across it; with `opaque` the rectangle is filled first.
    void drawString(const char* text, const CRect& rect, bool opaque = false,
                    CHoriTxtAlign align = kCenterText);
    // Width in pixels of `text` in the current font.
    CCoord getStringWidth(const char* text) const;
    // Line height in pixels of the current font.
    CCoord getFontHeight() const;

    // The current event's buttons and modifiers (CButton bits) and position.
    int32_t getMouseButtons() const { return mouseButtons; }
    void getMouseLocation(CPoint& point) const { point = mouseLocation; }
    // Set by the frame for each event it hands on.
    void setMouseState(const CPoint& where, int32_t buttons)
    {
        mouseLocation = where;
        mouseButtons = buttons;
    }

private:
    CSurface* surface;
    CFrame* frame;
    CRect clipRect;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CFont fontId = kSystemFont;
    CPoint pen;
    CPoint mouseLocation;
    int32_t mouseButtons = 0;
};
