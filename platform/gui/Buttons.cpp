// The on/off button, the kick button and the horizontal switch: controls
// that show one image of a vertical strip.
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"
#include "platform/gui/Controls.h"

#include <cmath>

namespace
{

void drawStripImage(CDrawContext* context, CBitmap* strip, const CRect& size, CPoint from,
                    bool transparent)
{
    if (!strip) return;
    if (transparent)
        strip->drawTransparent(context, size, from);
    else
        strip->draw(context, size, from);
}

} // namespace

COnOffButton::COnOffButton(const CRect& size, CControlListener* listener, int32_t tag,
                           CBitmap* background)
    : CControl(size, listener, tag, background)
{
}

void COnOffButton::draw(CDrawContext* context)
{
    CCoord y = getNormalizedValue() > 0.5f ? size.height() : 0;
    drawStripImage(context, background, size, CPoint(0, y), transparency);
    setDirty(false);
}

void COnOffButton::mouse(CDrawContext* context, CPoint&)
{
    if (!(context->getMouseButtons() & kLButton)) return;
    beginEdit();
    setValue(getNormalizedValue() > 0.5f ? vmin : vmax);
    notifyListener(context);
}

void COnOffButton::onMouseUp(CDrawContext*, CPoint&)
{
    endEdit();
}

CKickButton::CKickButton(const CRect& size, CControlListener* listener, int32_t tag,
                         CCoord imageHeight, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), imageHeight(imageHeight), offset(offset)
{
}

void CKickButton::draw(CDrawContext* context)
{
    CPoint from = offset;
    if (getNormalizedValue() > 0.5f) from.y += imageHeight;
    drawStripImage(context, background, size, from, transparency);
    setDirty(false);
}

void CKickButton::mouse(CDrawContext* context, CPoint&)
{
    if (!(context->getMouseButtons() & kLButton)) return;
    beginEdit();
    pressValue = value;
    setValue(vmax);
    notifyListener(context);
}

bool CKickButton::onMouseMoved(CDrawContext* context, CPoint& where)
{
    float old = value;
    setValue(size.pointInsideInclusive(where) ? vmax : vmin);
    if (value != old) notifyListener(context);
    return true;
}

void CKickButton::onMouseUp(CDrawContext* context, CPoint&)
{
    setValue(vmin);
    notifyListener(context);
    endEdit();
}

CHorizontalSwitch::CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag,
                                     int32_t subImages, CCoord imageHeight, int32_t positions,
                                     CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), subImages(subImages < 1 ? 1 : subImages),
      imageHeight(imageHeight), positions(positions < 1 ? 1 : positions), offset(offset)
{
}

void CHorizontalSwitch::draw(CDrawContext* context)
{
    int32_t image = int32_t(std::lround(getNormalizedValue() * float(subImages - 1)));
    CPoint from = offset;
    from.y += image * imageHeight;
    drawStripImage(context, background, size, from, transparency);
    setDirty(false);
}

float CHorizontalSwitch::valueAt(const CPoint& where) const
{
    if (positions < 2 || size.width() <= 0) return vmin;
    int32_t place = int32_t((int64_t(where.x - size.left) * positions) / size.width());
    place = place < 0 ? 0 : (place >= positions ? positions - 1 : place);
    return vmin + float(place) / float(positions - 1) * (vmax - vmin);
}

void CHorizontalSwitch::mouse(CDrawContext* context, CPoint& where)
{
    if (!(context->getMouseButtons() & kLButton)) return;
    beginEdit();
    onMouseMoved(context, where);
}

bool CHorizontalSwitch::onMouseMoved(CDrawContext* context, CPoint& where)
{
    float old = value;
    setValue(valueAt(where));
    if (value != old) notifyListener(context);
    return true;
}

void CHorizontalSwitch::onMouseUp(CDrawContext*, CPoint&)
{
    endEdit();
}
