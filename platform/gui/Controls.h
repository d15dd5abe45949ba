// The toolkit's stock controls: knob, on/off button, kick button,
// horizontal switch, vertical and horizontal sliders, text display, option
// menu and text field. Bitmaps handed to a constructor are remembered by
// the control and forgotten in its destructor. Every control takes the
// mouse through the press / motion / held-pass / release model of CView.
#pragma once

#include "platform/gui/CView.h"

#include <string>
#include <vector>

class CBitmap;

// A rotary knob. The background is drawn from `offset`; the handle bitmap
// is drawn transparently with its centre on a 270-degree arc (value 0 at
// the lower left, 0.5 at the top, 1 at the lower right) of radius
// width / 2 - inset around the knob's centre. Without a handle bitmap a
// line in the handle colour runs from the centre to the arc. In the linear
// knob mode a drag of 200 pixels (right or up) covers the full range,
// 2000 with Shift held; in the circular modes the value follows the angle
// of the cursor. Control-click sets the default value.
class CKnob : public CControl
{
public:
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
          CBitmap* handle, const CPoint& offset = CPoint());
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;

    void setInsetValue(CCoord inset) { this->inset = inset; }
    CCoord getInsetValue() const { return inset; }
    void setHandleColor(const CColor& color) { handleColor = color; }
    // Where the handle's centre is for a value (0..1 of the range).
    CPoint handleCentre(float normalized) const;

    // Pixels of linear drag for the full range.
    static constexpr CCoord kLinearRange = 200;

protected:
    float valueFromPoint(const CPoint& where) const;

    CBitmap* handle;
    CPoint offset;
    CCoord inset = 3;
    CColor handleColor = kWhiteCColor;
    CPoint pressPoint;
    float pressValue = 0.0f;
    bool tracking = false;
};

// A two-state button: the background holds the off image above the on
// image, each as high as the control. A left click toggles the value
// between min and max and reports it.
class COnOffButton : public CControl
{
public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;
};

// A momentary button: value 1 while pressed with the cursor on it, 0
// otherwise; reports each change and, at the release, reports 0. The
// background holds the released image above the pressed one, each
// `imageHeight` high.
class CKickButton : public CControl
{
public:
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord imageHeight,
                CBitmap* background, const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;

protected:
    CCoord imageHeight;
    CPoint offset;
    float pressValue = 0.0f;
};

// A switch of `positions` places across its width; image
// round(value * (subImages - 1)) of the strip is shown. Click and drag
// pick the place under the cursor.
class CHorizontalSwitch : public CControl
{
public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subImages,
                      CCoord imageHeight, int32_t positions, CBitmap* background,
                      const CPoint& offset = CPoint());

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;

protected:
    float valueAt(const CPoint& where) const;

    int32_t subImages;
    CCoord imageHeight;
    int32_t positions;
    CPoint offset;
};

// A slider: the handle's top (vertical) or left (horizontal) edge travels
// from minPos to maxPos in frame coordinates, at least one pixel even when
// the bitmaps leave no room. kBottom puts the minimum at the bottom, kTop
// at the top, kLeft at the left, kRight at the right. With free click a
// press anywhere moves the handle's centre to the cursor; without it only
// a press on the handle takes the slider, which then follows the drag.
// Shift drags ten times finer; Control-click sets the default value.
class CSlider : public CControl
{
public:
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos,
            CCoord maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
            int32_t style, bool vertical);
    ~CSlider() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;
    bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;

    void setOffsetHandle(const CPoint& handleOffset) { offsetHandle = handleOffset; }
    void setFreeClick(bool freeClick) { this->freeClick = freeClick; }
    bool getFreeClick() const { return freeClick; }
    // The handle's rectangle for the current value, in frame coordinates.
    CRect handleRect() const;
    // The handle's travel in pixels (at least 1).
    CCoord travel() const { return maxPos - minPos; }

protected:
    float positionToNormalized(CCoord handleEdge) const;

    CBitmap* handle;
    CPoint offset;
    CPoint offsetHandle;
    CCoord minPos;
    CCoord maxPos;
    CCoord handleWidth;
    CCoord handleHeight;
    int32_t style;
    bool vertical;
    bool freeClick = true;
    bool tracking = false;
    CCoord grabDelta = 0; // cursor minus handle edge at the press
    CCoord pressCoord = 0;
    float pressValue = 0.0f;
};

class CVerticalSlider : public CSlider
{
public:
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos,
                    CCoord maxPos, CBitmap* handle, CBitmap* background,
                    const CPoint& offset = CPoint(), int32_t style = kBottom);
};

