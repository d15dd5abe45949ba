// The page tables against the rules the page builders rely on: tags that
// name real parameters, one control per tag, sizes that follow the skin's
// bitmaps, and slider handle ranges measured from the bitmaps as loaded.
#include "editor/PageLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

namespace
{
using layout::BitmapSizes;
using layout::ControlClass;
using layout::ControlRow;
using layout::SkinBitmap;

BitmapSizes uniformSizes(int w, int h)
{
    BitmapSizes sizes{};
    for (auto& s : sizes)
        s = {w, h};
    return sizes;
}

void setSize(BitmapSizes& sizes, SkinBitmap b, int w, int h)
{
    sizes[static_cast<int>(b)] = {w, h};
}

struct PageCase
{
    const char* name;
    std::span<const ControlRow> rows;
};

const PageCase kPages[] = {{"MainPage", layout::kMainPageRows}, {"ModPage", layout::kModPageRows}};

class PageTable : public testing::TestWithParam<PageCase>
{
};

TEST_P(PageTable, ParameterTagsNameParametersThatExist)
{
    for (const ControlRow& row : GetParam().rows)
    {
        if (row.tag < 0 || row.tag >= 500) continue;
        ASSERT_LT(row.tag, kNumParameters);
        EXPECT_NE(std::string(kParameterTable[row.tag].identifier).rfind("Unused", 0), 0u)
            << "row with tag " << row.tag << " edits a parameter slot without effect";
    }
}

// One control per tag, except the wave parameters (a menu and a spin box
// each) and the two MultiEnv views, which share their tag.
TEST_P(PageTable, EachTagHasOneControlBesidesTheSharedOnes)
{
    std::map<int, int> uses;
    for (const ControlRow& row : GetParam().rows)
        if (row.tag != layout::kTagNone) ++uses[row.tag];
    for (auto [tag, n] : uses)
    {
        const bool shared =
            tag == OSC1Wave || tag == OSC2Wave || tag == OSC3Wave || tag == layout::kTagEnvView;
        EXPECT_EQ(n, shared ? 2 : 1) << "tag " << tag;
    }
}

TEST_P(PageTable, MenusHaveEntriesAndSpinBoxesARange)
{
    for (const ControlRow& row : GetParam().rows)
    {
        if (row.cls == ControlClass::OptionMenu)
        {
            EXPECT_NE(row.menu, layout::MenuSource::None) << "menu with tag " << row.tag;
            if (row.menu == layout::MenuSource::Fixed)
            {
                ASSERT_NE(row.entries, nullptr);
                EXPECT_GT(row.entryCount, 0);
                for (int i = 0; i < row.entryCount; ++i)
                    EXPECT_NE(row.entries[i], nullptr);
            }
        }
        if (row.cls == ControlClass::SpinBox)
        {
            EXPECT_LT(row.spinMin, row.spinMax);
        }
    }
}

// A skin with every bitmap missing shows the 32 by 32 placeholder; the
// controls then take the sizes derived from it: strips half its height.
TEST_P(PageTable, PlaceholderSizesGiveFullOrHalfSquares)
{
    const BitmapSizes placeholder = uniformSizes(32, 32);
    for (const ControlRow& row : GetParam().rows)
    {
        const layout::Rect r = layout::controlRect(row, placeholder);
        switch (row.cls)
        {
        case ControlClass::Knob:
        case ControlClass::VerticalSlider:
            EXPECT_EQ(r.width(), 32);
            EXPECT_EQ(r.height(), 32);
            break;
        case ControlClass::OnOffButton:
        case ControlClass::CycleSwitch:
        case ControlClass::HorizontalSwitch:
        case ControlClass::KickButton:
            EXPECT_EQ(r.width(), 32) << "tag " << row.tag;
            EXPECT_EQ(r.height(), 16) << "tag " << row.tag;
            break;
        case ControlClass::SpinBox:
            EXPECT_EQ(r.width(), 1);
            EXPECT_EQ(r.height(), 1);
            break;
        default:
            EXPECT_FALSE(r.empty()) << "tag " << row.tag;
        }
        EXPECT_EQ(r.left, row.left);
        EXPECT_EQ(r.top, row.top);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PageTable, testing::ValuesIn(kPages),
                         [](const auto& info) { return std::string(info.param.name); });

const ControlRow& rowWithTag(std::span<const ControlRow> rows, int tag)
{
    for (const ControlRow& row : rows)
        if (row.tag == tag) return row;
    ADD_FAILURE() << "no row with tag " << tag;
    return rows.front();
}

// On the main page every knob is the size of "knob.bmp", also those that
// show "knob50.bmp"; on the modulation page the EQ knobs take knob50's size.
TEST(PageLayout, KnobSizesFollowTheirSizingBitmap)
{
    BitmapSizes sizes = uniformSizes(32, 32);
    setSize(sizes, SkinBitmap::Knob, 30, 30);
    setSize(sizes, SkinBitmap::Knob50, 34, 28);
    for (int tag : {EnvMod, Cutoff2, FilterMix, Pan, Cutoff})
    {
        const layout::Rect r = layout::controlRect(rowWithTag(layout::kMainPageRows, tag), sizes);
        EXPECT_EQ(r.width(), 30) << "main page tag " << tag;
        EXPECT_EQ(r.height(), 30) << "main page tag " << tag;
    }
    for (auto [tag, w, h] : {std::tuple{EQLow, 34, 28},
                             {EQMid, 34, 28},
                             {EQHigh, 34, 28},
                             {ChorusAmount, 30, 30},
                             {ReverbWet, 30, 30}})
    {
        const layout::Rect r = layout::controlRect(rowWithTag(layout::kModPageRows, tag), sizes);
        EXPECT_EQ(r.width(), w) << "mod page tag " << tag;
        EXPECT_EQ(r.height(), h) << "mod page tag " << tag;
    }
}

struct HandleCase
{
    const char* name;
    bool mainPage;
    int tag;
    int from, to;
};

// Track 20 by 100 (slider2), 80 by 12 (slider1), 158 by 12 (modslider);
// handles 18 by 12 (scrollhandle) and 10 by 12 (modhandle).
const HandleCase kHandleCases[] = {
    {"MasterVolumeStops28Short", true, MasterVol, 348, 320 + 100},
    {"Env1SliderStopsAtHandle", false, Env1Attack, 56, 56 + 100 - 12},
    {"AmountSliderStopsOnePixelEarlier", false, Mod3Amt, 26, 25 + 158 - 10},
    {"LengthSliderStopsAtHandle", false, MultiEnv2Length, 290, 290 + 80 - 10},
};

class HandleRangeTest : public testing::TestWithParam<HandleCase>
{
};

TEST_P(HandleRangeTest, FollowsTrackAndHandleSizes)
{
    BitmapSizes sizes = uniformSizes(32, 32);
    setSize(sizes, SkinBitmap::Slider2, 20, 100);
    setSize(sizes, SkinBitmap::Slider1, 80, 12);
    setSize(sizes, SkinBitmap::ModSlider, 158, 12);
    setSize(sizes, SkinBitmap::ScrollHandle, 18, 12);
    setSize(sizes, SkinBitmap::ModHandle, 10, 12);
    const HandleCase& c = GetParam();
    const ControlRow& row =
        rowWithTag(c.mainPage ? std::span<const ControlRow>(layout::kMainPageRows)
                              : std::span<const ControlRow>(layout::kModPageRows),
                   c.tag);
    const layout::HandleSpan span = layout::handleSpan(row, sizes);
    EXPECT_EQ(span.from, c.from);
    EXPECT_EQ(span.to, c.to);
}

INSTANTIATE_TEST_SUITE_P(Sliders, HandleRangeTest, testing::ValuesIn(kHandleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The four matrix rows keep the tags of bank 0 and tell the builder which
// row pointer each control fills.
TEST(PageLayout, MatrixRowsCarryBankZeroTagsAndTheirRowIndex)
{
    for (int k = 0; k < 4; ++k)
    {
        const ControlRow& source = rowWithTag(layout::kModPageRows, Mod1Src + k);
        const ControlRow& dest = rowWithTag(layout::kModPageRows, Mod1Dest + k);
        const ControlRow& amount = rowWithTag(layout::kModPageRows, Mod1Amt + k);
        EXPECT_EQ(source.pointer, layout::NamedPointer::ModRowSource);
        EXPECT_EQ(dest.pointer, layout::NamedPointer::ModRowDest);
        EXPECT_EQ(amount.pointer, layout::NamedPointer::ModRowAmount);
        for (const ControlRow* row : {&source, &dest, &amount})
            EXPECT_EQ(row->pointerIndex, k);
        EXPECT_EQ(source.top, 57 + 28 * k);
        EXPECT_EQ(amount.top, 72 + 28 * k);
    }
}
} // namespace
