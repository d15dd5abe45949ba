// The frame: views, drawing of dirty areas, and the event dispatch with
// pressed-view tracking, focus, popups and posted work.
#include "platform/gui/CFrame.h"

#include "platform/gui/CBitmap.h"
#include "platform/gui/CMenuPopup.h"
#include "platform/gui/Controls.h"
#include "platform/gui/PlatformWindow.h"

#include <algorithm>

namespace
{
// Posted work may post more; after this many rounds in one go the rest
// waits for the next idle, so a loop of posts cannot hang the host.
constexpr int kMaxPostRounds = 16;

// Holds a reference for the length of a call into a view, so that a view
// its own report removes (a page switch from a tab, a rebuild from a menu)
// lives until the call has returned.
class KeepAlive
{
public:
    explicit KeepAlive(CView* view) : view(view)
    {
        if (view) view->remember();
    }
    ~KeepAlive()
    {
        if (view) view->forget();
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    CView* view;
};

} // namespace

CFrame::CFrame(const CRect& size, void* parent, AEffGUIEditor* editor)
    : size(size), parent(parent), editor(editor), surface(size.width(), size.height()),
      context(&surface, this)
{
    window.reset(qmCreatePlatformWindow(this, parent));
}

CFrame::~CFrame()
{
    popup.reset();
    // No reports from a frame going away: the focus is dropped quietly and
    // a gesture under way only ends its host edit.
    focusView = nullptr;
    if (CView* view = pressedView)
    {
        pressedView = nullptr;
        view->onMouseCancel();
    }
    removeAll(true);
    if (background) background->forget();
    background = nullptr;
    window.reset();
}

bool CFrame::addView(CView* view)
{
    if (!view || isChild(view)) return false;
    views.push_back(view);
    view->attached(this);
    invalidate(view->getViewSize());
    return true;
}

void CFrame::viewLeaving(CView* view)
{
    if (pressedView == view)
    {
        pressedView = nullptr;
        view->onMouseCancel();
    }
    if (focusView == view)
    {
        focusView = nullptr;
        if (window) window->setTextInput(false);
    }
    if (popup && static_cast<CView*>(popup->getMenu()) == view) closePopup();
}

bool CFrame::removeView(CView* view, bool withForget)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it == views.end()) return false;
    viewLeaving(view);
    views.erase(std::find(views.begin(), views.end(), view));
    invalidate(view->getViewSize());
    view->removed(this);
    if (withForget) view->forget();
    return true;
}

void CFrame::removeAll(bool withForget)
{
    while (!views.empty())
        removeView(views.back(), withForget);
}

bool CFrame::isChild(const CView* view) const
{
    return view && std::find(views.begin(), views.end(), view) != views.end();
}

CView* CFrame::getView(int32_t index) const
{
    return index >= 0 && index < getNbViews() ? views[size_t(index)] : nullptr;
}

CView* CFrame::getViewAt(const CPoint& where) const
{
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if ((*it)->getMouseEnabled() && (*it)->getViewSize().pointInside(where)) return *it;
    return nullptr;
}

void CFrame::setBackground(CBitmap* bitmap)
{
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    setDirty(true);
}

void CFrame::setDirty(bool dirty)
{
    allDirty = dirty;
    if (!dirty)
    {
        pendingArea = CRect();
        for (CView* view : views)
            view->setDirty(false);
    }
}

bool CFrame::isDirty() const
{
    if (allDirty || !pendingArea.isEmpty()) return true;
    return std::any_of(views.begin(), views.end(), [](CView* v) { return v->isDirty(); });
}

void CFrame::invalidate(const CRect& area)
{
    pendingArea = pendingArea.united(area.intersection(surface.bounds()));
}

void CFrame::drawArea(const CRect& wanted)
{
    CRect area = wanted.intersection(surface.bounds());
    if (area.isEmpty()) return;
    context.setClipRect(area);
    surface.fill(area, 0);
    if (background) background->draw(&context, surface.bounds());
    for (CView* view : views)
    {
        CRect part = area.intersection(view->getViewSize());
        if (part.isEmpty()) continue;
        context.setClipRect(part);
        view->draw(&context);
    }
    context.resetClipRect();
    if (window) window->invalidate(area);
}

void CFrame::doIdleStuff()
{
    std::vector<CRect> areas;
    if (allDirty)
        areas.push_back(surface.bounds());
    else
    {
        if (!pendingArea.isEmpty()) areas.push_back(pendingArea);
        for (CView* view : views)
            if (view->isDirty()) areas.push_back(view->getViewSize());
    }
    allDirty = false;
    pendingArea = CRect();
    if (areas.empty()) return;
    for (const CRect& area : areas)
        drawArea(area);
    for (CView* view : views)
        view->setDirty(false);
}

void CFrame::redrawView(CView* view)
{
    if (!isChild(view)) return;
    drawArea(view->getViewSize());
    view->setDirty(false);
}

void CFrame::idle()
{
    // Work from inside idle (a report calling idle again) waits for the
    // running one to come back.
    if (inIdle) return;
    inIdle = true;
    runPostedEvents();
    if (window)
        window->idle();
    else
        doIdleStuff();
    inIdle = false;
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView) return;
    CView* old = focusView;
    focusView = view;
    if (old) old->looseFocus();
    if (focusView) focusView->takeFocus();
    if (window) window->setTextInput(focusView && focusView->wantsTextInput());
}

void CFrame::postEvent(std::function<void()> work)
{
    if (work) posted.push_back(std::move(work));
}

