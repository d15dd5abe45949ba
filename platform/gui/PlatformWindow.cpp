// The placement every backend shares: a popup moved onto the screen.
#include "platform/gui/PlatformWindow.h"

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
