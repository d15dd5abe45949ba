// The editor's small own controls. CCycleSwitch steps through its images on
// each click; CTextLabel shows a fixed text; CSpinBox edits a whole number
// with two CRepeatButton arrows (one step at the press, then one every
// kRepeatInterval held passes) and a CDigitDisplay (seven-segment glyphs,
// dragged up or down 4 pixels per step). The spin box is never attached to
// the frame itself, only its three parts are; it holds them and releases
// those the frame does not hold.
#pragma once

#include "platform/gui/Controls.h"

#include <cstdint>

class CFrame;

// Held passes between two repeats of a held arrow: 300 ms on the frame's
// 10 ms pass clock.
inline constexpr int32_t kRepeatInterval = 30;

class CCycleSwitch : public CControl
{
public:
    CCycleSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
                 int32_t imageCount, CBitmap* bitmap);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;

    // The image shown for the current value.
    int32_t imageIndex() const;

private:
    CCoord imageHeight;
    int32_t imageCount;
    int32_t pressButtons = 0;
};

class CTextLabel : public CParamDisplay
{
public:
    CTextLabel(const CRect& size, const char* text);

    void draw(CDrawContext* context) override;
    bool onDrop(void** items, int32_t count, int32_t type, CPoint& where) override;

    // Copies the text (at most 255 characters) unless it is null, and marks
    // the label for redrawing either way.
    void setText(const char* newText);
    const char* getText() const { return text; }

private:
    char text[256] = {};
};

class CRepeatButton : public CKickButton
{
public:
    CRepeatButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
                  CBitmap* background, const CPoint& offset = CPoint());

    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    bool onMouseHeld(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;
    void onMouseCancel() override;

    int32_t countdown = 1; // held passes to the next repeat

private:
    bool stillHeld(CDrawContext* context);
    void followCursor(const CPoint& where);
    void finish(CDrawContext* context);

    float startValue = 0.0f;
    bool holding = false;
};

class CDigitDisplay : public CControl
{
public:
    CDigitDisplay(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* strip,
                  int32_t digitCount);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    bool onMouseHeld(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;

    // The glyph each position shows for the current value: 10 plus, 11
    // minus at position 0, digits after it.
    int32_t glyphAt(int32_t position) const;

    int32_t digitCount;
    CCoord digitX[7] = {};
    CCoord digitY[7] = {};
    CCoord glyphWidth = 0;
    CCoord glyphHeight = 0;

private:
    bool pass(CDrawContext* context, const CPoint& where);

    float startValue = 0.0f;
    CCoord pressY = 0;
    bool dragging = false;
};

class CSpinBox : public CControl, public CControlListener
{
public:
    // Makes the arrows from the bitmap resources upId and downId and the
    // digit display from the built-in glyph strip, and attaches the three.
    CSpinBox(CFrame* frame, const CRect& size, CControlListener* listener, int32_t tag,
             int32_t upId, int32_t downId);
    ~CSpinBox() override; // releases the parts the frame does not hold

    void draw(CDrawContext* context) override;
    void setValue(float v) override;
    void setMin(float minimum) override;
    void setMax(float maximum) override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    // Attaches the up arrow, the down arrow and the digits, in that order.
    void attachViews(CFrame* frame);

    CDigitDisplay* digits;
    CRepeatButton* upArrow;
    CRepeatButton* downArrow;
};
