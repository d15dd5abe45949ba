// The stock controls on an offscreen frame, driven by injected mouse
// events: what they draw (strip images, knob handle, slider handle) and
// what they report.
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00;

using Reports = std::vector<std::pair<int32_t, float>>;

TEST(OnOffButton, ShowsTheLowerImageWhenOnAndTogglesOnClick)
{
    COnOffButton* button = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            CBitmap* strip = stripBitmap(10, 10, {kRed, kBlue});
            button = new COnOffButton(CRect(20, 20, 30, 30), nullptr, 3, strip);
            strip->forget();
            f->addView(button);
        });
    button->setListener(&ed.editor());
    EXPECT_EQ(colourName(ed.window().pixelAt({25, 25})), colourName(kRed));
    ed.window().click({25, 25});
    EXPECT_EQ(colourName(ed.window().pixelAt({25, 25})), colourName(kBlue));
    ed.window().click({25, 25});
    EXPECT_EQ(colourName(ed.window().pixelAt({25, 25})), colourName(kRed));
    EXPECT_EQ(ed.editor().reports, (Reports{{3, 1.0f}, {3, 0.0f}}));
}

TEST(KickButton, ReportsOneWhilePressedOnItAndZeroAtRelease)
{
    CKickButton* kick = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            CBitmap* strip = stripBitmap(10, 8, {kRed, kBlue});
            kick = new CKickButton(CRect(50, 50, 60, 58), nullptr, 504, 8, strip);
            strip->forget();
            f->addView(kick);
        });
    kick->setListener(&ed.editor());
    auto& w = ed.window();
    w.press({55, 54});
    EXPECT_EQ(colourName(w.pixelAt({55, 54})), colourName(kBlue));
    w.moveTo({80, 80}); // off the button
    EXPECT_EQ(colourName(w.pixelAt({55, 54})), colourName(kRed));
    w.moveTo({56, 55});
    w.release();
    EXPECT_EQ(colourName(w.pixelAt({55, 54})), colourName(kRed));
    EXPECT_EQ(ed.editor().reports, (Reports{{504, 1.0f}, {504, 0.0f}, {504, 1.0f}, {504, 0.0f}}));
}

TEST(HorizontalSwitch, PicksThePlaceUnderTheCursorAndItsImage)
{
    CHorizontalSwitch* sw = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            CBitmap* strip = stripBitmap(30, 6, {kRed, kGreen, kBlue});
            sw = new CHorizontalSwitch(CRect(100, 100, 130, 106), nullptr, 5, 3, 6, 3, strip);
            strip->forget();
            f->addView(sw);
        });
    sw->setListener(&ed.editor());
    struct
    {
        CCoord x;
        float value;
        uint32_t colour;
    } cases[] = {{125, 1.0f, kBlue}, {115, 0.5f, kGreen}, {101, 0.0f, kRed}};
    for (auto c : cases)
    {
        ed.window().click({c.x, 103});
        EXPECT_FLOAT_EQ(sw->getValue(), c.value) << c.x;
        EXPECT_EQ(colourName(ed.window().pixelAt({110, 103})), colourName(c.colour)) << c.x;
    }
    // Dragging across walks the places.
    ed.editor().reports.clear();
    ed.window().drag({101, 103}, {129, 103}, 0, 2);
    EXPECT_EQ(ed.editor().reports, (Reports{{5, 0.5f}, {5, 1.0f}}));
}

// A knob of 40 by 40 at (100, 100) with a 3 by 3 red handle and inset 5:
// centre (120, 120), radius 15.
struct KnobFixture
{
    CKnob* knob = nullptr;
    OpenEditor ed{[this](CFrame* f)
                  {
                      CBitmap* handle = stripBitmap(3, 3, {kRed});
                      knob = new CKnob(CRect(100, 100, 140, 140), nullptr, 2, nullptr, handle);
                      handle->forget();
                      knob->setInsetValue(5);
                      f->addView(knob);
                  }};
    KnobFixture() { knob->setListener(&ed.editor()); }
};

