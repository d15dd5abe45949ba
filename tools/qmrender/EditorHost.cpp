// The host's parent window and idle pump on X11.
#include "tools/qmrender/EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace
{

// Ardour sends effEditIdle every 40 ms.
constexpr auto kIdleTick = std::chrono::milliseconds(40);
// Where the parent goes on the screen: away from its edges, as a host's
// window with its frame and menus, so that a drag from the editor's top
// row can still go up or left.
constexpr int kParentX = 100;
constexpr int kParentY = 100;

} // namespace

EditorHost::~EditorHost()
{
    close();
}

bool EditorHost::makeWindow(const std::string& title)
{
    close();
    lastError.clear();
    ERect rect{};
    if (!host.isLoaded() || !host.editorRect(rect))
    {
        lastError = "the plug-in gives no editor rectangle";
        return false;
    }
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192)
    {
        lastError = "the editor rectangle is empty or absurd";
        return false;
    }
    connection = XOpenDisplay(nullptr);
    if (!connection)
    {
        lastError = "cannot connect to the X server";
        return false;
    }
    int screen = DefaultScreen(connection);
    parent = XCreateSimpleWindow(connection, RootWindow(connection, screen), kParentX, kParentY,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                 BlackPixel(connection, screen), BlackPixel(connection, screen));
    XStoreName(connection, parent, title.c_str());
    // A fixed size, as hosts make the frame of a plug-in that cannot resize.
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(connection, parent, &hints);
    XSelectInput(connection, parent, StructureNotifyMask);
    XMapWindow(connection, parent);
    // The editor opens into a window that is already on screen.
    XEvent event;
    do
        XNextEvent(connection, &event);
    while (event.type != MapNotify || event.xmap.window != parent);
    return true;
}

intptr_t EditorHost::open(const std::string& title)
{
    if (!makeWindow(title)) return 0;
    return host.openEditor(parent, connection);
}

intptr_t EditorHost::openWithParent(unsigned long parentWindow)
{
    if (!makeWindow("Quillmont test host")) return 0;
    return host.openEditor(parentWindow, connection);
}

void EditorHost::close()
{
    host.closeEditor();
    if (connection)
    {
        if (parent) XDestroyWindow(connection, parent);
        XCloseDisplay(connection);
    }
    connection = nullptr;
    parent = 0;
}

void EditorHost::drainEvents()
{
    if (!connection) return;
    XEvent event;
    while (XPending(connection) > 0)
        XNextEvent(connection, &event);
}

void EditorHost::pump(int milliseconds)
{
    auto next = std::chrono::steady_clock::now();
    auto end = next + std::chrono::milliseconds(milliseconds);
    do
    {
        drainEvents();
        host.idleEditor();
        next += kIdleTick;
        std::this_thread::sleep_until(next);
    } while (next < end);
}
