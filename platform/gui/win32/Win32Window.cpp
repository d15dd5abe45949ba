// The Windows (GDI) backend. It checks the host's parent HWND and makes a
// child window of the frame's size in it. Pixels go to the screen with
// StretchDIBits straight from the frame's surface (32-bit 0x00RRGGBB rows,
// which a top-down BI_RGB bitmap reads as they are): from WM_PAINT when
// Windows asks, and from idle for the areas the frame changed. Mouse and
// keyboard arrive through the window procedure while the host dispatches
// its messages, on the thread that opened the editor, and become calls on
// the frame. A menu popup is a top-level WS_POPUP window owned by the
// host's top-level window, with the mouse captured; the keyboard focus is
// taken only while a text field edits, and given back after. A host that
// destroys the parent window first only leaves the backend with nothing to
// draw on.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/CMenuPopup.h"
#include "platform/gui/PlatformWindow.h"
#include "platform/os/Module.h"

#include <cstdint>

#include <windows.h>
#include <windowsx.h>

namespace
{

const char* const kWindowClass = "QuillmontEditorWindow";
const char* const kPopupClass = "QuillmontEditorPopup";

// Window classes a DLL registers outlive it unless it unregisters them:
// they are registered with the first window and unregistered with the last.
int liveWindows = 0;

int32_t stateBits(WPARAM keys)
{
    int32_t bits = 0;
    if (keys & MK_LBUTTON) bits |= kLButton;
    if (keys & MK_MBUTTON) bits |= kMButton;
    if (keys & MK_RBUTTON) bits |= kRButton;
    if (keys & MK_SHIFT) bits |= kShift;
    if (keys & MK_CONTROL) bits |= kControl;
    if (GetKeyState(VK_MENU) < 0) bits |= kAlt;
    return bits;
}

uint8_t keyModifiers()
{
    uint8_t bits = 0;
    if (GetKeyState(VK_SHIFT) < 0) bits |= MODIFIER_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) bits |= MODIFIER_CONTROL;
    if (GetKeyState(VK_MENU) < 0) bits |= MODIFIER_ALTERNATE;
    return bits;
}

// The toolkit's virtual key of a Windows one, 0 for keys that type a
// character (those come as WM_CHAR).
uint8_t virtualKey(WPARAM key)
{
    switch (key)
    {
    case VK_BACK:
        return VKEY_BACK;
    case VK_TAB:
        return VKEY_TAB;
    case VK_RETURN:
        return VKEY_RETURN;
    case VK_ESCAPE:
        return VKEY_ESCAPE;
    case VK_HOME:
        return VKEY_HOME;
    case VK_END:
        return VKEY_END;
    case VK_LEFT:
        return VKEY_LEFT;
    case VK_RIGHT:
        return VKEY_RIGHT;
    case VK_UP:
        return VKEY_UP;
    case VK_DOWN:
        return VKEY_DOWN;
    case VK_DELETE:
        return VKEY_DELETE;
    default:
        return 0;
    }
}

