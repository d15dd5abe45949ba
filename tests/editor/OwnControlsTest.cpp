// The editor's own controls on a frame of the offscreen backend, driven by
// injected mouse events and the fake pass clock, and read back as pixels:
// the pads' mappings and path drawing, the MultiEnv view's painting, loop
// and segment drags and its bars, the cycle switch, the spin box's repeats
// and digit drag, the digit glyphs and the label.
#include "EditorFixture.h"
#include "dsp/MultiEnvPlayer.h"
#include "editor/CMultiEnvView.h"
#include "editor/PadControls.h"
#include "editor/SkinFiles.h"
#include "editor/SmallControls.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/offscreen/OffscreenWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Records every report of the controls it listens to.
struct Recorder : CControlListener
{
    struct Report
    {
        CControl* control;
        float value;
        float x, y;
    };
    std::vector<Report> reports;
    void valueChanged(CDrawContext*, CControl* control) override
    {
        float x = 0, y = 0;
        if (auto* pad = dynamic_cast<CXYPad*>(control))
        {
            x = pad->x;
            y = pad->y;
        }
        if (auto* pad = dynamic_cast<CVectorPad*>(control))
        {
            x = pad->x;
            y = pad->y;
        }
        reports.push_back({control, control->getValue(), x, y});
    }
};

class OwnControls : public ::testing::Test
{
protected:
    AEffGUIEditor editor{nullptr};
    int parent = 0;
    CFrame* frame = nullptr;
    Recorder recorder;
    TempDir skin;

    void SetUp() override
    {
        frame = new CFrame(CRect(0, 0, 800, 600), &parent, &editor);
        ASSERT_TRUE(frame->hasWindow());
    }
    void TearDown() override { delete frame; }

    OffscreenWindow& window() { return *OffscreenWindow::of(frame); }
    template <typename T> T* add(T* control)
    {
        frame->addView(control);
        return control;
    }
    uint32_t pixel(CCoord x, CCoord y)
    {
        frame->doIdleStuff();
        return window().pixelAt(CPoint(x, y));
    }
};

constexpr uint32_t rgbPixel(int r, int g, int b)
{
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
} // namespace

// XY pad ---------------------------------------------------------------------

struct XYCase
{
    const char* name;
    int32_t mapping;
    CPoint at; // offset inside the 256 by 256 pad
    float x, y;
};

class XYPadMaps : public OwnControls, public ::testing::WithParamInterface<XYCase>
{
};

