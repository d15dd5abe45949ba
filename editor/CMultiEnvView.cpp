// The MultiEnv curve view.
#include "editor/CMultiEnvView.h"

#include "dsp/MultiEnvPlayer.h"
#include "dsp/SafeMath.h"
#include "platform/gui/CDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int32_t kLastColumn = kMultiEnvPoints - 1;
constexpr int32_t kSegmentSteps = 16;

// Values as the view shows them: a damaged table never draws outside.
float shownPoint(float v)
{
    return clampOrLow(v, 0.0f, 1.0f);
}

uint8_t scaled(uint8_t channel, float factor)
{
    return static_cast<uint8_t>(truncateClamped(channel * factor, 0, 255));
}
} // namespace

CMultiEnvView::CMultiEnvView(const CRect& size, CControlListener* listener, int32_t tag,
                             MultiEnvPlayer* player, const CColor& colour)
    : CControl(size, listener, tag), colour(colour), player(player)
{
}

void CMultiEnvView::draw(CDrawContext* context)
{
    const CCoord left = size.left;
    const CCoord top = size.top;
    const CCoord bottom = size.bottom;
    const CCoord stripLine = bottom - kStripHeight;
    const CCoord graphHeight = bottom - top - kStripHeight;

    context->setFillColor(kBlackCColor);
    context->fillRect(CRect(left - 1, top - 1, left + kMultiEnvPoints, bottom + 1));
    if (player == nullptr)
    {
        setDirty(false);
        return;
    }

    for (int32_t i = 0; i < kMultiEnvPoints; ++i)
    {
        const CCoord x = left + i;
        const float v = player->table != nullptr ? shownPoint(player->table[i]) : 0.0f;
        const float shade = 0.5f * v + 0.5f;
        context->setFrameColor(
            CColor{scaled(colour.red, shade), scaled(colour.green, shade), scaled(colour.blue, shade), 0});
        CCoord y = truncateClamped(static_cast<float>(stripLine) - graphHeight * v, -100000, 100000);
        y = std::max(top, std::min(y, stripLine));
        context->drawLine(CPoint(x, stripLine), CPoint(x, y));
        if (i % kSegmentSteps == 0)
        {
            // Grid line over the empty part, brighter every 64 steps.
            const uint8_t grey = i % 64 == 0 ? 192 : 96;
            context->setFrameColor(CColor{grey, grey, grey, 0});
            context->drawLine(CPoint(x, y), CPoint(x, top));
        }
    }

    context->setFrameColor(kWhiteCColor);
    context->setFillColor(kWhiteCColor);
    context->drawLine(CPoint(left, stripLine), CPoint(size.right, stripLine));
    const int32_t loopStart = std::clamp(player->loopStart, 0, kMultiEnvPoints);
    const int32_t loopEnd = std::clamp(player->loopEnd, 0, kMultiEnvPoints);
    context->fillRect(CRect(left + loopStart - 1, stripLine, left + loopEnd + 1, bottom));
    context->drawLine(CPoint(left, top), CPoint(left, bottom));
    setDirty(false);
}

int32_t CMultiEnvView::columnAt(const CPoint& where, bool shift) const
{
    int32_t n = where.x - size.left;
    if (shift) n = kSegmentSteps * ((n + kSegmentSteps / 2) / kSegmentSteps);
    return std::clamp(n, 0, kLastColumn);
}

float CMultiEnvView::valueAt(const CPoint& where, bool shift) const
{
    const CCoord graphHeight = size.height() - kStripHeight;
    if (graphHeight <= 0) return 0.0f;
    float v = 1.0f - static_cast<float>(where.y - size.top) / static_cast<float>(graphHeight);
    if (shift) v = std::trunc((v + 1.0f / 32.0f) * 16.0f) / 16.0f;
    return clampOrLow(v, 0.0f, 1.0f);
}

void CMultiEnvView::mouse(CDrawContext* context, CPoint& where)
{
    const int32_t buttons = context->getMouseButtons();
    drag = Drag::None;
    if (!(buttons & kLButton)) return;
    const bool shift = (buttons & kShift) != 0;
    if ((buttons & kControl) && player != nullptr)
    {
        drag = Drag::Segment;
        segment = (where.x - size.left) / kSegmentSteps;
    }
    else if (where.y > size.bottom - kStripHeight && player != nullptr)
    {
        drag = Drag::Loop;
        loopAnchor = columnAt(where, shift);
        loopCursor = loopAnchor + 1;
    }
    else
    {
        drag = Drag::Paint;
        anchorStep = columnAt(where, shift);
        anchorValue = valueAt(where, shift);
    }
    pass(context, where);
}

bool CMultiEnvView::onMouseMoved(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

bool CMultiEnvView::onMouseHeld(CDrawContext* context, CPoint& where)
{
    return pass(context, where);
}

void CMultiEnvView::onMouseUp(CDrawContext* /*context*/, CPoint& /*where*/)
{
    finish();
}

bool CMultiEnvView::pass(CDrawContext* context, const CPoint& where)
{
    const int32_t buttons = context->getMouseButtons();
    if (!(buttons & kLButton))
    {
        finish();
        return false;
    }
    const bool shift = (buttons & kShift) != 0;
    switch (drag)
    {
    case Drag::Segment:
    {
        const int32_t to = (where.x - size.left) / kSegmentSteps;
        if (to != segment)
        {
            player->swapSegments(segment, to);
            setDirty(true);
        }
        segment = to;
        break;
    }
    case Drag::Loop:
        loopCursor = columnAt(where, shift);
        player->loopStart = std::min(loopAnchor, loopCursor);
        player->loopEnd = std::max(loopAnchor, loopCursor);
        if (player->loopEnd == 0) player->loopEnd = kLastColumn;
        setDirty(true);
        break;
    case Drag::Paint:
    {
        const int32_t h = columnAt(where, shift);
        const float w = valueAt(where, shift);
        if (player != nullptr && player->table != nullptr)
        {
            const int32_t m = anchorStep;
            const float o = anchorValue;
            const int32_t distance = std::abs(h - m);
            const float step = distance == 0 ? 0.0f : (w - o) / static_cast<float>(distance);
            const int32_t direction = h >= m ? 1 : -1;
            for (int32_t k = m;; k += direction)
            {
                player->table[k] = o + step * static_cast<float>(std::abs(k - m));
                if (k == h) break;
            }
        }
        if (buttons & kAlt)
        {
            anchorStep = h;
            anchorValue = w;
        }
        setDirty(true);
        break;
    }
    case Drag::None:
        break;
    }
    return true;
}

void CMultiEnvView::finish()
{
    if (drag == Drag::Loop && loopCursor == loopAnchor)
    {
        // A click selects the whole table.
        player->loopStart = 0;
        player->loopEnd = kLastColumn;
    }
    drag = Drag::None;
    setDirty(true);
}
