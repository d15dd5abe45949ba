// Cycle switch, text label, repeat button, digit display and spin box.
#include "editor/SmallControls.h"

#include "dsp/SafeMath.h"
#include "editor/ControlTags.h"
#include "editor/SkinFiles.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int32_t kEveryButtonAndModifier = kButtonMask | kShift | kControl | kAlt | kApple;

int32_t pressed(CDrawContext* context)
{
    return context->getMouseButtons() & kEveryButtonAndModifier;
}

bool exactlyLeft(CDrawContext* context)
{
    return pressed(context) == kLButton;
}

// Glyphs of the digit strip: digits 0..9, then plus and minus.
constexpr int32_t kPlusGlyph = 10;
constexpr int32_t kMinusGlyph = 11;
constexpr int32_t kStripGlyphs = 12;
constexpr int32_t kMaxDigits = 7;
// Pixels of vertical drag per step of the digit display.
constexpr CCoord kDigitDragPixels = 4;
// Where the parts of a spin box sit from its top-left corner.
constexpr CCoord kArrowOffsetX = 22;
constexpr CCoord kDigitsOffsetY = 2;
constexpr int32_t kSpinDigits = 3;
} // namespace

// CCycleSwitch ---------------------------------------------------------------

CCycleSwitch::CCycleSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                           CCoord imageHeight, int32_t imageCount, CBitmap* bitmap)
    : CControl(size, listener, tag, bitmap), imageHeight(imageHeight),
      imageCount(std::max(imageCount, int32_t(2))) // one image could not cycle
{
    setDefaultValue(0.0f);
}

int32_t CCycleSwitch::imageIndex() const
{
    return truncateClamped((imageCount - 1) * value + 0.5f, 0, imageCount - 1);
}

void CCycleSwitch::draw(CDrawContext* context)
{
    if (background != nullptr)
    {
        const CPoint from(0, imageIndex() * imageHeight);
        if (transparency)
            background->drawTransparent(context, size, from);
        else
            background->draw(context, size, from);
    }
    setDirty(false);
}

void CCycleSwitch::mouse(CDrawContext* context, CPoint& /*where*/)
{
    pressButtons = 0;
    if (!mouseEnabled || !(context->getMouseButtons() & kLButton)) return;
    const float before = value;
    if (pressed(context) == (kLButton | kControl))
    {
        value = defaultValue;
        if (value != before)
        {
            beginEdit();
            notifyListener(context);
            endEdit();
        }
        return;
    }
    // The edit opens before the report so the host hears begin, value, end.
    beginEdit();
    value += 1.0f / static_cast<float>(imageCount - 1);
    if (value > 1.0f + 1e-6f) value = 0.0f; // past the last image: back to the first
    if (value > 1.0f) value = 1.0f;
    if (value != before) notifyListener(context);
    pressButtons = pressed(context);
}

bool CCycleSwitch::onMouseMoved(CDrawContext* context, CPoint& /*where*/)
{
    if (pressButtons == 0) return false;
    if (pressed(context) == pressButtons) return true;
    endEdit();
    pressButtons = 0;
    return false;
}

void CCycleSwitch::onMouseUp(CDrawContext* /*context*/, CPoint& /*where*/)
{
    endEdit();
    pressButtons = 0;
}

// CTextLabel -----------------------------------------------------------------

CTextLabel::CTextLabel(const CRect& size, const char* text) : CParamDisplay(size, nullptr, 0)
{
    setText(text);
}

void CTextLabel::setText(const char* newText)
{
    if (newText != nullptr)
    {
        std::strncpy(text, newText, sizeof text - 1);
        text[sizeof text - 1] = '\0';
    }
    setDirty(true);
}

void CTextLabel::draw(CDrawContext* context)
{
    context->setFillColor(backColor);
    context->fillRect(size);
    context->setFrameColor(fontColor);
    context->drawRect(size);
    context->setFont(font);
    context->setFontColor(fontColor);
    context->drawString(text, size, false, kCenterText);
    setDirty(false);
}

bool CTextLabel::onDrop(void** /*items*/, int32_t /*count*/, int32_t /*type*/, CPoint& /*where*/)
{
    return true;
}

// CRepeatButton --------------------------------------------------------------

CRepeatButton::CRepeatButton(const CRect& size, CControlListener* listener, int32_t tag,
                             CCoord imageHeight, CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, imageHeight, background, offset)
{
}