// Shows `area` of `pixels` at the same place of the device context.
void blit(HDC dc, const CSurface& pixels, const CRect& wanted)
{
    const CRect area = wanted.intersection(pixels.bounds());
    if (area.isEmpty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = pixels.width();
    info.bmiHeader.biHeight = -pixels.height(); // top-down: row 0 first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Source rows count from the bottom of the picture in StretchDIBits,
    // also for a top-down bitmap.
    StretchDIBits(dc, area.left, area.top, area.width(), area.height(), area.left,
                  pixels.height() - area.bottom, area.width(), area.height(),
                  pixels.data().data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

class Win32Window : public CWindowedPlatform
{
public:
    static Win32Window* create(CFrame* frame, void* parent);
    ~Win32Window() override;

    void idle() override;
    CRect screenArea() override;

private:
    Win32Window(CFrame* frame, HWND parent) : CWindowedPlatform(frame), parent(parent) {}
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    CPoint framePoint(HWND source, LPARAM lParam) const;
    const CSurface* pixelsOf(HWND hwnd) const;
    void show(HWND target, const CSurface& pixels, const CRect& area);
    void syncPopup() override;
    void syncFocus() override;
    void showFrame(const CSurface& pixels, const CRect& area) override
    {
        show(window, pixels, area);
    }
    bool showPopup(const CSurface& pixels) override;
    void destroyPopup();

    HWND parent;
    HWND window = nullptr;
    bool alive = false; // the child window exists

    const CMenuPopup* shownPopup = nullptr;
    HWND popupWindow = nullptr;
    CRect popupArea;

    bool haveFocus = false;
    HWND focusBefore = nullptr;
};

bool registerClasses()
{
    if (liveWindows++ > 0) return true;
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = currentModule();
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    WNDCLASSEXA popupClass = windowClass;
    popupClass.style = CS_DROPSHADOW;
    popupClass.lpszClassName = kPopupClass;
    return RegisterClassExA(&windowClass) != 0 && RegisterClassExA(&popupClass) != 0;
}

void unregisterClasses()
{
    if (--liveWindows > 0) return;
    UnregisterClassA(kWindowClass, currentModule());
    UnregisterClassA(kPopupClass, currentModule());
}

Win32Window* Win32Window::create(CFrame* frame, void* parent)
{
    HWND host = static_cast<HWND>(parent);
    if (!frame || !host || !IsWindow(host)) return nullptr;
    // The backend counts as a window from here: its destructor unregisters.
    auto* backend = new Win32Window(frame, host);
    if (!registerClasses())
    {
        delete backend;
        return nullptr;
    }
    const CRect& size = frame->getViewSize();
    backend->window = CreateWindowExA(0, kWindowClass, "", WS_CHILD | WS_CLIPSIBLINGS, size.left,
                                      size.top, size.width(), size.height(), host, nullptr,
                                      currentModule(), nullptr);
    if (!backend->window)
    {
        delete backend; // unregisters
        return nullptr;
    }
    backend->alive = true;
    SetWindowLongPtrA(backend->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(backend));
    SetWindowLongPtrA(backend->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure));
    ShowWindow(backend->window, SW_SHOWNA);
    backend->lastClock = AEffGUIEditor::getTicks();
    return backend;
}

Win32Window::~Win32Window()
{
    destroyPopup();
    if (haveFocus && focusBefore && IsWindow(focusBefore)) SetFocus(focusBefore);
    if (alive)
    {
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    unregisterClasses();
}

LRESULT CALLBACK Win32Window::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* backend = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!backend) return DefWindowProcA(hwnd, message, wParam, lParam);
    return backend->handle(hwnd, message, wParam, lParam);
}

CPoint Win32Window::framePoint(HWND source, LPARAM lParam) const
{
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    if (popupWindow && source == popupWindow) return CPoint(x + popupArea.left, y + popupArea.top);
    return CPoint(x, y);
}

const CSurface* Win32Window::pixelsOf(HWND hwnd) const
{
    if (hwnd == window) return &frame->getSurface();
    if (hwnd == popupWindow && frame->getPopup()) return &frame->getPopup()->getSurface();
    return nullptr;
}

LRESULT Win32Window::handle(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        if (const CSurface* pixels = pixelsOf(hwnd))
            blit(dc, *pixels,
                 CRect(paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                       paint.rcPaint.bottom));
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (const CSurface* pixels = pixelsOf(hwnd))
            blit(reinterpret_cast<HDC>(wParam), *pixels, pixels->bounds());
        return 0;
    case WM_ERASEBKGND:
        return 1; // every pixel is painted from the surface
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // The button state already holds the pressed button.
        SetCapture(hwnd);
        lastClock = AEffGUIEditor::getTicks(); // held passes count from the press
        frame->onMouseDown(framePoint(hwnd, lParam), stateBits(wParam));
        return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
        // ... and here no longer the released one.
        if ((wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) == 0 && GetCapture() == hwnd &&
            hwnd != popupWindow)
            ReleaseCapture();
        frame->onMouseUp(framePoint(hwnd, lParam), stateBits(wParam));
        return 0;
    case WM_MOUSEMOVE:
        frame->onMouseMoved(framePoint(hwnd, lParam), stateBits(wParam));
        return 0;
    case WM_MOUSEWHEEL:
    {
        // Wheel positions are on the screen; one notch is WHEEL_DELTA.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &at);
        const float notches = float(GET_WHEEL_DELTA_WPARAM(wParam)) / float(WHEEL_DELTA);
        frame->onWheel(CPoint(at.x, at.y), notches, stateBits(GET_KEYSTATE_WPARAM(wParam)));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    {
        VstKeyCode code{0, virtualKey(wParam), keyModifiers()};
        if (code.virt == 0) break;
        if (message == WM_KEYDOWN)
            frame->onKeyDown(code);
        else
            frame->onKeyUp(code);
        return 0;
    }
    case WM_CHAR:
    {
        // Control characters (Return, Tab, Backspace) came as keys above.
        if (wParam < 32 || wParam == 127 || wParam > 255) return 0;
        VstKeyCode code{static_cast<int32_t>(wParam), 0, keyModifiers()};
        frame->onKeyDown(code);
        frame->onKeyUp(code);
        return 0;
    }
    case WM_KILLFOCUS:
        // The user went to another window while a field was editing: the
        // edit ends there, as a press elsewhere would end it.
        if (hwnd == window && haveFocus)
        {
            haveFocus = false;
            frame->setFocusView(nullptr);
        }
        return 0;
    case WM_DESTROY:
        // Destroyed with the host's window before the editor closed.
        if (hwnd == window) alive = false;
        if (hwnd == popupWindow) popupWindow = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void Win32Window::show(HWND target, const CSurface& pixels, const CRect& area)
{
    if (HDC dc = GetDC(target))
    {
        blit(dc, pixels, area);
        ReleaseDC(target, dc);
    }
}

void Win32Window::idle()
{
    runPasses();
    if (!alive) return;
    showChanges();
}

bool Win32Window::showPopup(const CSurface& pixels)
{
    if (!popupWindow) return false;
    show(popupWindow, pixels, pixels.bounds());
    return true;
}

CRect Win32Window::screenArea()
{
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return frame->getViewSize();
    const RECT& r = monitor.rcMonitor;
    return CRect(r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y);
}

void Win32Window::destroyPopup()
{
    if (!popupWindow) return;
    HWND popup = popupWindow;
    popupWindow = nullptr;
    shownPopup = nullptr;
    if (GetCapture() == popup) ReleaseCapture();
    SetWindowLongPtrA(popup, GWLP_USERDATA, 0);
    DestroyWindow(popup);
}

void Win32Window::syncPopup()
{
    const CMenuPopup* popup = frame->getPopup();
    if (popup == shownPopup) return;
    destroyPopup();
    if (!popup) return;
    shownPopup = popup;
    popupArea = popup->rect();
    POINT at{popupArea.left, popupArea.top};
    ClientToScreen(window, &at);
    // Owned by the host's top-level window: above it, and gone with it.
    HWND owner = GetAncestor(window, GA_ROOT);
    popupWindow = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_TOPMOST, kPopupClass,
                                  "", WS_POPUP, at.x, at.y, popupArea.width(), popupArea.height(),
                                  owner, nullptr, currentModule(), nullptr);
    if (!popupWindow) return;
    SetWindowLongPtrA(popupWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(popupWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure));
    ShowWindow(popupWindow, SW_SHOWNOACTIVATE);
    // Presses anywhere come to the popup, which dismisses it outside.
    SetCapture(popupWindow);
    popupDamaged = true;
}

void Win32Window::syncFocus()
{
    if (wantFocus == haveFocus) return;
    if (wantFocus)
    {
        focusBefore = GetFocus();
        SetFocus(window);
        haveFocus = true;
    }
    else
    {
        haveFocus = false;
        if (focusBefore && focusBefore != window && IsWindow(focusBefore)) SetFocus(focusBefore);
    }
}

} // namespace

extern "C" CPlatformWindow* qmCreatePlatformWindow(CFrame* frame, void* parent)
{
    return Win32Window::create(frame, parent);
}
