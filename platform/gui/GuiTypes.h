// The value types of the window toolkit: whole-pixel points and rectangles
// in frame coordinates (y grows downward), 8-bit colours, the mouse button
// and modifier bits of an event, the virtual key codes hosts send, text
// alignment, font ids and the style bits controls take.
#pragma once

#include <algorithm>
#include <cstdint>

using CCoord = int32_t;

struct CPoint
{
    CCoord x = 0;
    CCoord y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(CCoord x, CCoord y) : x(x), y(y) {}

    CPoint& offset(CCoord dx, CCoord dy)
    {
        x += dx;
        y += dy;
        return *this;
    }
    constexpr bool operator==(const CPoint&) const = default;
};

// Left and top are inside, right and bottom are one past the last pixel.
struct CRect
{
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }

    constexpr CCoord width() const { return right - left; }
    constexpr CCoord height() const { return bottom - top; }
    constexpr bool isEmpty() const { return right <= left || bottom <= top; }
    constexpr bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // Inside with the right and bottom edges counted in.
    constexpr bool pointInsideInclusive(const CPoint& p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
    constexpr bool intersects(const CRect& r) const
    {
        return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
    }
    // The common part, empty when they do not meet.
    CRect intersection(const CRect& r) const
    {
        CRect i(std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                std::min(bottom, r.bottom));
        if (i.isEmpty()) return CRect();
        return i;
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    CRect united(const CRect& r) const
    {
        if (isEmpty()) return r;
        if (r.isEmpty()) return *this;
        return CRect(std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                     std::max(bottom, r.bottom));
    }
    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    constexpr bool operator==(const CRect&) const = default;
};

struct CColor
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t unused = 0;

    // The surface's pixel form, 0x00RRGGBB.
    constexpr uint32_t pixel() const
    {
        return (uint32_t(red) << 16) | (uint32_t(green) << 8) | uint32_t(blue);
    }
    static constexpr CColor fromPixel(uint32_t p)
    {
        return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 0};
    }
    constexpr bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue;
    }
};

constexpr CColor kBlackCColor{0, 0, 0, 0};
constexpr CColor kWhiteCColor{255, 255, 255, 0};
constexpr CColor kGreyCColor{127, 127, 127, 0};
constexpr CColor kRedCColor{255, 0, 0, 0};
constexpr CColor kGreenCColor{0, 255, 0, 0};
constexpr CColor kBlueCColor{0, 0, 255, 0};

// Mouse buttons and modifier keys of an event, as CDrawContext::getMouseButtons
// returns them.
enum CButton : int32_t
{
    kLButton = 1 << 0,
    kMButton = 1 << 1,
    kRButton = 1 << 2,
    kShift = 1 << 3,
    kControl = 1 << 4,
    kAlt = 1 << 5,
    kApple = 1 << 6,
};
constexpr int32_t kButtonMask = kLButton | kMButton | kRButton;

// Virtual key codes in VstKeyCode::virt, numbered as hosts send them with
// effEditKeyDown. Printable keys come as `character` with virt 0.
enum VstVirtualKey : uint8_t
{
    VKEY_BACK = 1,
    VKEY_TAB = 2,
    VKEY_RETURN = 4,
    VKEY_ESCAPE = 6,
    VKEY_SPACE = 7,
    VKEY_END = 9,
    VKEY_HOME = 10,
    VKEY_LEFT = 11,
    VKEY_UP = 12,
    VKEY_RIGHT = 13,
    VKEY_DOWN = 14,
    VKEY_ENTER = 19,
    VKEY_DELETE = 22,
};

// Modifier bits in VstKeyCode::modifier.
enum VstModifierKey : uint8_t
{
    MODIFIER_SHIFT = 1 << 0,
    MODIFIER_ALTERNATE = 1 << 1,
    MODIFIER_COMMAND = 1 << 2,
    MODIFIER_CONTROL = 1 << 3,
};

enum CHoriTxtAlign : int32_t
{
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2,
};

// Font ids; each is DejaVu Sans at a fixed pixel size (system font bold).
enum CFont : int32_t
{
    kSystemFont = 0,
    kNormalFontVeryBig = 1,
    kNormalFontBig = 2,
    kNormalFont = 3,
    kNormalFontSmall = 4,
    kNormalFontSmaller = 5,
    kNormalFontVerySmall = 6,
    kSymbolFont = 7,
};

// Style bits of sliders and text displays.
enum CControlStyle : int32_t
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2, // text drawn over a one-pixel shadow
    kLeft = 1 << 3,       // horizontal slider: minimum at the left
    kRight = 1 << 4,      // horizontal slider: minimum at the right
    kTop = 1 << 5,        // vertical slider: minimum at the top
    kBottom = 1 << 6,     // vertical slider: minimum at the bottom
    k3DIn = 1 << 7,       // frame drawn sunken
    k3DOut = 1 << 8,      // frame drawn raised
    kNoFrame = 1 << 9,    // text displays: no frame around the text
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
};

// Knob modes of AEffGUIEditor::setKnobMode.
enum CKnobMode : int32_t
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};
