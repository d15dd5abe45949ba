// What every backend shares: a popup moved onto the screen, and the idle
// work between handing over the events and showing the pixels.
#include "platform/gui/PlatformWindow.h"

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CMenuPopup.h"

CRect CPlatformWindow::placePopup(const CRect& wanted)
{
    CRect screen = screenArea();
    CRect r = wanted;
    if (r.right > screen.right) r.offset(screen.right - r.right, 0);
    if (r.bottom > screen.bottom) r.offset(0, screen.bottom - r.bottom);
    if (r.left < screen.left) r.offset(screen.left - r.left, 0);
    if (r.top < screen.top) r.offset(0, screen.top - r.top);
    return r;
}

void CWindowedPlatform::runPasses()
{
    const int64_t now = AEffGUIEditor::getTicks();
    frame->advanceClock(now - lastClock);
    lastClock = now;
    frame->doIdleStuff();
}

void CWindowedPlatform::showChanges()
{
    syncPopup();
    syncFocus();
    const CRect area = damage.intersection(frame->getSurface().bounds());
    damage = CRect();
    if (!area.isEmpty()) showFrame(frame->getSurface(), area);
    if (popupDamaged && frame->getPopup() && showPopup(frame->getPopup()->getSurface()))
        popupDamaged = false;
}
