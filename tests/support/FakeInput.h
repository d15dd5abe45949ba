// Real input through the X server's XTest extension: pointer moves,
// clicks, drags in steps, typed text and Ctrl+key, at coordinates inside a
// given window. After every event the caller's pump runs (a host's idle
// loop, e.g. EditorHost::pump), so that a plug-in that reads its events in
// effEditIdle sees them one pass at a time, as under a real host.
#pragma once

#include <functional>
#include <string>

struct _XDisplay;

class FakeInput
{
public:
    using Pump = std::function<void(int milliseconds)>;

    // `display` is the connection the events are sent on; the pump runs
    // for `settleMs` after each event.
    FakeInput(_XDisplay* display, Pump pump, int settleMs = 80);

    // False when the server lacks XTest.
    bool available() const;

    void moveTo(unsigned long window, int x, int y);
    void press(int button = 1);
    void release(int button = 1);
    void click(unsigned long window, int x, int y, int button = 1);
    // Press at (x0, y0), `steps` moves to (x1, y1) in equal steps, release.
    void drag(unsigned long window, int x0, int y0, int x1, int y1, int steps = 10, int button = 1);
    // Printable ASCII, with Shift where the key map needs it.
    void type(const std::string& text);
    // One key by its X name ("Return", "BackSpace", "a"), optionally with
    // Control held.
    void key(const char* keyName, bool control = false);

private:
    void keyStroke(unsigned long keysym, bool control);
    void settle();

    _XDisplay* display;
    Pump pump;
    int settleMs;
};
