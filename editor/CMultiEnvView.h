// One of the engine's MultiEnv tables as a bar graph, one column per table
// step, with the loop range in a 16-pixel strip below. The mouse paints the
// curve as ramps from the press point (Alt: freehand), picks the loop range
// in the strip (a click selects the whole table), and with Control moves
// 16-step segments. The view writes the live player in place and never
// reports to its listener: no parameter is sent.
#pragma once

#include "platform/gui/CView.h"

#include <cstdint>

struct MultiEnvPlayer;

class CMultiEnvView : public CControl
{
public:
    // The view should be 256 pixels wide; the lowest 16 rows are the strip.
    CMultiEnvView(const CRect& size, CControlListener* listener, int32_t tag,
                  MultiEnvPlayer* player, const CColor& colour);

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    bool onMouseHeld(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;

    static constexpr CCoord kStripHeight = 16;

    CColor colour;
    int32_t anchorStep = 0;
    float anchorValue = 0.0f;
    MultiEnvPlayer* player;

private:
    enum class Drag
    {
        None,
        Segment,
        Loop,
        Paint,
    };

    // The column and value under the cursor, snapped with Shift.
    int32_t columnAt(const CPoint& where, bool shift) const;
    float valueAt(const CPoint& where, bool shift) const;
    // One pass of the drag under way; false once the left button is up.
    bool pass(CDrawContext* context, const CPoint& where);
    void finish();

    Drag drag = Drag::None;
    int32_t segment = 0;     // segment drag: the segment under the cursor
    int32_t loopAnchor = 0;  // loop drag: the press column
    int32_t loopCursor = 0;  // loop drag: the cursor's column
};
