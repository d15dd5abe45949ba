// The X11 side of hosting a plug-in editor: a top-level window on the
// host's own Display connection, sized to the plug-in's rectangle, that is
// handed to effEditOpen as the parent, and an idle pump that runs the
// editor at 25 Hz while it drains the host's own event queue, as a host's
// GUI loop does.
#pragma once

#include "tools/qmrender/PluginHost.h"

#include <string>

struct _XDisplay;

class EditorHost
{
public:
    explicit EditorHost(PluginHost& host) : host(host) {}
    ~EditorHost(); // close()

    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // Connects to $DISPLAY, makes and maps a top-level window of the
    // plug-in's editor size (titled `title`) and opens the editor in it.
    // Returns the plug-in's answer to effEditOpen; 0 also when there is no
    // display, no rectangle or no plug-in, with the reason in error().
    intptr_t open(const std::string& title = "Quillmont test host");
    // Opens the editor with any window id as its parent, e.g. one that does
    // not exist; the host's connection and window are made first as above.
    intptr_t openWithParent(unsigned long parentWindow);
    // effEditClose when open, then the window and the connection go.
    void close();

    // Runs the editor for at least `milliseconds`: one effEditIdle per
    // 40 ms tick (Ardour's rate), the host's own events drained before each.
    void pump(int milliseconds);

    _XDisplay* display() const { return connection; }
    unsigned long window() const { return parent; }
    const std::string& error() const { return lastError; }

private:
    bool makeWindow(const std::string& title);
    void drainEvents();

    PluginHost& host;
    _XDisplay* connection = nullptr;
    unsigned long parent = 0;
    std::string lastError;
};
