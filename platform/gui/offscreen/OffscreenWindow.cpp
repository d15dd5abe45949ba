// The in-memory backend: events come from the test's calls, the pass clock
// from advancePasses, and the picture is the frame's surface with the open
// popup laid over it.
#include "platform/gui/offscreen/OffscreenWindow.h"

#include "platform/gui/CFrame.h"
#include "platform/gui/CMenuPopup.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" CPlatformWindow* qmCreatePlatformWindow(CFrame* frame, void*)
{
    return frame ? new OffscreenWindow(frame) : nullptr;
}

OffscreenWindow::OffscreenWindow(CFrame* frame) : frame(frame) {}

OffscreenWindow* OffscreenWindow::of(CFrame* frame)
{
    return frame ? dynamic_cast<OffscreenWindow*>(frame->getPlatformWindow()) : nullptr;
}

void OffscreenWindow::idle()
{
    // Events arrive through the calls below; idle only redraws.
    frame->doIdleStuff();
}

void OffscreenWindow::invalidate(const CRect& area)
{
    invalidArea = invalidArea.united(area);
}

void OffscreenWindow::popupOpened(CMenuPopup&) {}
void OffscreenWindow::popupChanged(CMenuPopup&) {}
void OffscreenWindow::popupClosed(CMenuPopup& popup)
{
    invalidate(popup.rect().intersection(frame->getSurface().bounds()));
}

CRect OffscreenWindow::screenArea()
{
    // The frame is the whole screen here.
    return frame->getSurface().bounds();
}

void OffscreenWindow::press(CPoint where, int32_t button, int32_t mods)
{
    mouse = where;
    modifiers = mods;
    buttons |= button & kButtonMask;
    frame->onMouseDown(where, buttons | modifiers);
}

void OffscreenWindow::moveTo(CPoint where)
{
    mouse = where;
    frame->onMouseMoved(where, buttons | modifiers);
}

void OffscreenWindow::release(int32_t button)
{
    buttons &= ~(button & kButtonMask);
    frame->onMouseUp(mouse, buttons | modifiers);
}

void OffscreenWindow::click(CPoint where, int32_t button, int32_t mods)
{
    press(where, button, mods);
    release(button);
}

void OffscreenWindow::drag(CPoint from, CPoint to, int32_t mods, int32_t step)
{
    press(from, kLButton, mods);
    step = std::max(step, 1);
    CPoint at = from;
    while (!(at == to))
    {
        auto toward = [step](CCoord a, CCoord b)
        { return a < b ? std::min(a + step, b) : std::max(a - step, b); };
        at = CPoint(toward(at.x, to.x), toward(at.y, to.y));
        moveTo(at);
    }
    release(kLButton);
}

void OffscreenWindow::setModifiers(int32_t mods)
{
    modifiers = mods & ~kButtonMask;
    frame->onMouseMoved(mouse, buttons | modifiers);
}

void OffscreenWindow::typeText(const char* text)
{
    for (const char* c = text; c && *c; ++c)
        key(*c == ' ' ? VKEY_SPACE : 0, static_cast<unsigned char>(*c));
}

void OffscreenWindow::key(uint8_t virtualKey, int32_t character, uint8_t modifier)
{
    VstKeyCode code{character, virtualKey, modifier};
    frame->onKeyDown(code);
    frame->onKeyUp(code);
}

void OffscreenWindow::wheel(CPoint where, float distance)
{
    mouse = where;
    frame->onWheel(where, distance, buttons | modifiers);
}

void OffscreenWindow::advancePasses(int32_t passes)
{
    // Delivered a pass at a time, as a window system's idle would.
    for (int32_t i = 0; i < passes; ++i)
        frame->advanceClock(kPassMilliseconds);
}

CSurface OffscreenWindow::screen() const
{
    CSurface picture = frame->getSurface();
    if (CMenuPopup* popup = frame->getPopup())
    {
        const CRect& r = popup->rect();
        picture.copyFrom(popup->getSurface(), popup->getSurface().bounds(), CPoint(r.left, r.top),
                         picture.bounds());
    }
    return picture;
}

uint32_t OffscreenWindow::pixelAt(CPoint where) const
{
    if (CMenuPopup* popup = frame->getPopup(); popup && popup->rect().pointInside(where))
        return popup->getSurface().pixel(where.x - popup->rect().left, where.y - popup->rect().top);
    return frame->getSurface().pixel(where.x, where.y);
}

bool OffscreenWindow::writePng(const std::string& path) const
{
    return writeSurfacePng(screen(), path);
}

CRect OffscreenWindow::takeInvalidArea()
{
    CRect r = invalidArea;
    invalidArea = CRect();
    return r;
}

bool writeSurfacePng(const CSurface& surface, const std::string& path)
{
    if (surface.isEmpty()) return false;
    std::vector<uint8_t> rgb(size_t(surface.width()) * size_t(surface.height()) * 3);
    size_t i = 0;
    for (uint32_t p : surface.data())
    {
        rgb[i++] = uint8_t(p >> 16);
        rgb[i++] = uint8_t(p >> 8);
        rgb[i++] = uint8_t(p);
    }
    return stbi_write_png(path.c_str(), surface.width(), surface.height(), 3, rgb.data(),
                          surface.width() * 3) != 0;
}