TEST(Knob, HandleSitsOnTheArcAtLowerLeftTopAndLowerRight)
{
    KnobFixture k;
    struct
    {
        float value;
        CPoint centre;
    } cases[] = {{0.0f, {109, 131}}, {0.5f, {120, 105}}, {1.0f, {131, 131}}};
    for (auto c : cases)
    {
        k.knob->setValue(c.value);
        k.ed.editor().doIdleStuff();
        EXPECT_EQ(k.knob->handleCentre(c.value), c.centre) << c.value;
        EXPECT_EQ(colourName(k.ed.window().pixelAt(c.centre)), colourName(kRed)) << c.value;
        // The 3 by 3 handle and nothing beside it.
        EXPECT_EQ(colourName(k.ed.window().pixelAt({c.centre.x + 2, c.centre.y})), colourName(0))
            << c.value;
    }
}

TEST(Knob, LinearDragOf200PixelsCoversTheRange)
{
    struct
    {
        const char* name;
        CPoint to;
        int32_t modifiers;
        float expected;
    } cases[] = {{"100 up", {120, 20}, 0, 0.5f},
                 {"50 right 50 up", {170, 70}, 0, 0.5f},
                 {"300 up stops at max", {120, -180}, 0, 1.0f},
                 {"down stays at min", {120, 180}, 0, 0.0f},
                 {"Shift is ten times finer", {120, 20}, kShift, 0.05f}};
    for (auto c : cases)
    {
        KnobFixture k;
        k.knob->setValue(0.0f);
        k.ed.window().drag({120, 120}, c.to, c.modifiers, 5);
        EXPECT_NEAR(k.knob->getValue(), c.expected, 1e-4) << c.name;
    }
}

TEST(Knob, CircularModeFollowsTheAngleOfTheCursor)
{
    struct
    {
        CPoint at;
        float expected;
    } cases[] = {{{120, 100}, 0.5f},        // straight above the centre
                 {{100, 120}, 1.0f / 6.0f}, // left: 45 of 270 degrees along
                 {{139, 120}, 5.0f / 6.0f},
                 {{119, 139}, 0.0f},  // in the open quarter, nearer the start
                 {{121, 139}, 1.0f}}; // nearer the end
    for (auto c : cases)
    {
        KnobFixture k;
        k.ed.editor().setKnobMode(kCircularMode);
        k.ed.window().click(c.at);
        EXPECT_NEAR(k.knob->getValue(), c.expected, 1e-3) << c.at.x << "," << c.at.y;
        k.ed.editor().setKnobMode(kLinearMode);
    }
}

TEST(Knob, ControlClickSetsTheDefault)
{
    KnobFixture k;
    k.knob->setDefaultValue(0.25f);
    k.knob->setValue(0.9f);
    k.ed.window().click({120, 120}, kLButton, kControl);
    EXPECT_FLOAT_EQ(k.knob->getValue(), 0.25f);
    EXPECT_EQ(k.ed.editor().reports, (Reports{{2, 0.25f}}));
}

TEST(ControlValue, IsKeptWithinItsRangeAndNaNIsTheMinimum)
{
    struct
    {
        float in, out;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), -1.0f},
                 {5.0f, 2.0f},
                 {-7.0f, -1.0f},
                 {std::numeric_limits<float>::infinity(), 2.0f},
                 {0.5f, 0.5f}};
    for (auto c : cases)
    {
        CKnob knob(CRect(0, 0, 10, 10), nullptr, 0, nullptr, nullptr);
        knob.setMin(-1.0f);
        knob.setMax(2.0f);
        knob.setValue(c.in);
        EXPECT_EQ(knob.getValue(), c.out) << c.in;
    }
}