class CHorizontalSlider : public CSlider
{
public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos,
                      CCoord maxPos, CBitmap* handle, CBitmap* background,
                      const CPoint& offset = CPoint(), int32_t style = kLeft);
};

// Shows a value as text: the background bitmap, or the back colour, then
// the text in the font colour with the alignment, over a one-pixel shadow
// with kShadowText, and a frame in the frame colour unless kNoFrame.
class CParamDisplay : public CControl
{
public:
    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);

    void draw(CDrawContext* context) override;

    void setFont(CFont font);
    CFont getFont() const { return font; }
    void setFontColor(const CColor& color);
    CColor getFontColor() const { return fontColor; }
    void setBackColor(const CColor& color);
    CColor getBackColor() const { return backColor; }
    void setFrameColor(const CColor& color);
    CColor getFrameColor() const { return frameColor; }
    void setShadowColor(const CColor& color);
    CColor getShadowColor() const { return shadowColor; }
    void setHoriAlign(int32_t align);
    int32_t getHoriAlign() const { return horiAlign; }
    void setStyle(int32_t newStyle);
    int32_t getStyle() const { return style; }
    // Turns the value into the shown text (at most 255 characters); the
    // default prints it with two decimals.
    void setStringConvert(void (*convert)(float value, char* text));

protected:
    // Fills the rectangle, draws the text, frames it: the shared look.
    void drawText(CDrawContext* context, const char* text);

    CFont font = kNormalFont;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kBlackCColor;
    int32_t horiAlign = kCenterText;
    int32_t style;
    void (*stringConvert)(float value, char* text) = nullptr;
};

// A menu of text entries showing the chosen one. A left press opens a
// popup of all entries, `itemsPerColumn` to a column (one column when 0);
// choosing one sets the value to its index and reports it; a press outside
// the popup or Escape closes it and reports nothing. Values with no entry
// (out of range, NaN) are ignored: the menu keeps showing what it showed.
// The listener may remove, add or rebuild entries, or release the menu,
// from inside its report.
class COptionMenu : public CParamDisplay
{
public:
    COptionMenu(const CRect& size, CControlListener* listener, int32_t tag,
                CBitmap* background = nullptr, CBitmap* backgroundWhenOpen = nullptr,
                int32_t style = 0);
    ~COptionMenu() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    void setValue(float value) override;

    // Adds `text` (at most 255 characters) at `index`, at the end when
    // index is below 0 or past the end. Returns false for a null text.
    bool addEntry(const char* text, int32_t index = -1);
    bool removeEntry(int32_t index);
    void removeAllEntry();
    int32_t getNbEntries() const { return int32_t(entries.size()); }
    // Copies entry `index` into `text` (256 bytes); false when none.
    bool getEntry(int32_t index, char* text) const;
    const char* entryText(int32_t index) const;
    // The index shown, -1 when the menu is empty.
    int32_t getCurrent() const;
    bool setCurrent(int32_t index);
    void setNbItemsPerColumn(int32_t count) { itemsPerColumn = count < 0 ? 0 : count; }
    int32_t getNbItemsPerColumn() const { return itemsPerColumn; }

    // Called by the frame's popup when an entry was chosen.
    void chooseEntry(CDrawContext* context, int32_t index);

protected:
    std::vector<std::string> entries;
    int32_t itemsPerColumn = 0;
    CBitmap* backgroundWhenOpen;
};

// A one-line text field. A left press starts editing (the frame gives it
// the keyboard focus): printable ASCII is inserted at the caret, at most
// 255 characters, Backspace and Delete remove, Left, Right, Home and End
// move the caret, Return or Enter ends the edit and reports it, Escape
// ends it and restores the text, a press elsewhere ends and reports it.
class CTextEdit : public CParamDisplay
{
public:
    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = "",
              CBitmap* background = nullptr, int32_t style = 0);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    void takeFocus() override;
    void looseFocus() override;
    bool wantsTextInput() const override { return editing; }
    bool removed(CFrame* frame) override;

    // Sets the text (cut to 255 characters); a null text changes nothing.
    void setText(const char* text);
    // Copies the text into `text` (256 bytes).
    void getText(char* text) const;
    const char* text() const { return content.c_str(); }
    bool isEditing() const { return editing; }

    static constexpr size_t kMaxTextLength = 255;

protected:
    void finishEditing(bool keep);

    std::string content;
    std::string contentBeforeEdit;
    size_t caret = 0;
    bool editing = false;
};
