// qm_window_shot WINDOW OUT.png: writes an X window of $DISPLAY (by id,
// decimal or 0x hex; "root" for the whole screen) as a PNG, for scripts
// that drive a real host, such as the Ardour editor check.
#include "support/WindowCapture.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s WINDOW|root OUT.png\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "%s: cannot connect to the X server\n", argv[0]);
        return 1;
    }
    unsigned long window = std::strcmp(argv[1], "root") == 0 ? DefaultRootWindow(display)
                                                             : std::strtoul(argv[1], nullptr, 0);
    bool written = saveWindowPng(display, window, argv[2]);
    XCloseDisplay(display);
    if (!written) std::fprintf(stderr, "%s: window %s not captured\n", argv[0], argv[1]);
    return written ? 0 : 1;
}
