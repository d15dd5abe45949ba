// Views and controls: a view is a rectangle of the frame that draws itself
// and may take the mouse and keys; a control is a view with a value
// between a minimum and a maximum, a tag, and a listener it reports changes
// to.
//
// The mouse model has no loop of its own: a press calls mouse() once; the
// view then stays the frame's pressed view until the last button goes up,
// and gets onMouseMoved() for every pointer motion or change of buttons or
// modifiers, onMouseHeld() for every pass of the frame's pass clock (one
// pass per kPassMilliseconds the button stays down) and onMouseUp() at the
// release. A view that returns false from onMouseMoved or onMouseHeld ends
// its tracking there and gets no onMouseUp. A tracked view that the frame
// removes gets onMouseCancel() instead. The context handed in carries the
// event's buttons, modifiers and position (CDrawContext::getMouseButtons).
#pragma once

#include "platform/gui/CReferenceCounter.h"
#include "platform/gui/GuiTypes.h"
#include "platform/vst2/Vst2Abi.h"

class CBitmap;
class CControl;
class CDrawContext;
class CFrame;

// Pass clock: one held pass per 10 ms (so 30 passes are 300 ms).
constexpr int32_t kPassMilliseconds = 10;

class CView : public CReferenceCounter
{
public:
    explicit CView(const CRect& size);
    ~CView() override; // forgets the background

    // Drawing: the frame calls draw() with the clip set to the area being
    // redrawn; the default draws the background bitmap from its top-left.
    virtual void draw(CDrawContext* context);

    // Mouse (see the model above). `where` is in frame coordinates.
    virtual void mouse(CDrawContext* context, CPoint& where);
    virtual bool onMouseMoved(CDrawContext* context, CPoint& where);
    virtual bool onMouseHeld(CDrawContext* context, CPoint& where);
    virtual void onMouseUp(CDrawContext* context, CPoint& where);
    virtual void onMouseCancel();
    // Wheel over the view, `distance` in notches (up positive).
    virtual bool onWheel(CDrawContext* context, const CPoint& where, float distance);

    // Keys reach the view the frame has as focus view.
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    // Focus is given and taken by the frame (CFrame::setFocusView).
    virtual void takeFocus() {}
    virtual void looseFocus() {}
    // True while the view wants typed text (the backend then takes the
    // keyboard focus for the window).
    virtual bool wantsTextInput() const { return false; }

    // Drops are accepted or not; nothing in this toolkit sends one.
    virtual bool onDrop(void** items, int32_t count, int32_t type, CPoint& where);

    // Dirty views are redrawn by the frame's next doIdleStuff.
    virtual void setDirty(bool dirty = true) { this->dirty = dirty; }
    virtual bool isDirty() const { return dirty; }
    // Marks the view dirty so the next redraw draws it.
    void invalid() { setDirty(true); }

    // Attaching and removing, called by the frame.
    virtual bool attached(CFrame* frame);
    virtual bool removed(CFrame* frame);
    CFrame* getFrame() const { return parentFrame; }
    bool isAttached() const { return parentFrame != nullptr; }

    void getViewSize(CRect& rect) const { rect = size; }
    const CRect& getViewSize() const { return size; }
    virtual void setViewSize(const CRect& rect);
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    void setMouseEnabled(bool enabled) { mouseEnabled = enabled; }
    bool getMouseEnabled() const { return mouseEnabled; }
    // Transparent views let the frame background show where their bitmap
    // holds the transparent colour.
    void setTransparency(bool transparent) { transparency = transparent; }
    bool getTransparency() const { return transparency; }

    // The background is remembered while set.
    virtual void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return background; }

protected:
    CRect size;
    CBitmap* background = nullptr;
    CFrame* parentFrame = nullptr;
    bool dirty = true;
    bool mouseEnabled = true;
    bool transparency = false;
};

class CControlListener
{
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    // The value is kept within min..max; NaN becomes the minimum.
    virtual void setValue(float value);
    virtual float getValue() const { return value; }
    virtual void setMin(float minimum) { vmin = minimum; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float maximum) { vmax = maximum; }
    virtual float getMax() const { return vmax; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Puts value back inside min..max (NaN as min).
    void bounceValue();
    // The value as 0..1 of the range, for drawing.
    float getNormalizedValue() const;

    void setTag(int32_t newTag) { tag = newTag; }
    int32_t getTag() const { return tag; }
    void setListener(CControlListener* newListener) { listener = newListener; }
    CControlListener* getListener() const { return listener; }

    // Dirty while the value differs from the one last drawn.
    void setDirty(bool dirty = true) override;
    bool isDirty() const override;
    // Redraws the control at once when it is dirty.
    virtual void update(CDrawContext* context);

    // Tells the listener, if any, that the value changed.
    void notifyListener(CDrawContext* context);

    // The edit gesture around a drag or a click, for the host's automation:
    // handed to the frame's editor, which maps the control to a parameter
    // index or drops it (AEffGUIEditor::editIndexFor). Pairs always match:
    // endEdit ends the index the last beginEdit began, once, and a second
    // beginEdit without an end is ignored.
    void beginEdit();
    void endEdit();
    bool isEditing() const { return editIndex >= 0; }

    // A wheel turn of distance notches moves the value by a twentieth of
    // the range per notch, as one edit of its own; true: the wheel is used.
    bool stepByWheel(CDrawContext* context, float distance);

    void onMouseCancel() override;        // ends an open edit
    bool removed(CFrame* frame) override; // ends an open edit

protected:
    float value = 0.0f;
    float oldValue = 1.0f; // differs from value: a new control draws once
    float vmin = 0.0f;
    float vmax = 1.0f;
    float defaultValue = 0.5f;
    CControlListener* listener;
    int32_t tag;

private:
    int32_t editIndex = -1; // host index of the open edit, -1 for none
};