void CFrame::runPostedEvents()
{
    for (int round = 0; round < kMaxPostRounds && !posted.empty(); ++round)
    {
        std::vector<std::function<void()>> batch;
        batch.swap(posted);
        for (auto& work : batch)
            work();
    }
}

void CFrame::beginButtonEvent(const CPoint& where, int32_t buttons)
{
    ++eventDepth;
    context.setMouseState(where, buttons);
    lastMouse = where;
    lastButtons = buttons;
}

void CFrame::endEvent()
{
    if (--eventDepth > 0) return;
    runPostedEvents();
    doIdleStuff();
}

void CFrame::openPopup(COptionMenu* menu)
{
    if (!menu || !isChild(menu)) return;
    closePopup();
    popup = std::make_unique<CMenuPopup>(menu, window.get());
    popupDragged = false;
    if (pressedView == menu) pressedView = nullptr;
    menu->setDirty();
    if (window) window->popupOpened(*popup);
}

void CFrame::closePopup()
{
    if (!popup) return;
    if (window) window->popupClosed(*popup);
    COptionMenu* menu = popup->getMenu();
    if (isChild(menu)) menu->setDirty();
    popup.reset();
}

void CFrame::choosePopupEntry(int32_t index)
{
    COptionMenu* menu = popup->getMenu();
    KeepAlive keep(menu);
    closePopup();
    if (isChild(menu)) menu->chooseEntry(&context, index);
}

void CFrame::onMouseDown(const CPoint& where, int32_t buttons)
{
    beginButtonEvent(where, buttons);
    if (popup)
    {
        int32_t index = popup->entryAt(where);
        if (index >= 0)
            choosePopupEntry(index);
        else
            closePopup(); // a press outside dismisses and goes nowhere else
    }
    else if (pressedView)
    {
        // Another button during a gesture: the pressed view sees the change.
        CView* view = pressedView;
        KeepAlive keep(view);
        CPoint p = where;
        if (!view->onMouseMoved(&context, p) && pressedView == view) pressedView = nullptr;
    }
    else
    {
        CView* hit = getViewAt(where);
        if (focusView && hit != focusView) setFocusView(nullptr);
        if (hit && isChild(hit))
        {
            KeepAlive keep(hit);
            pressedView = hit;
            clockRemainder = 0;
            CPoint p = where;
            hit->mouse(&context, p);
        }
    }
    endEvent();
}

void CFrame::onMouseMoved(const CPoint& where, int32_t buttons)
{
    beginButtonEvent(where, buttons);
    if (popup)
    {
        if (popup->hover(where) && window) window->popupChanged(*popup);
        if ((buttons & kButtonMask) && popup->entryAt(where) >= 0) popupDragged = true;
    }
    else if (CView* view = pressedView)
    {
        KeepAlive keep(view);
        CPoint p = where;
        if (!view->onMouseMoved(&context, p) && pressedView == view) pressedView = nullptr;
    }
    endEvent();
}

void CFrame::onMouseUp(const CPoint& where, int32_t buttons)
{
    beginButtonEvent(where, buttons);
    if (popup)
    {
        // Press on the menu, drag into the list, let go on an entry: chosen.
        int32_t index = popup->entryAt(where);
        if (popupDragged && index >= 0 && !(buttons & kButtonMask)) choosePopupEntry(index);
    }
    else if (CView* view = pressedView)
    {
        KeepAlive keep(view);
        CPoint p = where;
        if (buttons & kButtonMask)
        {
            if (!view->onMouseMoved(&context, p) && pressedView == view) pressedView = nullptr;
        }
        else
        {
            pressedView = nullptr;
            view->onMouseUp(&context, p);
        }
    }
    endEvent();
}

bool CFrame::onWheel(const CPoint& where, float distance, int32_t buttons)
{
    ++eventDepth;
    context.setMouseState(where, buttons);
    bool handled = false;
    if (!popup && !pressedView)
        if (CView* view = getViewAt(where))
        {
            KeepAlive keep(view);
            handled = view->onWheel(&context, where, distance);
        }
    endEvent();
    return handled;
}

bool CFrame::onKeyDown(VstKeyCode& keyCode)
{
    ++eventDepth;
    bool handled = false;
    if (popup)
    {
        if (keyCode.virt == VKEY_ESCAPE)
        {
            closePopup();
            handled = true;
        }
    }
    else if (CView* view = focusView)
    {
        KeepAlive keep(view);
        handled = view->onKeyDown(keyCode);
    }
    endEvent();
    return handled;
}

bool CFrame::onKeyUp(VstKeyCode& keyCode)
{
    ++eventDepth;
    bool handled = false;
    if (CView* view = focusView)
    {
        KeepAlive keep(view);
        handled = view->onKeyUp(keyCode);
    }
    endEvent();
    return handled;
}

void CFrame::advanceClock(int64_t milliseconds)
{
    if (!pressedView || milliseconds <= 0)
    {
        if (!pressedView) clockRemainder = 0;
        return;
    }
    clockRemainder += milliseconds;
    int64_t passes = clockRemainder / kPassMilliseconds;
    clockRemainder %= kPassMilliseconds;
    if (passes > kMaxPassesPerAdvance)
    {
        passes = kMaxPassesPerAdvance;
        clockRemainder = 0;
    }
    ++eventDepth;
    context.setMouseState(lastMouse, lastButtons);
    for (int64_t i = 0; i < passes && pressedView; ++i)
    {
        CView* view = pressedView;
        KeepAlive keep(view);
        CPoint p = lastMouse;
        ++passCount;
        if (!view->onMouseHeld(&context, p) && pressedView == view) pressedView = nullptr;
    }
    endEvent();
}
