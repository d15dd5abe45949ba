// Vertical and horizontal sliders: one class, the axis chosen at
// construction.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/Controls.h"

#include <cmath>

namespace
{
constexpr float kFineFactor = 10.0f; // Shift: ten times finer
} // namespace

CSlider::CSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos,
                 CCoord maxPos, CBitmap* handle, CBitmap* background, const CPoint& offset,
                 int32_t style, bool vertical)
    : CControl(size, listener, tag, background), handle(handle), offset(offset), minPos(minPos),
      maxPos(maxPos), handleWidth(handle ? handle->getWidth() : 1),
      handleHeight(handle ? handle->getHeight() : 1), style(style), vertical(vertical)
{
    if (handle) handle->remember();
    // Bitmaps that leave no room (a handle as big as the slider, or the
    // placeholder for both) still give the handle one pixel of travel, so
    // that a value maps to a place and a place back to a value.
    if (this->maxPos < this->minPos + 1) this->maxPos = this->minPos + 1;
}

CSlider::~CSlider()
{
    if (handle) handle->forget();
}

// Minimum at the bottom (kBottom) or right (kRight): the handle edge falls
// as the value rises.
static bool invertedAxis(bool vertical, int32_t style)
{
    return vertical ? !(style & kTop) : (style & kRight) != 0;
}

CRect CSlider::handleRect() const
{
    float n = getNormalizedValue();
    if (invertedAxis(vertical, style)) n = 1.0f - n;
    CCoord edge = minPos + CCoord(std::lround(n * float(travel())));
    if (vertical)
        return CRect(size.left + offsetHandle.x, edge + offsetHandle.y,
                     size.left + offsetHandle.x + handleWidth,
                     edge + offsetHandle.y + handleHeight);
    return CRect(edge + offsetHandle.x, size.top + offsetHandle.y,
                 edge + offsetHandle.x + handleWidth, size.top + offsetHandle.y + handleHeight);
}

float CSlider::positionToNormalized(CCoord handleEdge) const
{
    float n = float(handleEdge - minPos) / float(travel());
    n = n < 0.0f ? 0.0f : (n > 1.0f ? 1.0f : n);
    return invertedAxis(vertical, style) ? 1.0f - n : n;
}

void CSlider::draw(CDrawContext* context)
{
    if (background)
    {
        if (transparency)
            background->drawTransparent(context, size, offset);
        else
            background->draw(context, size, offset);
    }
    if (handle) handle->drawTransparent(context, handleRect());
    setDirty(false);
}

void CSlider::mouse(CDrawContext* context, CPoint& where)
{
    int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton)) return;
    if (buttons & kControl)
    {
        beginEdit();
        float old = value;
        setValue(defaultValue);
        if (value != old) notifyListener(context);
        return; // the edit ends at the release
    }
    CRect knob = handleRect();
    CCoord coord = vertical ? where.y : where.x;
    CCoord edge = vertical ? knob.top : knob.left;
    if (freeClick)
        grabDelta = (vertical ? handleHeight : handleWidth) / 2;
    else if (knob.pointInside(where))
        grabDelta = coord - edge;
    else
        return;
    beginEdit();
    tracking = true;
    pressCoord = coord;
    pressValue = value;
    if (freeClick) onMouseMoved(context, where);
}

bool CSlider::onMouseMoved(CDrawContext* context, CPoint& where)
{
    if (!tracking) return true;
    CCoord coord = vertical ? where.y : where.x;
    float old = value;
    if (context->getMouseButtons() & kShift)
    {
        float step = float(coord - pressCoord) / (float(travel()) * kFineFactor);
        if (invertedAxis(vertical, style)) step = -step;
        setValue(pressValue + step * (vmax - vmin));
        // Keep the handle under the same spot of the cursor after Shift.
        CRect knob = handleRect();
        grabDelta = coord - (vertical ? knob.top : knob.left);
    }
    else
    {
        setValue(vmin + positionToNormalized(coord - grabDelta) * (vmax - vmin));
    }
    pressCoord = coord;
    pressValue = value;
    if (value != old) notifyListener(context);
    return true;
}

void CSlider::onMouseUp(CDrawContext*, CPoint&)
{
    tracking = false;
    endEdit();
}

bool CSlider::onWheel(CDrawContext* context, const CPoint&, float distance)
{
    return stepByWheel(context, distance);
}

CVerticalSlider::CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag,
                                 CCoord minPos, CCoord maxPos, CBitmap* handle, CBitmap* background,
                                 const CPoint& offset, int32_t style)
    : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style, true)
{
}

CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag,
                                     CCoord minPos, CCoord maxPos, CBitmap* handle,
                                     CBitmap* background, const CPoint& offset, int32_t style)
    : CSlider(size, listener, tag, minPos, maxPos, handle, background, offset, style, false)
{
}