// A slider whose bitmaps are missing: the placeholder (32 by 32) for both,
// so the handle fits the slider exactly and the range given leaves no room.
TEST(Slider, PlaceholderBitmapsStillGiveOnePixelOfTravel)
{
    CSlider* vertical = nullptr;
    CSlider* horizontal = nullptr;
    OpenEditor ed(
        [&](CFrame* f)
        {
            CBitmap* handle = new CBitmap("/nonexistent/scrollhandle.bmp");
            CBitmap* back = new CBitmap("/nonexistent/slider2.bmp");
            ASSERT_EQ(back->getHeight(), 32);
            // As the pages give it: top .. top + H(back) - H(handle).
            vertical =
                new CVerticalSlider(CRect(260, 56, 292, 88), nullptr, 55, 56, 56, handle, back);
            horizontal = new CHorizontalSlider(CRect(26, 72, 58, 104), nullptr, 77, 26, 25, handle,
                                               back, CPoint(), kLeft);
            handle->forget();
            back->forget();
            f->addView(vertical);
            f->addView(horizontal);
        });
    EXPECT_EQ(vertical->travel(), 1);
    EXPECT_EQ(horizontal->travel(), 1);
    vertical->setValue(0.0f);
    EXPECT_EQ(vertical->handleRect().top, 57); // kBottom: the minimum below
    vertical->setValue(1.0f);
    EXPECT_EQ(vertical->handleRect().top, 56);
    horizontal->setValue(0.0f);
    EXPECT_EQ(horizontal->handleRect().left, 26);
    horizontal->setValue(1.0f);
    EXPECT_EQ(horizontal->handleRect().left, 27);
    // A press still sets a value from the place, and the value stays in range.
    vertical->setListener(&ed.editor());
    ed.window().click({270, 87});
    EXPECT_GE(vertical->getValue(), 0.0f);
    EXPECT_LE(vertical->getValue(), 1.0f);
    EXPECT_FALSE(std::isnan(vertical->getValue()));
}

struct SliderFixture
{
    CSlider* slider = nullptr;
    // A 20 by 100 track at (50, 100) with a 20 by 10 handle travelling over
    // the whole track: handle top from 100 to 190.
    explicit SliderFixture(bool freeClick)
        : ed(
              [this, freeClick](CFrame* f)
              {
                  CBitmap* back = stripBitmap(20, 100, {kBlue});
                  CBitmap* handle = stripBitmap(20, 10, {kYellow});
                  slider = new CVerticalSlider(CRect(50, 100, 70, 200), nullptr, 4, 100, 190,
                                               handle, back);
                  slider->setFreeClick(freeClick);
                  back->forget();
                  handle->forget();
                  f->addView(slider);
              })
    {
        slider->setListener(&ed.editor());
    }
    OpenEditor ed;
};

TEST(Slider, HandleFollowsTheValueFromTheBottom)
{
    SliderFixture s(true);
    struct
    {
        float value;
        CCoord top;
    } cases[] = {{0.0f, 190}, {0.5f, 145}, {1.0f, 100}};
    for (auto c : cases)
    {
        s.slider->setValue(c.value);
        s.ed.editor().doIdleStuff();
        EXPECT_EQ(s.slider->handleRect().top, c.top);
        EXPECT_EQ(colourName(s.ed.window().pixelAt({60, c.top + 5})), colourName(kYellow));
        EXPECT_EQ(colourName(s.ed.window().pixelAt({60, c.top == 190 ? 185 : c.top + 15})),
                  colourName(kBlue));
    }
}

TEST(Slider, FreeClickJumpsTheHandleCentreToTheCursor)
{
    SliderFixture s(true);
    s.slider->setValue(0.0f);
    s.ed.window().click({60, 150}); // centre at 150: top 145, the middle
    EXPECT_NEAR(s.slider->getValue(), 0.5f, 1e-6);
    s.ed.window().drag({60, 150}, {60, 60}); // past the top
    EXPECT_FLOAT_EQ(s.slider->getValue(), 1.0f);
}

TEST(Slider, WithoutFreeClickOnlyTheHandleTakesTheSliderAndDragsRelatively)
{
    SliderFixture s(false);
    s.slider->setValue(0.0f); // handle 190..200
    s.ed.window().click({60, 120});
    EXPECT_FLOAT_EQ(s.slider->getValue(), 0.0f);
    EXPECT_TRUE(s.ed.editor().reports.empty());
    // Grab the handle at its bottom row and move 45 up: handle top 145.
    s.ed.window().drag({60, 199}, {60, 154}, 0, 3);
    EXPECT_NEAR(s.slider->getValue(), 0.5f, 1e-6);
}

} // namespace
