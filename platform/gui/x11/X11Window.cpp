// The X11 backend. It opens a display connection of its own (events read
// from the host's connection would be lost to the host's queue), checks
// the host's parent window id before using it, and makes a child window
// of the frame's size in it. Every X call happens inside open (the
// constructor), idle or close (the destructor), under an error trap that
// takes the errors of this connection only, so that a parent window the
// host has destroyed, or a bad id, never reaches Xlib's default handler,
// which would end the host. Pixels go up with XPutImage of the areas the
// frame changed; a menu popup is an override-redirect window on the root
// with a pointer grab, placed on the screen; the keyboard focus is taken
// only while a text field edits, and given back after.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CMenuPopup.h"
#include "platform/gui/PlatformWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// Takes X errors of one connection while it lives and hands every other
// connection's errors to the handler that was installed before. On the
// way out it waits for the server to answer all requests made meanwhile.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display) : display(display), outer(current)
    {
        current = this;
        previous = XSetErrorHandler(&ErrorTrap::handle);
    }
    ~ErrorTrap()
    {
        XSync(display, False);
        XSetErrorHandler(previous);
        current = outer;
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // True when an error of our connection came since the trap was set;
    // waits for the server first.
    bool failed()
    {
        XSync(display, False);
        return errors > 0;
    }

private:
    static int handle(Display* d, XErrorEvent* error)
    {
        for (ErrorTrap* trap = current; trap; trap = trap->outer)
            if (trap->display == d)
            {
                ++trap->errors;
                return 0;
            }
        // Another connection's error: to the handler from before the first
        // trap (the traps inside it all point at this function).
        ErrorTrap* outermost = current;
        while (outermost && outermost->outer)
            outermost = outermost->outer;
        XErrorHandler chained = outermost ? outermost->previous : nullptr;
        return chained ? chained(d, error) : 0;
    }

    static thread_local ErrorTrap* current;
    Display* display;
    ErrorTrap* outer;
    XErrorHandler previous = nullptr;
    int errors = 0;
};

thread_local ErrorTrap* ErrorTrap::current = nullptr;