void CRepeatButton::mouse(CDrawContext* context, CPoint& where)
{
    holding = false;
    if (!mouseEnabled || !(context->getMouseButtons() & kLButton)) return;
    startValue = value;
    if (!exactlyLeft(context))
    {
        value = value == 0.0f ? 1.0f : 0.0f;
        notifyListener(context);
        value = 0.0f;
        notifyListener(context);
        setDirty(true);
        return;
    }
    beginEdit();
    holding = true;
    countdown = 1;
    // The press is the first pass: its step comes at once.
    followCursor(where);
    if (--countdown == 0)
    {
        notifyListener(context);
        countdown = kRepeatInterval;
    }
}

bool CRepeatButton::stillHeld(CDrawContext* context)
{
    if (!holding) return false;
    if (exactlyLeft(context)) return true;
    finish(context);
    return false;
}

void CRepeatButton::followCursor(const CPoint& where)
{
    const float shown = size.pointInsideInclusive(where) ? 1.0f - startValue : startValue;
    if (shown != value) setDirty(true);
    value = shown;
}

bool CRepeatButton::onMouseMoved(CDrawContext* context, CPoint& where)
{
    // Motion only moves the cursor on or off the arrow; the repeats keep
    // to the pass clock.
    if (!stillHeld(context)) return false;
    followCursor(where);
    return true;
}

bool CRepeatButton::onMouseHeld(CDrawContext* context, CPoint& where)
{
    if (!stillHeld(context)) return false;
    followCursor(where);
    if (--countdown <= 0)
    {
        // Off the arrow the report carries the resting value: the spin box
        // then takes no step.
        notifyListener(context);
        countdown = kRepeatInterval;
    }
    return true;
}

void CRepeatButton::onMouseUp(CDrawContext* context, CPoint& /*where*/)
{
    if (holding) finish(context);
}

void CRepeatButton::onMouseCancel()
{
    holding = false;
    value = 0.0f;
    CKickButton::onMouseCancel();
}

void CRepeatButton::finish(CDrawContext* context)
{
    holding = false;
    countdown = kRepeatInterval;
    endEdit();
    value = 0.0f;
    setDirty(true);
    notifyListener(context);
}

// CDigitDisplay --------------------------------------------------------------

CDigitDisplay::CDigitDisplay(const CRect& size, CControlListener* listener, int32_t tag,
                             CBitmap* strip, int32_t digitCount)
    : CControl(size, listener, tag, strip), digitCount(std::clamp(digitCount, 2, kMaxDigits))
{
}

int32_t CDigitDisplay::glyphAt(int32_t position) const
{
    const int32_t top = truncateClamped(vmax, -9999999, 9999999);
    const int32_t bottom = truncateClamped(vmin, -9999999, 9999999);
    int32_t n = truncateClamped(value, -9999999, 9999999);
    if (n >= top)
        n = top;
    else if (n < bottom)
        n = bottom;
    if (position == 0) return value >= 0.0f ? kPlusGlyph : kMinusGlyph;
    int32_t place = (top + 1) / 10;
    int32_t digit = 0;
    for (int32_t i = 0; i <= position; ++i)
    {
        digit = place == 0 ? 0 : std::abs(n / place);
        if (place != 0) n %= place;
        place /= 10;
    }
    return std::min(digit, int32_t(9));
}

void CDigitDisplay::draw(CDrawContext* context)
{
    if (background != nullptr)
    {
        for (int32_t i = 0; i < digitCount; ++i)
        {
            const int32_t glyph = std::clamp(glyphAt(i), 0, kStripGlyphs - 1);
            const CRect cell(digitX[i], digitY[i], digitX[i] + glyphWidth, digitY[i] + glyphHeight);
            const CPoint from(0, glyph * glyphHeight);
            if (transparency)
                background->drawTransparent(context, cell, from);
            else
                background->draw(context, cell, from);
        }
    }
    setDirty(false);
}

void CDigitDisplay::mouse(CDrawContext* context, CPoint& where)
{
    dragging = false;
    if (!mouseEnabled || !exactlyLeft(context)) return;
    pressY = where.y;
    startValue = value;
    dragging = true;
    beginEdit();
    pass(context, where);
}

