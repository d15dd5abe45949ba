// XTest events, each flushed and followed by the host's pump.
#include "support/FakeInput.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

FakeInput::FakeInput(Display* display, Pump pump, int settleMs)
    : display(display), pump(std::move(pump)), settleMs(settleMs)
{
}

bool FakeInput::available() const
{
    int eventBase, errorBase, major, minor;
    return display && XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
}

void FakeInput::settle()
{
    // Once the server has taken the request, the event waits on the
    // plug-in's connection, so the pump's first idle sees it.
    XSync(display, False);
    if (pump) pump(settleMs);
}

void FakeInput::moveTo(unsigned long window, int x, int y)
{
    int rootX = x, rootY = y;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    settle();
}

void FakeInput::press(int button)
{
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), True, CurrentTime);
    settle();
}

void FakeInput::release(int button)
{
    XTestFakeButtonEvent(display, static_cast<unsigned>(button), False, CurrentTime);
    settle();
}

void FakeInput::click(unsigned long window, int x, int y, int button)
{
    moveTo(window, x, y);
    press(button);
    release(button);
}

void FakeInput::drag(unsigned long window, int x0, int y0, int x1, int y1, int steps, int button)
{
    moveTo(window, x0, y0);
    press(button);
    if (steps < 1) steps = 1;
    for (int step = 1; step <= steps; ++step)
        moveTo(window, x0 + (x1 - x0) * step / steps, y0 + (y1 - y0) * step / steps);
    release(button);
}

void FakeInput::keyStroke(unsigned long keysym, bool control)
{
    KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0) return;
    // The key's first level gives the lower case or the unshifted symbol.
    bool shift = XkbKeycodeToKeysym(display, code, 0, 0) != keysym;
    KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    KeyCode controlCode = XKeysymToKeycode(display, XK_Control_L);
    if (control) XTestFakeKeyEvent(display, controlCode, True, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shift) XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
    if (control) XTestFakeKeyEvent(display, controlCode, False, CurrentTime);
    settle();
}

void FakeInput::type(const std::string& text)
{
    for (char c : text)
        if (c >= 0x20 && c < 0x7f)
            keyStroke(c == ' ' ? XK_space : static_cast<unsigned long>(c), false);
}

void FakeInput::key(const char* keyName, bool control)
{
    KeySym keysym = XStringToKeysym(keyName);
    if (keysym != NoSymbol) keyStroke(keysym, control);
}
