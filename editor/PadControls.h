// The two pads that turn a drag into a pair of values. CXYPad drives the
// editor-only XY pad sources and maps the cursor unipolar, bipolar or polar;
// CVectorPad drives the oscillator mix position and shows the engine's
// recorded vector path. Both report every pass of a drag (each motion and
// each held pass of the frame's clock) and fall back to their rest value,
// reported once more, at the release.
#pragma once

#include "platform/gui/CView.h"

#include <cstdint>

class CBitmap;

// The vector pad's rest point, the same floats the engine's path reset writes.
inline constexpr float kVectorPadRestX = 0.407767f;
inline constexpr float kVectorPadRestY = 0.491071f;

enum XYPadMapping : int32_t
{
    kXYUnipolar = 0,
    kXYBipolar = 1,
    kXYPolar = 2,
};

class CXYPad : public CControl
{
public:
    CXYPad(const CRect& size, CControlListener* listener, int32_t tag, const char* skinFolder);
    ~CXYPad() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    bool onMouseHeld(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;

    float x = 0.0f;
    float y = 0.0f;
    int32_t mapping = kXYUnipolar;

private:
    // One pass of the drag; false (after the release step) once the left
    // button is up.
    bool pass(CDrawContext* context, const CPoint& where);
    void release(CDrawContext* context);

    CBitmap* bipolarBitmap;
    CBitmap* unipolarBitmap;
    CBitmap* polarBitmap;
};

class CVectorPad : public CControl
{
public:
    // `prefix` goes in front of each bitmap name; the path pointers are the
    // engine's (not owned).
    CVectorPad(const CRect& size, CControlListener* listener, int32_t tag, const char* prefix,
               const float* pathX, const float* pathY, const int32_t* pathLength);
    ~CVectorPad() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;
    bool onMouseMoved(CDrawContext* context, CPoint& where) override;
    bool onMouseHeld(CDrawContext* context, CPoint& where) override;
    void onMouseUp(CDrawContext* context, CPoint& where) override;

    // The mark's rectangle for the current position.
    CRect markRect() const;

    float x = kVectorPadRestX; // -1 with y: a path reset request
    float y = kVectorPadRestY;

private:
    bool pass(CDrawContext* context, const CPoint& where);
    void release(CDrawContext* context);

    CBitmap* tickBitmap;
    CBitmap* padBitmap;
    CBitmap* maskBitmap;
    const float* pathX;
    const float* pathY;
    const int32_t* pathLength;
};

// The cursor across and down a rectangle as 0..1 (1 from the far edge on,
// 0 up to the near one).
float padFractionX(const CRect& r, const CPoint& where);
float padFractionY(const CRect& r, const CPoint& where);