int32_t buttonBit(unsigned int button)
{
    switch (button)
    {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

// Buttons and modifiers from an X state mask (the state before the event).
int32_t stateBits(unsigned int state)
{
    int32_t bits = 0;
    if (state & Button1Mask) bits |= kLButton;
    if (state & Button2Mask) bits |= kMButton;
    if (state & Button3Mask) bits |= kRButton;
    if (state & ShiftMask) bits |= kShift;
    if (state & ControlMask) bits |= kControl;
    if (state & Mod1Mask) bits |= kAlt;
    return bits;
}

uint8_t keyModifiers(unsigned int state)
{
    uint8_t bits = 0;
    if (state & ShiftMask) bits |= MODIFIER_SHIFT;
    if (state & ControlMask) bits |= MODIFIER_CONTROL;
    if (state & Mod1Mask) bits |= MODIFIER_ALTERNATE;
    return bits;
}

// The virtual key of a key symbol, 0 for keys that type a character.
uint8_t virtualKey(KeySym sym)
{
    switch (sym)
    {
    case XK_BackSpace:
        return VKEY_BACK;
    case XK_Tab:
        return VKEY_TAB;
    case XK_Return:
        return VKEY_RETURN;
    case XK_KP_Enter:
        return VKEY_ENTER;
    case XK_Escape:
        return VKEY_ESCAPE;
    case XK_Home:
        return VKEY_HOME;
    case XK_End:
        return VKEY_END;
    case XK_Left:
        return VKEY_LEFT;
    case XK_Right:
        return VKEY_RIGHT;
    case XK_Up:
        return VKEY_UP;
    case XK_Down:
        return VKEY_DOWN;
    case XK_Delete:
        return VKEY_DELETE;
    default:
        return 0;
    }
}

// Wheel notches of buttons 4 and 5.
constexpr unsigned int kWheelUp = 4, kWheelDown = 5;

class X11Window : public CWindowedPlatform
{
public:
    static X11Window* create(CFrame* frame, void* parent);
    ~X11Window() override;

    void idle() override;
    CRect screenArea() override;

private:
    X11Window(CFrame* frame, Display* display, Window parent)
        : CWindowedPlatform(frame), display(display), parent(parent)
    {
    }
    bool build();
    void handle(XEvent& event);
    CPoint framePoint(Window source, int x, int y) const;
    void putPixels(Window target, const CSurface& pixels, const CRect& area);
    void syncPopup() override;
    void syncFocus() override;
    void showFrame(const CSurface& pixels, const CRect& area) override
    {
        putPixels(window, pixels, area);
    }
    bool showPopup(const CSurface& pixels) override;
    void destroyPopup();

    Display* display;
    Window parent;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int screen = 0;
    Window root = 0;
    XImage* image = nullptr;
    std::vector<uint32_t> imageBuffer;
    bool alive = true; // false once the window was destroyed under us

    // The popup shown on screen, kept in step with the frame's at each idle.
    const CMenuPopup* shownPopup = nullptr;
    Window popupWindow = 0;
    CRect popupArea;

    bool haveFocus = false;
    Window focusBefore = None;
    int revertBefore = RevertToParent;
};

X11Window* X11Window::create(CFrame* frame, void* parent)
{
    if (!frame || !parent) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    auto* window = new X11Window(frame, display, Window(reinterpret_cast<uintptr_t>(parent)));
    if (!window->build())
    {
        delete window;
        return nullptr;
    }
    return window;
}

bool X11Window::build()
{
    ErrorTrap trap(display);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || trap.failed())
    {
        alive = false;
        return false;
    }
    // The parent's screen, which need not be the display's default one.
    screen = XScreenNumberOfScreen(parentAttributes.screen);
    root = parentAttributes.root;
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    XSetWindowAttributes attributes{};
    attributes.colormap = DefaultColormap(display, screen);
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    const CRect& size = frame->getViewSize();
    window = XCreateWindow(display, parent, size.left, size.top, unsigned(size.width()),
                           unsigned(size.height()), 0, depth, InputOutput, visual,
                           CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
    if (trap.failed() || !window)
    {
        window = 0;
        alive = false;
        return false;
    }
    gc = XCreateGC(display, window, 0, nullptr);
    imageBuffer.assign(size_t(size.width()) * size_t(size.height()), 0);
    image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                         reinterpret_cast<char*>(imageBuffer.data()), unsigned(size.width()),
                         unsigned(size.height()), 32, size.width() * 4);
    if (!image || image->bits_per_pixel != 32) return false;
    XMapWindow(display, window);
    lastClock = AEffGUIEditor::getTicks();
    return !trap.failed();
}

X11Window::~X11Window()
{
    {
        ErrorTrap trap(display);
        destroyPopup();
        if (haveFocus && focusBefore != None)
            XSetInputFocus(display, focusBefore, revertBefore, CurrentTime);
        if (image)
        {
            image->data = nullptr; // the buffer is ours, not Xlib's to free
            XDestroyImage(image);
        }
        if (gc) XFreeGC(display, gc);
        if (window && alive) XDestroyWindow(display, window);
    }
    XCloseDisplay(display);
}

CPoint X11Window::framePoint(Window source, int x, int y) const
{
    if (popupWindow && source == popupWindow) return CPoint(x + popupArea.left, y + popupArea.top);
    return CPoint(x, y);
}

void X11Window::handle(XEvent& event)
{
    switch (event.type)
    {
    case Expose:
    {
        CRect area(event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                   event.xexpose.y + event.xexpose.height);
        if (popupWindow && event.xexpose.window == popupWindow)
            popupDamaged = true;
        else
            damage = damage.united(area);
        break;
    }
    case ButtonPress:
    {
        const XButtonEvent& b = event.xbutton;
        CPoint where = framePoint(b.window, b.x, b.y);
        if (b.button == kWheelUp || b.button == kWheelDown)
        {
            frame->onWheel(where, b.button == kWheelUp ? 1.0f : -1.0f, stateBits(b.state));
            break;
        }
        if (!buttonBit(b.button)) break;
        lastClock = AEffGUIEditor::getTicks(); // held passes count from the press
        frame->onMouseDown(where, stateBits(b.state) | buttonBit(b.button));
        break;
    }
    case ButtonRelease:
    {
        const XButtonEvent& b = event.xbutton;
        if (!buttonBit(b.button)) break;
        frame->onMouseUp(framePoint(b.window, b.x, b.y), stateBits(b.state) & ~buttonBit(b.button));
        break;
    }
    case MotionNotify:
    {
        const XMotionEvent& m = event.xmotion;
        frame->onMouseMoved(framePoint(m.window, m.x, m.y), stateBits(m.state));
        break;
    }
    case KeyPress:
    case KeyRelease:
    {
        char text[8] = {};
        KeySym sym = NoSymbol;
        int length = XLookupString(&event.xkey, text, sizeof(text) - 1, &sym, nullptr);
        VstKeyCode code{0, virtualKey(sym), keyModifiers(event.xkey.state)};
        if (code.virt == 0)
        {
            if (length != 1) break;
            code.character = static_cast<unsigned char>(text[0]);
        }
        if (event.type == KeyPress)
            frame->onKeyDown(code);
        else
            frame->onKeyUp(code);
        break;
    }
    case FocusOut:
        // The user went to another window while a field was editing: the
        // edit ends there, as a press elsewhere would end it.
        if (event.xfocus.window == window && event.xfocus.mode == NotifyNormal &&
            event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer &&
            haveFocus)
        {
            haveFocus = false;
            frame->setFocusView(nullptr);
        }
        break;
    case DestroyNotify:
        if (event.xdestroywindow.window == window) alive = false;
        break;
    default:
        break;
    }
}

void X11Window::idle()
{
    ErrorTrap trap(display);
    while (alive && XPending(display))
    {
        XEvent event;
        XNextEvent(display, &event);
        handle(event);
    }
    runPasses();
    if (!alive) return;
    showChanges();
    XFlush(display);
}

bool X11Window::showPopup(const CSurface& pixels)
{
    if (!popupWindow) return false;
    putPixels(popupWindow, pixels, pixels.bounds());
    return true;
}

void X11Window::putPixels(Window target, const CSurface& pixels, const CRect& area)
{
    // The default visual of every X server in use is 24-bit TrueColor with
    // 32 bits per pixel and the masks of 0x00RRGGBB; others get a slower
    // pixel-by-pixel store.
    bool direct = image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                  image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    if (pixels.width() > image->width || pixels.height() > image->height) return;
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        const uint32_t* from = pixels.row(y);
        if (direct)
            std::memcpy(imageBuffer.data() + size_t(y) * size_t(image->width) + size_t(area.left),
                        from + area.left, size_t(area.width()) * 4);
        else
            for (int32_t x = area.left; x < area.right; ++x)
            {
                CColor c = CColor::fromPixel(from[x]);
                unsigned long p = ((c.red * image->red_mask / 255) & image->red_mask) |
                                  ((c.green * image->green_mask / 255) & image->green_mask) |
                                  ((c.blue * image->blue_mask / 255) & image->blue_mask);
                XPutPixel(image, x, y, p);
            }
    }
    XPutImage(display, target, gc, image, area.left, area.top, area.left, area.top,
              unsigned(area.width()), unsigned(area.height()));
}

