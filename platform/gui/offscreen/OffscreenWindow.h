// The toolkit's in-memory backend, for tests and pictures: a frame made
// with it has no window system behind it. Tests inject mouse and key
// events, move a fake pass clock, read pixels of the frame with an open
// popup drawn over it, and write PNG files.
#pragma once

#include "platform/gui/PlatformWindow.h"
#include "platform/gui/Surface.h"

#include <string>

class OffscreenWindow : public CPlatformWindow
{
public:
    explicit OffscreenWindow(CFrame* frame);

    // The offscreen window of a frame made with this backend, else null.
    static OffscreenWindow* of(CFrame* frame);

    void idle() override;
    void invalidate(const CRect& area) override;
    void popupOpened(CMenuPopup& popup) override;
    void popupChanged(CMenuPopup& popup) override;
    void popupClosed(CMenuPopup& popup) override;
    CRect screenArea() override;
    void setTextInput(bool active) override { textInput = active; }

    // Events as a user makes them; each runs the frame's handling at once
    // and redraws. `modifiers` are kShift, kControl, kAlt bits.
    void press(CPoint where, int32_t button = kLButton, int32_t modifiers = 0);
    void moveTo(CPoint where);
    void release(int32_t button = kLButton);
    void click(CPoint where, int32_t button = kLButton, int32_t modifiers = 0);
    // Press, moves in steps of at most `step` pixels to `to`, release.
    void drag(CPoint from, CPoint to, int32_t modifiers = 0, int32_t step = 4);
    void setModifiers(int32_t modifiers);
    void typeText(const char* text);
    void key(uint8_t virtualKey, int32_t character = 0, uint8_t modifier = 0);
    void wheel(CPoint where, float distance);
    // The fake pass clock: `passes` passes of kPassMilliseconds each.
    void advancePasses(int32_t passes);

    // The frame's pixels with an open popup drawn over them, as a user would
    // see them (the part of the popup outside the frame is cut off).
    CSurface screen() const;
    uint32_t pixelAt(CPoint where) const;
    // Writes screen() as a PNG file; false on failure.
    bool writePng(const std::string& path) const;
    // The union of areas the frame asked to show since the last call.
    CRect takeInvalidArea();

    bool textInputActive() const { return textInput; }
    int32_t heldButtons() const { return buttons & kButtonMask; }

private:
    CFrame* frame;
    CPoint mouse;
    int32_t buttons = 0;   // buttons held
    int32_t modifiers = 0; // modifier keys held
    CRect invalidArea;
    bool textInput = false;
};

// Writes a surface as a PNG file; false on failure.
bool writeSurfacePng(const CSurface& surface, const std::string& path);
