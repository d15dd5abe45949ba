// The seam between the toolkit's core and a window system. The core draws
// everything into the frame's surface and the popup's surface; a backend
// (X11, offscreen, later Windows) shows those pixels, turns its events into
// calls on the frame (CFrame::onMouseDown and the rest, in frame
// coordinates, also for events on a popup window) and drives the pass
// clock (CFrame::advanceClock). Backends are chosen at link time: the
// library of exactly one defines qmCreatePlatformWindow.
#pragma once

#include "platform/gui/GuiTypes.h"

#include <cstdint>
#include <memory>

class CFrame;
class CMenuPopup;
class CSurface;

class CPlatformWindow
{
public:
    virtual ~CPlatformWindow() = default;

    // Called by the frame's idle: hand every pending event to the frame,
    // advance the pass clock (CFrame::advanceClock), let the frame redraw
    // (CFrame::doIdleStuff), then show what changed.
    virtual void idle() = 0;
    // Pixels of the frame inside `area` changed (already drawn into the
    // surface); show them by the end of the next idle.
    virtual void invalidate(const CRect& area) = 0;
    // A popup opened, changed its picture, or closed. Its rectangle is in
    // frame coordinates and may reach beyond the frame.
    virtual void popupOpened(CMenuPopup& popup) = 0;
    virtual void popupChanged(CMenuPopup& popup) = 0;
    virtual void popupClosed(CMenuPopup& popup) = 0;
    // The screen in frame coordinates (the frame's own area when there is
    // no larger screen behind it).
    virtual CRect screenArea() = 0;
    // Where a popup of the wanted rectangle (frame coordinates) is shown:
    // moved, not resized, to lie on the screen where it fits, flush with its
    // left or top edge where it does not.
    virtual CRect placePopup(const CRect& wanted);
    // True while a view edits text: the window takes the keyboard focus,
    // and gives it back when false.
    virtual void setTextInput(bool active) = 0;
};

// What every window-system backend does alike between two idles: it
// gathers the frame's changed area and the popup's redraw flag, runs the
// pass clock and the frame's redraw, and then shows what changed. A backend
// supplies how pixels reach its windows and how it keeps its popup window
// and keyboard focus in step with the frame.
class CWindowedPlatform : public CPlatformWindow
{
public:
    void invalidate(const CRect& area) override { damage = damage.united(area); }
    void popupOpened(CMenuPopup&) override {}
    void popupChanged(CMenuPopup&) override { popupDamaged = true; }
    void popupClosed(CMenuPopup&) override {}
    void setTextInput(bool active) override { wantFocus = active; }

protected:
    explicit CWindowedPlatform(CFrame* frame) : frame(frame) {}

    // Advances the pass clock by the time since the last idle and lets the
    // frame redraw its dirty views into its surface.
    void runPasses();
    // Brings the popup window and the focus in step, then shows the frame's
    // changed area and, when it changed, the popup.
    void showChanges();
    virtual void syncPopup() = 0;
    virtual void syncFocus() = 0;
    virtual void showFrame(const CSurface& pixels, const CRect& area) = 0;
    // Shows the popup's whole picture; false when no popup window is up.
    virtual bool showPopup(const CSurface& pixels) = 0;

    CFrame* frame;
    CRect damage; // frame pixels drawn since they were last shown
    bool popupDamaged = false;
    bool wantFocus = false; // a view edits text
    int64_t lastClock = 0;
};

// Creates the backend window of `frame` inside the host's `parent` window;
// null when there is no window system, no parent or a bad one.
extern "C" CPlatformWindow* qmCreatePlatformWindow(CFrame* frame, void* parent);