TEST_P(XYPadMaps, TheCursor)
{
    auto* pad = add(new CXYPad(CRect(100, 100, 356, 356), &recorder, 509, "/nonexistent/"));
    pad->mapping = GetParam().mapping;
    window().press(CPoint(100 + 128, 100 + 128));
    window().moveTo(CPoint(100 + GetParam().at.x, 100 + GetParam().at.y));
    ASSERT_FALSE(recorder.reports.empty());
    EXPECT_NEAR(recorder.reports.back().x, GetParam().x, 1e-3f);
    EXPECT_NEAR(recorder.reports.back().y, GetParam().y, 1e-3f);
    window().release();
    EXPECT_EQ(recorder.reports.back().x, 0.0f); // one more report at rest
    EXPECT_EQ(recorder.reports.back().y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Mappings, XYPadMaps,
    ::testing::Values(XYCase{"UnipolarTopLeft", kXYUnipolar, {0, 0}, 0.0f, 0.0f},
                      XYCase{"UnipolarBeyondBottomRight", kXYUnipolar, {300, 400}, 1.0f, 1.0f},
                      XYCase{"BipolarCentre", kXYBipolar, {128, 128}, 0.0f, 0.0f},
                      XYCase{"BipolarTopLeft", kXYBipolar, {0, 0}, -1.0f, -1.0f},
                      XYCase{"PolarRight", kXYPolar, {200, 128}, 0.25f, 0.5625f},
                      XYCase{"PolarBelow", kXYPolar, {128, 200}, 0.5f, 0.5625f},
                      XYCase{"PolarLeft", kXYPolar, {50, 128}, 0.75f, 0.609375f},
                      XYCase{"PolarCorner", kXYPolar, {0, 0}, 0.875f, 1.41421f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnControls, XYPadReportsEveryHeldPassUntilRelease)
{
    auto* pad = add(new CXYPad(CRect(0, 0, 256, 256), &recorder, 509, "/nonexistent/"));
    window().press(CPoint(64, 64));
    window().advancePasses(5);
    EXPECT_EQ(recorder.reports.size(), 6u);
    window().release();
    EXPECT_EQ(recorder.reports.size(), 7u);
    EXPECT_EQ(pad->x, 0.0f);
}

// Vector pad -----------------------------------------------------------------

class VectorPadTest : public OwnControls
{
protected:
    float pathX[128] = {};
    float pathY[128] = {};
    int32_t length = 1;
    CVectorPad* pad = nullptr;

    void SetUp() override
    {
        OwnControls::SetUp();
        // Our own pad face and mark: grey face, blue 8 by 8 mark, an all-green mask.
        std::string folder = skin.path().string() + "/";
        writeFlatBmp(folder + "qXYPad2.bmp", 103, 112, 0x808080);
        writeFlatBmp(folder + "qxytick.bmp", 8, 8, 0x0000c0);
        writeFlatBmp(folder + "qXYPadMask.bmp", 103, 112, 0x00ff00);
        pad = add(new CVectorPad(CRect(359, 61, 462, 173), &recorder, 522, (folder + "q").c_str(),
                                 pathX, pathY, &length));
    }
    int redPixels()
    {
        frame->doIdleStuff();
        int n = 0;
        for (CCoord y = 61; y < 173; ++y)
            for (CCoord x = 359; x < 462; ++x)
                if (window().pixelAt(CPoint(x, y)) == rgbPixel(197, 66, 66)) ++n;
        return n;
    }
};

TEST_F(VectorPadTest, ControlDragAsksForAResetOnEveryMoveThenRests)
{
    window().drag(CPoint(370, 70), CPoint(400, 100), kControl, 10);
    ASSERT_GE(recorder.reports.size(), 3u);
    for (size_t i = 0; i + 1 < recorder.reports.size(); ++i)
    {
        EXPECT_EQ(recorder.reports[i].x, -1.0f);
        EXPECT_EQ(recorder.reports[i].y, -1.0f);
    }
    EXPECT_EQ(recorder.reports.back().x, kVectorPadRestX);
    EXPECT_EQ(recorder.reports.back().y, kVectorPadRestY);
}

TEST_F(VectorPadTest, PathOfOnePointDrawsNoLine)
{
    length = 1;
    EXPECT_EQ(redPixels(), 0);
    for (int i = 0; i < 128; ++i)
    {
        pathX[i] = 0.05f + 0.9f * float(i) / 127.0f;
        pathY[i] = 0.9f;
    }
    length = 128;
    pad->setDirty(true);
    const int drawn = redPixels();
    EXPECT_GT(drawn, 80); // from the rest point, then along the bottom
    // The 128th point is never played, so never drawn.
    pathX[127] = 0.0f;
    pathY[127] = 0.0f;
    pad->setDirty(true);
    EXPECT_EQ(redPixels(), drawn);
}

TEST_F(VectorPadTest, DamagedPathPointsStayInsideThePad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    pathX[0] = nan;
    pathY[0] = 5.0f;
    pathX[1] = -std::numeric_limits<float>::infinity();
    pathY[1] = 1e30f;
    length = 100000; // an absurd length from a damaged program
    pad->setDirty(true);
    frame->doIdleStuff(); // must neither crash nor draw outside
    EXPECT_EQ(window().pixelAt(CPoint(358, 60)), frame->getSurface().pixel(358, 60));
    EXPECT_GT(redPixels(), 0);
}

TEST_F(VectorPadTest, TheMarkNeverLeavesThePad)
{
    const CRect bounds = pad->getViewSize();
    for (float v : {0.0f, 1.0f, -1.0f, 0.5f})
    {
        pad->x = v;
        pad->y = v;
        const CRect m = pad->markRect();
        EXPECT_GE(m.left, bounds.left);
        EXPECT_GE(m.top, bounds.top);
        EXPECT_LE(m.right, bounds.right);
        EXPECT_LE(m.bottom, bounds.bottom);
    }
    pad->x = 0.5f;
    pad->y = 0.5f;
    pad->setDirty(true);
    EXPECT_EQ(pixel(359 + 51, 61 + 56), rgbPixel(0, 0, 0xc0)); // the mark at the centre
}

TEST_F(VectorPadTest, AMarkLargerThanThePadKeepsToItsRightAndBottomEdges)
{
    // Kept inside from the left and top first, then from the right and
    // bottom: a mark larger than the pad ends flush with the far edges.
    const std::string folder = skin.path().string() + "/";
    writeFlatBmp(folder + "bXYPad2.bmp", 103, 112, 0x808080);
    writeFlatBmp(folder + "bxytick.bmp", 120, 130, 0x0000c0);
    writeFlatBmp(folder + "bXYPadMask.bmp", 103, 112, 0x00ff00);
    CVectorPad* big = add(new CVectorPad(CRect(359, 61, 462, 173), &recorder, 522,
                                         (folder + "b").c_str(), pathX, pathY, &length));
    for (float v : {0.0f, 0.5f, 1.0f})
    {
        big->x = v;
        big->y = v;
        const CRect m = big->markRect();
        EXPECT_EQ(m.left, 462 - 120) << v;
        EXPECT_EQ(m.top, 173 - 130) << v;
        EXPECT_EQ(m.right, 462) << v;
        EXPECT_EQ(m.bottom, 173) << v;
    }
}

// MultiEnv view --------------------------------------------------------------

class MultiEnvViewTest : public OwnControls
{
protected:
    float table[256] = {};
    MultiEnvPlayer player;
    CMultiEnvView* view = nullptr;
    const CColor colour{200, 100, 40, 0};

    void SetUp() override
    {
        OwnControls::SetUp();
        player.table = table;
        view = add(new CMultiEnvView(CRect(20, 185, 276, 313), &recorder, 502, &player, colour));
    }
    CPoint at(int column, float value) const
    {
        // Graph rows: top 185 is value 1, 297 (bottom - 16) is value 0.
        return CPoint(20 + column, 185 + int(std::lround((1.0f - value) * 112.0f)));
    }
    CPoint strip(int column) const { return CPoint(20 + column, 305); }
};

TEST_F(MultiEnvViewTest, PaintingWritesARampFromThePressPoint)
{
    window().press(at(10, 0.2f));
    window().moveTo(at(20, 0.7f));
    for (int k = 10; k <= 20; ++k)
        EXPECT_NEAR(table[k], 0.2f + 0.05f * float(k - 10), 0.01f) << k;
    window().moveTo(at(5, 0.5f));
    window().release();
    for (int k = 5; k <= 10; ++k)
        EXPECT_NEAR(table[k], 0.2f + 0.06f * float(10 - k), 0.01f) << k;
    for (int k = 11; k <= 20; ++k)
        EXPECT_NEAR(table[k], 0.2f + 0.05f * float(k - 10), 0.01f) << "kept " << k;
    EXPECT_TRUE(recorder.reports.empty()) << "the view never reports";
}

TEST_F(MultiEnvViewTest, AltDrawsAConnectedPolyline)
{
    window().press(at(10, 0.1f), kLButton, kAlt);
    window().moveTo(at(30, 0.9f));
    window().moveTo(at(50, 0.3f));
    window().release();
    EXPECT_NEAR(table[30], 0.9f, 0.01f);
    EXPECT_NEAR(table[40], 0.6f, 0.01f);
    EXPECT_NEAR(table[50], 0.3f, 0.01f);
    EXPECT_NEAR(table[20], 0.5f, 0.01f);
}

TEST_F(MultiEnvViewTest, ShiftPutsValuesOnSixteenthsAndEndsOnMultiplesOfSixteen)
{
    window().press(at(37, 0.41f), kLButton, kShift);
    window().moveTo(at(70, 0.8f));
    window().release();
    EXPECT_EQ(table[32], 0.4375f); // 37 snaps to 32, 0.41 to 7/16
    EXPECT_EQ(table[64], 0.8125f); // 70 snaps to 64, 0.8 to 13/16
    EXPECT_EQ(table[65], 0.0f);
}

struct LoopCase
{
    const char* name;
    int from, to;
    int32_t modifiers;
    int32_t start, end;
};

class LoopStrip : public MultiEnvViewTest, public ::testing::WithParamInterface<LoopCase>
{
};

TEST_P(LoopStrip, PicksTheLoopRange)
{
    player.loopStart = 3;
    player.loopEnd = 7;
    window().press(strip(GetParam().from), kLButton, GetParam().modifiers);
    window().moveTo(strip(GetParam().to));
    window().release();
    EXPECT_EQ(player.loopStart, GetParam().start);
    EXPECT_EQ(player.loopEnd, GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(Drags, LoopStrip,
                         ::testing::Values(LoopCase{"ClickSelectsAll", 37, 37, 0, 0, 255},
                                           LoopCase{"Forward", 40, 100, 0, 40, 100},
                                           LoopCase{"Backward", 100, 40, 0, 40, 100},
                                           LoopCase{"ShiftSnaps", 37, 90, kShift, 32, 96},
                                           LoopCase{"BeyondTheEnd", 200, 400, 0, 200, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MultiEnvViewTest, ControlDragMovesASegmentStepByStep)
{
    for (int i = 0; i < 256; ++i)
        table[i] = float(i / 16) / 16.0f; // each segment holds its number
    window().press(at(8, 0.5f), kLButton, kControl);
    window().moveTo(at(24, 0.5f));
    window().moveTo(at(40, 0.5f));
    window().release();
    EXPECT_EQ(table[32], 0.0f);         // the first segment ended third
    EXPECT_EQ(table[0], 1.0f / 16.0f);  // the second moved to the front
    EXPECT_EQ(table[16], 2.0f / 16.0f); // the third moved to the second place

    for (int i = 0; i < 256; ++i)
        table[i] = float(i / 16) / 16.0f;
    window().press(at(8, 0.5f), kLButton, kControl);
    window().moveTo(at(40, 0.5f)); // a jump straight from segment 0 to 2
    window().release();
    EXPECT_EQ(table[32], 0.0f);
    EXPECT_EQ(table[0], 2.0f / 16.0f);
    EXPECT_EQ(table[16], 1.0f / 16.0f);
}

TEST_F(MultiEnvViewTest, BarsShowTheValueInShadesOfTheColour)
{
    table[100] = 1.0f;
    table[101] = 0.5f;
    table[102] = std::numeric_limits<float>::quiet_NaN();
    table[103] = 7.0f;
    view->setDirty(true);
    EXPECT_EQ(pixel(120, 186), rgbPixel(200, 100, 40)); // full height, full colour
    EXPECT_EQ(pixel(121, 250), rgbPixel(150, 75, 30));  // 0.75 of the colour
    EXPECT_EQ(pixel(121, 200), 0u);                     // above a half bar: black
    EXPECT_EQ(pixel(122, 200), 0u);                     // a damaged point draws as 0
    EXPECT_EQ(pixel(123, 186), rgbPixel(200, 100, 40)); // and a huge one as 1
    // Grid columns over empty parts: bright every 64 steps, dark every 16.
    EXPECT_EQ(pixel(20 + 64, 200), rgbPixel(192, 192, 192));
    EXPECT_EQ(pixel(20 + 16, 200), rgbPixel(96, 96, 96));
    EXPECT_EQ(pixel(20 + 17, 200), 0u);
    EXPECT_EQ(pixel(60, 297), rgbPixel(255, 255, 255)); // the strip's line
}

TEST_F(MultiEnvViewTest, TheCursorLeavingTheViewIsClamped)
{
    window().press(at(250, 0.5f));
    window().moveTo(CPoint(700, 0));
    window().release();
    EXPECT_EQ(table[255], 1.0f);
    for (float v : table)
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f);
}

// Cycle switch, label --------------------------------------------------------

TEST_F(OwnControls, CycleSwitchTogglesAndControlClickResets)
{
    CBitmap* strip = new CBitmap(CSurface(14, 28, 0x404040));
    auto* sw = add(new CCycleSwitch(CRect(10, 10, 24, 24), &recorder, 32, 14, 2, strip));
    strip->forget();
    const CPoint p(15, 15);
    std::vector<float> seen;
    for (int i = 0; i < 3; ++i)
    {
        window().click(p);
        seen.push_back(sw->getValue());
    }
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(recorder.reports.size(), 3u);
    window().click(p, kLButton, kControl);
    EXPECT_EQ(sw->getValue(), 0.0f);
    EXPECT_EQ(recorder.reports.size(), 4u);
    window().click(p, kLButton, kControl); // already 0: no report
    EXPECT_EQ(recorder.reports.size(), 4u);
}

TEST_F(OwnControls, ThreeImageCycleSwitchStepsByHalves)
{
    CBitmap* strip = new CBitmap(CSurface(14, 42, 0x404040));
    auto* sw = add(new CCycleSwitch(CRect(10, 10, 24, 24), &recorder, 32, 14, 3, strip));
    strip->forget();
    std::vector<int32_t> images;
    for (int i = 0; i < 4; ++i)
    {
        window().click(CPoint(15, 15));
        images.push_back(sw->imageIndex());
    }
    EXPECT_EQ(images, (std::vector<int32_t>{1, 2, 0, 1}));
}

TEST_F(OwnControls, LabelKeepsItsTextForNullAndStillRedraws)
{
    auto* label = add(new CTextLabel(CRect(10, 10, 60, 24), "2.500"));
    frame->doIdleStuff();
    label->setText(nullptr);
    EXPECT_STREQ(label->getText(), "2.500");
    EXPECT_TRUE(label->isDirty());
    std::string longText(400, 'x');
    label->setText(longText.c_str());
    EXPECT_EQ(std::string(label->getText()).size(), 255u);
}

// Spin box -------------------------------------------------------------------

class SpinBoxTest : public OwnControls
{
protected:
    CSpinBox* spin = nullptr;
    void SetUp() override
    {
        OwnControls::SetUp();
        spin = new CSpinBox(frame, CRect(100, 100, 101, 101), &recorder, 87, kSpinUpBitmap,
                            kSpinDownBitmap);
        spin->setMax(64.0f);
        spin->setMin(-64.0f);
    }
    void TearDown() override
    {
        spin->forget();
        OwnControls::TearDown();
    }
    CPoint upArrow() const { return CPoint(100 + 28, 100 + 6); }
    CPoint downArrow() const { return CPoint(100 + 28, 100 + 18); }
};

TEST_F(SpinBoxTest, PartsSitBesideTheGivenCorner)
{
    EXPECT_EQ(spin->upArrow->getViewSize(), CRect(122, 100, 134, 112));
    EXPECT_EQ(spin->downArrow->getViewSize(), CRect(122, 112, 134, 124));
    EXPECT_EQ(spin->digits->getViewSize(), CRect(100, 102, 121, 124));
    EXPECT_FALSE(spin->isAttached());
    EXPECT_TRUE(spin->digits->isAttached());
}

TEST_F(SpinBoxTest, AtTheMaximumTheUpArrowDoesNothing)
{
    spin->setValue(64.0f);
    window().click(upArrow());
    EXPECT_EQ(spin->getValue(), 64.0f);
}

TEST_F(SpinBoxTest, HoldingTheDownArrowStepsAtOnceThenEveryThirtyPasses)
{
    spin->setValue(10.0f);
    window().press(downArrow());
    EXPECT_EQ(spin->getValue(), 9.0f);
    window().advancePasses(29);
    EXPECT_EQ(spin->getValue(), 9.0f);
    window().advancePasses(1);
    EXPECT_EQ(spin->getValue(), 8.0f);
    window().advancePasses(60);
    EXPECT_EQ(spin->getValue(), 6.0f);
    window().release();
    EXPECT_EQ(spin->getValue(), 6.0f);
}

TEST_F(SpinBoxTest, LeavingTheArrowStopsTheRepeatsUntilTheCursorReturns)
{
    spin->setValue(0.0f);
    window().press(upArrow());
    window().moveTo(CPoint(300, 300)); // off before the first repeat
    EXPECT_EQ(spin->getValue(), 1.0f); // the immediate step stays
    window().advancePasses(90);
    EXPECT_EQ(spin->getValue(), 1.0f);
    window().moveTo(upArrow());
    window().advancePasses(30);
    EXPECT_EQ(spin->getValue(), 2.0f);
    window().release();
}

struct DigitDragCase
{
    const char* name;
    float start;
    int up; // pixels of upward drag
    float end;
};

class DigitDrag : public SpinBoxTest, public ::testing::WithParamInterface<DigitDragCase>
{
};

TEST_P(DigitDrag, StepsEveryFourPixelsWithinTheLimits)
{
    spin->setValue(GetParam().start);
    const CPoint from(110, 112);
    window().drag(from, CPoint(from.x, from.y - GetParam().up), 0, 3);
    EXPECT_EQ(spin->getValue(), GetParam().end);
    EXPECT_EQ(recorder.reports.back().value, GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(Drags, DigitDrag,
                         ::testing::Values(DigitDragCase{"UpFortyOne", 10, 41, 20},
                                           DigitDragCase{"UpToTheMaximum", 60, 41, 64},
                                           DigitDragCase{"Down", 0, -20, -5},
                                           DigitDragCase{"DownToTheMinimum", -60, -100, -64}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GlyphCase
{
    const char* name;
    float value;
    int32_t glyphs[3];
};

class DigitGlyphs : public SpinBoxTest, public ::testing::WithParamInterface<GlyphCase>
{
};

TEST_P(DigitGlyphs, ShowSignAndTwoDigits)
{
    spin->setValue(GetParam().value);
    frame->doIdleStuff();
    CBitmap strip(kDigitStripBitmap);
    const CSurface& glyphs = strip.pixels();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(spin->digits->glyphAt(i), GetParam().glyphs[i]) << "position " << i;
        // The pixels drawn at the position are exactly that glyph's.
        int same = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 7; ++x)
                same += window().pixelAt(CPoint(100 + 7 * i + x, 102 + y)) ==
                        glyphs.pixel(x, GetParam().glyphs[i] * 19 + y);
        EXPECT_EQ(same, 7 * 19) << "position " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, DigitGlyphs,
                         ::testing::Values(GlyphCase{"MinusFive", -5, {11, 0, 5}},
                                           GlyphCase{"Five", 5, {10, 0, 5}},
                                           GlyphCase{"TwentyFour", 24, {10, 2, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpinBoxTest, GlyphsDifferFromEachOther)
{
    // The strip really holds twelve different glyphs (else the pixel test
    // above proves nothing).
    CBitmap strip(kDigitStripBitmap);
    ASSERT_EQ(strip.getWidth(), 7);
    ASSERT_EQ(strip.getHeight(), 228);
    for (int a = 0; a < 12; ++a)
        for (int b = a + 1; b < 12; ++b)
        {
            bool differ = false;
            for (int y = 0; y < 19 && !differ; ++y)
                for (int x = 0; x < 7 && !differ; ++x)
                    differ =
                        strip.pixels().pixel(x, a * 19 + y) != strip.pixels().pixel(x, b * 19 + y);
            EXPECT_TRUE(differ) << a << " and " << b;
        }
}
