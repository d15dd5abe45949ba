// The rotary knob: drawing on its arc and the three knob modes.
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/Controls.h"

#include <cmath>
#include <numbers>

namespace
{
// The arc runs from 225 degrees (lower left) clockwise over the top to -45
// degrees (lower right): 270 degrees, leaving the bottom quarter open.
constexpr double kStartAngle = 1.25 * std::numbers::pi;
constexpr double kArc = 1.5 * std::numbers::pi;
// Shift divides drag speed by this for fine adjustment.
constexpr float kFineFactor = 10.0f;
} // namespace

CKnob::CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
             CBitmap* handle, const CPoint& offset)
    : CControl(size, listener, tag, background), handle(handle), offset(offset)
{
    if (handle) handle->remember();
}

CKnob::~CKnob()
{
    if (handle) handle->forget();
}

CPoint CKnob::handleCentre(float normalized) const
{
    double angle = kStartAngle - double(normalized) * kArc;
    double radius = size.width() / 2.0 - inset;
    double cx = size.left + size.width() / 2.0;
    double cy = size.top + size.height() / 2.0;
    return CPoint(CCoord(std::lround(cx + radius * std::cos(angle))),
                  CCoord(std::lround(cy - radius * std::sin(angle))));
}

void CKnob::draw(CDrawContext* context)
{
    if (background)
    {
        if (transparency)
            background->drawTransparent(context, size, offset);
        else
            background->draw(context, size, offset);
    }
    CPoint centre = handleCentre(getNormalizedValue());
    if (handle)
    {
        CCoord w = handle->getWidth(), h = handle->getHeight();
        CRect dest(centre.x - w / 2, centre.y - h / 2, centre.x - w / 2 + w, centre.y - h / 2 + h);
        handle->drawTransparent(context, dest);
    }
    else
    {
        context->setFrameColor(handleColor);
        context->drawLine(CPoint(size.left + size.width() / 2, size.top + size.height() / 2),
                          centre);
    }
    setDirty(false);
}

float CKnob::valueFromPoint(const CPoint& where) const
{
    double dx = where.x - (size.left + size.width() / 2.0);
    double dy = (size.top + size.height() / 2.0) - where.y;
    double angle = std::atan2(dy, dx); // -pi .. pi, 0 to the right
    // Distance travelled clockwise from the start of the arc.
    double along = kStartAngle - angle;
    while (along < 0)
        along += 2 * std::numbers::pi;
    while (along >= 2 * std::numbers::pi)
        along -= 2 * std::numbers::pi;
    double n;
    if (along <= kArc)
        n = along / kArc;
    else // in the open quarter: the nearer end
        n = along - kArc < (2 * std::numbers::pi - kArc) / 2 ? 1.0 : 0.0;
    return vmin + float(n) * (vmax - vmin);
}

void CKnob::mouse(CDrawContext* context, CPoint& where)
{
    int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) return;
    beginEdit();
    if (buttons & kControl)
    {
        float old = value;
        setValue(defaultValue);
        if (value != old) notifyListener(context);
        return; // the edit ends at the release
    }
    tracking = true;
    pressPoint = where;
    pressValue = value;
    if (AEffGUIEditor::getKnobMode() != kLinearMode)
    {
        float old = value;
        setValue(valueFromPoint(where));
        if (value != old) notifyListener(context);
    }
}

bool CKnob::onMouseMoved(CDrawContext* context, CPoint& where)
{
    if (!tracking) return true;
    float old = value;
    if (AEffGUIEditor::getKnobMode() == kLinearMode)
    {
        float range = float(kLinearRange);
        if (context->getMouseButtons() & kShift) range *= kFineFactor;
        float delta = float((where.x - pressPoint.x) + (pressPoint.y - where.y));
        setValue(pressValue + delta / range * (vmax - vmin));
        // Each motion moves on from the last one, so that pressing or
        // letting go of Shift mid-drag changes only the speed.
        pressPoint = where;
        pressValue = value;
    }
    else
    {
        setValue(valueFromPoint(where));
    }
    if (value != old) notifyListener(context);
    return true;
}

void CKnob::onMouseUp(CDrawContext*, CPoint&)
{
    tracking = false;
    endEdit();
}

bool CKnob::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    return stepByWheel(context, distance);
}