bool CDigitDisplay::pass(CDrawContext* context, const CPoint& where)
{
    if (!dragging) return false;
    if (!exactlyLeft(context))
    {
        endEdit();
        dragging = false;
        return false;
    }
    setValue(startValue + static_cast<float>((pressY - where.y) / kDigitDragPixels));
    notifyListener(context);
    return true;
}

bool CDigitDisplay::onMouseMoved(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

bool CDigitDisplay::onMouseHeld(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

void CDigitDisplay::onMouseUp(CDrawContext* /*context*/, CPoint& /*where*/)
{
    endEdit();
    dragging = false;
}

// CSpinBox -------------------------------------------------------------------

CSpinBox::CSpinBox(CFrame* frame, const CRect& size, CControlListener* listener, int32_t tag,
                   int32_t upId, int32_t downId)
    : CControl(size, listener, tag)
{
    const CCoord x = size.left;
    const CCoord y = size.top;

    CBitmap* up = new CBitmap(upId);
    CBitmap* down = new CBitmap(downId);
    const CCoord upHalf = up->getHeight() / 2;
    const CCoord downHalf = down->getHeight() / 2;
    upArrow = new CRepeatButton(CRect(x + kArrowOffsetX, y, x + kArrowOffsetX + up->getWidth(),
                                      y + upHalf),
                                this, kTagSpinUp, upHalf, up);
    downArrow = new CRepeatButton(CRect(x + kArrowOffsetX, y + downHalf,
                                        x + kArrowOffsetX + down->getWidth(), y + 2 * downHalf),
                                  this, kTagSpinDown, downHalf, down);
    up->forget(); // each arrow holds its own reference
    down->forget();

    CBitmap* strip = new CBitmap(kDigitStripBitmap);
    const CCoord stripWidth = strip->getWidth();
    const CCoord stripHeight = strip->getHeight();
    digits = new CDigitDisplay(CRect(x, y + kDigitsOffsetY, x + kSpinDigits * stripWidth,
                                     y + kDigitsOffsetY + stripHeight / 10),
                               this, kTagSpinDigits, strip, kSpinDigits);
    strip->forget();
    digits->glyphWidth = stripWidth;
    digits->glyphHeight = stripHeight / kStripGlyphs;
    for (int32_t i = 0; i < kMaxDigits; ++i)
    {
        digits->digitX[i] = x + i * digits->glyphWidth;
        digits->digitY[i] = y + kDigitsOffsetY;
    }
    digits->setMax(999.0f); // 10^3 - 1
    digits->setMin(-999.0f);
    digits->setValue(0.0f);
    attachViews(frame);
}

CSpinBox::~CSpinBox()
{
    for (CControl* part : {static_cast<CControl*>(upArrow), static_cast<CControl*>(downArrow),
                           static_cast<CControl*>(digits)})
    {
        if (part->isAttached())
            part->setListener(nullptr); // the frame releases it; it reports nowhere now
        else
            part->forget(); // detached by a page switch: nobody else holds it
    }
}

void CSpinBox::attachViews(CFrame* frame)
{
    if (frame == nullptr) return;
    for (CView* part : {static_cast<CView*>(upArrow), static_cast<CView*>(downArrow),
                        static_cast<CView*>(digits)})
    {
        if (!part->isAttached()) frame->addView(part);
    }
}

void CSpinBox::draw(CDrawContext* /*context*/)
{
}

void CSpinBox::setValue(float v)
{
    digits->setValue(v);
    // The spin box keeps what its digits show: a stored value outside its
    // own limits is shown unchanged.
    value = digits->getValue();
}

void CSpinBox::setMin(float minimum)
{
    vmin = minimum;
}

void CSpinBox::setMax(float maximum)
{
    vmax = maximum;
}

void CSpinBox::valueChanged(CDrawContext* context, CControl* control)
{
    const float shown = digits->getValue();
    switch (control->getTag())
    {
    case kTagSpinUp:
        if (control->getValue() > 0.5f && shown + 1.0f <= vmax) digits->setValue(shown + 1.0f);
        break;
    case kTagSpinDown:
        if (control->getValue() > 0.5f && shown - 1.0f >= vmin) digits->setValue(shown - 1.0f);
        break;
    case kTagSpinDigits:
        if (shown > vmax) digits->setValue(vmax);
        if (digits->getValue() < vmin) digits->setValue(vmin);
        break;
    default:
        break;
    }
    setValue(digits->getValue());
    notifyListener(context);
}
