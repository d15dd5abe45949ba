// The frame: the one window area of an editor and the container of its
// views. It owns the surface everything is drawn into, the background
// bitmap, the attached views (in drawing order, later ones on top), the
// pressed view during a mouse gesture, the focus view for keys, an open
// menu popup, and a queue of work posted to run after the current event.
// It holds one reference to each attached view and forgets it when the
// view is removed with release or the frame is deleted.
//
// Drawing: views mark themselves dirty; doIdleStuff redraws the areas of
// dirty views (background first, then every view over the area, in order)
// and tells the backend which pixels changed. Events come from the backend
// (or a test) through the on... operations; each event is handled
// completely, then the posted work runs and dirty views are redrawn.
#pragma once

#include "platform/gui/CDrawContext.h"
#include "platform/gui/CView.h"
#include "platform/gui/GuiTypes.h"
#include "platform/gui/Surface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AEffGUIEditor;
class CBitmap;
class CMenuPopup;
class COptionMenu;
class CPlatformWindow;

class CFrame
{
public:
    // A frame of `size` (its left and top are where it sits in the parent,
    // usually 0, 0) inside the host's `parent` window, with the window
    // system linked in. hasWindow() tells whether that worked.
    CFrame(const CRect& size, void* parent, AEffGUIEditor* editor);
    virtual ~CFrame(); // closes the popup, removes and forgets every view

    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // False when the window system could not give a window (no display,
    // no parent, a bad parent id): the editor's open should then fail.
    bool hasWindow() const { return window != nullptr; }
    CPlatformWindow* getPlatformWindow() const { return window.get(); }
    AEffGUIEditor* getEditor() const { return editor; }
    void* getParent() const { return parent; }
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    // Views. addView takes over the caller's reference; removeView with
    // `withForget` forgets it (usually deleting the view), without it the
    // caller holds the view again. Returns false for a view not attached
    // (addView: already attached or null).
    bool addView(CView* view);
    bool removeView(CView* view, bool withForget = true);
    void removeAll(bool withForget = true);
    bool isChild(const CView* view) const;
    int32_t getNbViews() const { return int32_t(views.size()); }
    CView* getView(int32_t index) const;
    // The topmost attached, mouse-enabled view under `where`, or null.
    CView* getViewAt(const CPoint& where) const;

    // The background is remembered while set; null for plain black.
    void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }

    // Marks the whole frame for redrawing (true) or nothing (false).
    void setDirty(bool dirty = true);
    bool isDirty() const;
    // Marks an area for redrawing.
    void invalidate(const CRect& area);
    // Redraws every dirty view and marked area into the surface and hands
    // the changed areas to the backend; no host call, no event handling.
    void doIdleStuff();
    // Redraws one view's area now (CControl::update).
    void redrawView(CView* view);
    // The backend's turn: events, pass clock, then doIdleStuff.
    void idle();

    // Keyboard focus: the view that gets keys. Setting another view calls
    // looseFocus on the old and takeFocus on the new one.
    void setFocusView(CView* view);
    CView* getFocusView() const { return focusView; }
    // The pressed view of the mouse gesture under way, or null.
    CView* getPressedView() const { return pressedView; }

    // Work to run after the event being handled (or at the next idle when
    // no event is under way), on the window thread, in posting order.
    void postEvent(std::function<void()> work);

    // Menu popups: opened by a COptionMenu, at most one at a time.
    void openPopup(COptionMenu* menu);
    // Closes the popup without a choice (nothing is reported).
    void closePopup();
    CMenuPopup* getPopup() const { return popup.get(); }

    // Events from the backend, in frame coordinates; `buttons` holds the
    // buttons down after the event and the modifiers (CButton bits).
    void onMouseDown(const CPoint& where, int32_t buttons);
    void onMouseMoved(const CPoint& where, int32_t buttons);
    void onMouseUp(const CPoint& where, int32_t buttons);
    bool onWheel(const CPoint& where, float distance, int32_t buttons);
    bool onKeyDown(VstKeyCode& keyCode);
    bool onKeyUp(VstKeyCode& keyCode);
    // The pass clock moved on by `milliseconds`: the pressed view gets one
    // onMouseHeld per kPassMilliseconds, at most kMaxPassesPerAdvance at once
    // (after a stall the holds do not race).
    void advanceClock(int64_t milliseconds);
    static constexpr int32_t kMaxPassesPerAdvance = 50;
    // Passes delivered since the frame was made.
    int64_t getPassCount() const { return passCount; }
    // Where the pointer was at the last event, and the buttons then.
    CPoint getMousePosition() const { return lastMouse; }
    int32_t getMouseButtons() const { return lastButtons; }

    // The frame's pixels.
    const CSurface& getSurface() const { return surface; }
    CDrawContext* getDrawContext() { return &context; }

private:
    // Opens a press, motion or release: the pointer and buttons it carries
    // become the ones the frame reports until the next such event.
    void beginButtonEvent(const CPoint& where, int32_t buttons);
    void endEvent();
    void choosePopupEntry(int32_t index);
    void runPostedEvents();
    void drawArea(const CRect& area);
    void viewLeaving(CView* view);

    CRect size;
    void* parent;
    AEffGUIEditor* editor;
    CSurface surface;
    CDrawContext context;
    std::unique_ptr<CPlatformWindow> window;
    std::vector<CView*> views;
    CBitmap* background = nullptr;
    CView* pressedView = nullptr;
    CView* focusView = nullptr;
    std::unique_ptr<CMenuPopup> popup;
    std::vector<std::function<void()>> posted;
    CRect pendingArea;
    CPoint lastMouse;
    int32_t lastButtons = 0;
    int64_t clockRemainder = 0;
    int64_t passCount = 0;
    int32_t eventDepth = 0;
    bool allDirty = true;
    bool inIdle = false;
    bool popupDragged = false; // the opening press was dragged onto an entry
};
