// The XY pad and the vector pad.
#include "editor/PadControls.h"

#include "dsp/SafeMath.h"
#include "editor/SkinFiles.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CDrawContext.h"

#include <algorithm>
#include <cmath>

namespace
{
float clampFraction(float f)
{
    if (f >= 1.0f) return 1.0f;
    if (!(f > 0.0f)) return 0.0f;
    return f;
}

bool leftDown(CDrawContext* context)
{
    return (context->getMouseButtons() & kLButton) != 0;
}

// Frame pixel at a fraction of a span, as the pads draw: trunc(start + span f).
CCoord atFraction(CCoord start, CCoord span, float f)
{
    return truncateClamped(static_cast<float>(start) + static_cast<float>(span) * f, -100000,
                           100000);
}

// A path point as drawn: inside 0..1, NaN at the rest point.
float pathCoordinate(float v, float rest)
{
    if (std::isnan(v)) return rest;
    return clampOrLow(v, 0.0f, 1.0f);
}
} // namespace

float padFractionX(const CRect& r, const CPoint& where)
{
    if (r.width() <= 0) return 0.0f;
    return clampFraction(static_cast<float>(where.x - r.left) / static_cast<float>(r.width()));
}

float padFractionY(const CRect& r, const CPoint& where)
{
    if (r.height() <= 0) return 0.0f;
    return clampFraction(static_cast<float>(where.y - r.top) / static_cast<float>(r.height()));
}

// CXYPad ---------------------------------------------------------------------

CXYPad::CXYPad(const CRect& size, CControlListener* listener, int32_t tag, const char* skinFolder)
    : CControl(size, listener, tag)
{
    unipolarBitmap = loadSkinBitmap(skinFolder, "XYPad1.bmp");
    bipolarBitmap = loadSkinBitmap(skinFolder, "XYPad2.bmp");
    polarBitmap = loadSkinBitmap(skinFolder, "XYPad3.bmp");
}

CXYPad::~CXYPad()
{
    bipolarBitmap->forget();
    unipolarBitmap->forget();
    polarBitmap->forget();
}

void CXYPad::draw(CDrawContext* context)
{
    CBitmap* face = nullptr;
    switch (mapping)
    {
    case kXYUnipolar:
        face = unipolarBitmap;
        break;
    case kXYBipolar:
        face = bipolarBitmap;
        break;
    case kXYPolar:
        face = polarBitmap;
        break;
    default:
        break;
    }
    if (face != nullptr) face->draw(context, size);
    setDirty(false);
}

void CXYPad::mouse(CDrawContext* context, CPoint& where)
{
    if (!leftDown(context)) return;
    pass(context, where);
}

bool CXYPad::onMouseMoved(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

bool CXYPad::onMouseHeld(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

void CXYPad::onMouseUp(CDrawContext* context, CPoint& /*where*/)
{
    release(context);
}

bool CXYPad::pass(CDrawContext* context, const CPoint& where)
{
    if (!leftDown(context))
    {
        release(context);
        return false;
    }
    const float u = padFractionX(size, where);
    const float v = padFractionY(size, where);
    switch (mapping)
    {
    case kXYUnipolar:
        x = u;
        y = v;
        break;
    case kXYBipolar:
        x = (u - 0.5f) * 2.0f;
        y = (v - 0.5f) * 2.0f;
        break;
    case kXYPolar:
    {
        const float bu = (u - 0.5f) * 2.0f;
        const float bv = (v - 0.5f) * 2.0f;
        y = std::sqrt(bu * bu + bv * bv);
        // Whole pixels from the centre; atan2(dx, dy) makes straight below 0.5,
        // right 0.25, left 0.75 and straight above 0 or 1.
        const CCoord dx = where.x - (size.left + size.width() / 2);
        const CCoord dy = where.y - (size.top + size.height() / 2);
        const double pi = 3.14159265358979323846;
        const double a = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
        x = static_cast<float>(1.0 - (a + pi) / (2.0 * pi));
        break;
    }
    default:
        break;
    }
    notifyListener(context);
    return true;
}

void CXYPad::release(CDrawContext* context)
{
    x = 0.0f;
    y = 0.0f;
    notifyListener(context);
}

// CVectorPad -----------------------------------------------------------------

CVectorPad::CVectorPad(const CRect& size, CControlListener* listener, int32_t tag,
                       const char* prefix, const float* pathX, const float* pathY,
                       const int32_t* pathLength)
    : CControl(size, listener, tag), pathX(pathX), pathY(pathY), pathLength(pathLength)
{
    tickBitmap = loadSkinBitmap(prefix, "xytick.bmp");
    padBitmap = loadSkinBitmap(prefix, "XYPad2.bmp");
    maskBitmap = loadSkinBitmap(prefix, "XYPadMask.bmp");
    maskBitmap->setTransparentColor(kGreenCColor);
}

CVectorPad::~CVectorPad()
{
    tickBitmap->forget();
    padBitmap->forget();
    maskBitmap->forget();
}

CRect CVectorPad::markRect() const
{
    const CCoord w = tickBitmap->getWidth();
    const CCoord h = tickBitmap->getHeight();
    CCoord left = atFraction(size.left, size.width(), x) - w / 2;
    CCoord top = atFraction(size.top, size.height(), y) - h / 2;
    // Inside the pad: first not past the left and top edges, then not past
    // the right and bottom ones, so a mark larger than the pad keeps to the far edges.
    left = std::min(std::max(left, size.left), size.right - w);
    top = std::min(std::max(top, size.top), size.bottom - h);
    return CRect(left, top, left + w, top + h);
}

void CVectorPad::draw(CDrawContext* context)
{
    const CRect mark = markRect();
    padBitmap->draw(context, size);

    // The path the engine plays: from the rest point through points 0 to
    // length - 2 (the last stored point is never played).
    context->setFrameColor(CColor{197, 66, 66, 0});
    context->moveTo(CPoint(atFraction(size.left, size.width(), kVectorPadRestX),
                           atFraction(size.top, size.height(), kVectorPadRestY)));
    if (pathX != nullptr && pathY != nullptr && pathLength != nullptr)
    {
        const int32_t length = std::max(1, std::min(*pathLength, int32_t(128)));
        for (int32_t i = 0; i <= length - 2; ++i)
        {
            const float px = pathCoordinate(pathX[i], kVectorPadRestX);
            const float py = pathCoordinate(pathY[i], kVectorPadRestY);
            context->lineTo(CPoint(atFraction(size.left, size.width(), px),
                                   atFraction(size.top, size.height(), py)));
        }
    }
    tickBitmap->drawTransparent(context, mark);
    maskBitmap->drawTransparent(context, size);
    setDirty(false);
}

void CVectorPad::mouse(CDrawContext* context, CPoint& where)
{
    if (!leftDown(context)) return;
    pass(context, where);
}

bool CVectorPad::onMouseMoved(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

bool CVectorPad::onMouseHeld(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

void CVectorPad::onMouseUp(CDrawContext* context, CPoint& /*where*/)
{
    release(context);
}

bool CVectorPad::pass(CDrawContext* context, const CPoint& where)
{
    if (!leftDown(context))
    {
        release(context);
        return false;
    }
    x = padFractionX(size, where);
    y = padFractionY(size, where);
    setDirty(true);
    if (context->getMouseButtons() & kControl)
    {
        x = -1.0f;
        y = -1.0f;
    }
    notifyListener(context);
    return true;
}

void CVectorPad::release(CDrawContext* context)
{
    x = kVectorPadRestX;
    y = kVectorPadRestY;
    setDirty(true);
    notifyListener(context);
}
