// Placeholder until the X11 backend lands: no window.
#include "platform/gui/PlatformWindow.h"

extern "C" CPlatformWindow* qmCreatePlatformWindow(CFrame*, void*)
{
    return nullptr;
}
