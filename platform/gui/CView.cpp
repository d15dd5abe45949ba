// View and control basics: background, dirty state, value limits, the
// listener report and the edit gesture handed to the editor.
#include "platform/gui/CView.h"

#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/CFrame.h"

#include <cmath>

CView::CView(const CRect& size) : size(size) {}

CView::~CView()
{
    if (background) background->forget();
}

void CView::draw(CDrawContext* context)
{
    if (!background) return;
    if (transparency)
        background->drawTransparent(context, size);
    else
        background->draw(context, size);
    setDirty(false);
}

void CView::mouse(CDrawContext*, CPoint&) {}
bool CView::onMouseMoved(CDrawContext*, CPoint&)
{
    return true;
}
bool CView::onMouseHeld(CDrawContext*, CPoint&)
{
    return true;
}
void CView::onMouseUp(CDrawContext*, CPoint&) {}
void CView::onMouseCancel() {}
bool CView::onWheel(CDrawContext*, const CPoint&, float)
{
    return false;
}
bool CView::onKeyDown(VstKeyCode&)
{
    return false;
}
bool CView::onKeyUp(VstKeyCode&)
{
    return false;
}
bool CView::onDrop(void**, int32_t, int32_t, CPoint&)
{
    return false;
}

bool CView::attached(CFrame* frame)
{
    parentFrame = frame;
    setDirty(true);
    return true;
}

bool CView::removed(CFrame*)
{
    parentFrame = nullptr;
    return true;
}

void CView::setViewSize(const CRect& rect)
{
    if (parentFrame) parentFrame->invalidate(size);
    size = rect;
    setDirty(true);
}

void CView::setBackground(CBitmap* bitmap)
{
    if (bitmap) bitmap->remember();
    if (background) background->forget();
    background = bitmap;
    setDirty(true);
}

CControl::CControl(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    if (background) setBackground(background);
}

CControl::~CControl() = default;

void CControl::setValue(float newValue)
{
    value = newValue;
    bounceValue();
}

void CControl::bounceValue()
{
    if (std::isnan(value) || value < vmin)
        value = vmin;
    else if (value > vmax)
        value = vmax;
}

float CControl::getNormalizedValue() const
{
    float range = vmax - vmin;
    if (!(range > 0.0f)) return 0.0f;
    float n = (value - vmin) / range;
    return n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
}

void CControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    if (!dirty) oldValue = value;
}

bool CControl::isDirty() const
{
    return dirty || oldValue != value;
}

void CControl::update(CDrawContext*)
{
    if (isDirty() && parentFrame) parentFrame->redrawView(this);
}

void CControl::notifyListener(CDrawContext* context)
{
    if (listener) listener->valueChanged(context, this);
}

void CControl::beginEdit()
{
    if (editIndex >= 0 || !parentFrame || !parentFrame->getEditor()) return;
    AEffGUIEditor* editor = parentFrame->getEditor();
    int32_t index = editor->editIndexFor(this);
    if (index < 0) return;
    editIndex = index;
    editor->beginEdit(index);
}

void CControl::endEdit()
{
    if (editIndex < 0) return;
    int32_t index = editIndex;
    editIndex = -1;
    if (parentFrame && parentFrame->getEditor()) parentFrame->getEditor()->endEdit(index);
}

bool CControl::stepByWheel(CDrawContext* context, float distance)
{
    // Twenty notches cross the whole range, five per cent each.
    constexpr float kWheelSteps = 20.0f;
    float old = value;
    setValue(value + distance / kWheelSteps * (vmax - vmin));
    if (value == old) return true;
    beginEdit();
    notifyListener(context);
    endEdit();
    return true;
}

void CControl::onMouseCancel()
{
    endEdit();
}

bool CControl::removed(CFrame* frame)
{
    endEdit();
    return CView::removed(frame);
}