CRect X11Window::screenArea()
{
    // Only reached while a popup opens, from a press, which only comes in
    // through idle.
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child);
    return CRect(-rootX, -rootY, DisplayWidth(display, screen) - rootX,
                 DisplayHeight(display, screen) - rootY);
}

void X11Window::destroyPopup()
{
    if (!popupWindow) return;
    XUngrabPointer(display, CurrentTime);
    XDestroyWindow(display, popupWindow);
    popupWindow = 0;
    shownPopup = nullptr;
}

void X11Window::syncPopup()
{
    const CMenuPopup* popup = frame->getPopup();
    if (popup == shownPopup) return;
    destroyPopup();
    if (!popup) return;
    shownPopup = popup;
    popupArea = popup->rect();
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, popupArea.left, popupArea.top, &rootX, &rootY,
                          &child);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.colormap = DefaultColormap(display, screen);
    attributes.border_pixel = 0;
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    popupWindow = XCreateWindow(display, root, rootX, rootY, unsigned(popupArea.width()),
                                unsigned(popupArea.height()), 0, depth, InputOutput, visual,
                                CWOverrideRedirect | CWSaveUnder | CWColormap | CWBorderPixel |
                                    CWBackPixmap | CWEventMask,
                                &attributes);
    XMapRaised(display, popupWindow);
    XGrabPointer(display, popupWindow, False,
                 ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    popupDamaged = true;
}

void X11Window::syncFocus()
{
    if (wantFocus == haveFocus) return;
    if (wantFocus)
    {
        XGetInputFocus(display, &focusBefore, &revertBefore);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        haveFocus = true;
    }
    else
    {
        // Back to where it was; an error there (that window is gone) is
        // taken by the trap and the server's revert rule applies.
        if (focusBefore != None && focusBefore != window)
            XSetInputFocus(display, focusBefore, revertBefore, CurrentTime);
        haveFocus = false;
    }
}

} // namespace

extern "C" CPlatformWindow* qmCreatePlatformWindow(CFrame* frame, void* parent)
{
    return X11Window::create(frame, parent);
}
