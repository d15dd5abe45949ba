// Parameters and controls in step, through the real plug-in and the
// offscreen window: what each kind of control sends (and whether the host is
// told, with begin and end around it), what the editor shows after a change
// from the host, the modulation rows' banks, programs, pages and skins.
#include "EditorFixture.h"

#include "editor/CMultiEnvView.h"
#include "editor/ControlSync.h"
#include "editor/PadControls.h"
#include "editor/SmallControls.h"
#include "platform/gui/CMenuPopup.h"
#include "platform/gui/Controls.h"

#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr int kKnob = static_cast<int>(layout::ControlClass::Knob);
constexpr int kMenu = static_cast<int>(layout::ControlClass::OptionMenu);
constexpr int kSpin = static_cast<int>(layout::ControlClass::SpinBox);

class EditorSync : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        openEditor();
        clearCalls();
    }

    // Opens the menu and clicks entry `index` in its popup.
    void choose(COptionMenu* menu, int32_t index)
    {
        ASSERT_NE(menu, nullptr);
        window().click(centreOf(menu));
        CMenuPopup* popup = editor->getFrame()->getPopup();
        ASSERT_NE(popup, nullptr);
        const CRect r = popup->entryRect(index);
        window().click(CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        idle();
    }
    CSpinBox* spinOf(int32_t tag) { return static_cast<CSpinBox*>(controlOf(kMainPage, tag, kSpin)); }
};
} // namespace

TEST_F(EditorSync, WaveMenuEntryFiveSetsTheWaveAndBothControlsShowIt)
{
    choose(static_cast<COptionMenu*>(controlOf(kMainPage, OSC1Wave, kMenu)), 5);
    EXPECT_FLOAT_EQ(plugin->getParameter(OSC1Wave), 0.5390625f); // 69 / 128
    EXPECT_EQ(static_cast<COptionMenu*>(controlOf(kMainPage, OSC1Wave, kMenu))->getCurrent(), 5);
    EXPECT_EQ(spinOf(OSC1Wave)->getValue(), 5.0f);
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());
}

TEST_F(EditorSync, SpinBoxMinusTwelveForOsc2SemiIsSentQuietly)
{
    CSpinBox* spin = spinOf(OSC2Semi);
    const CPoint from = centreOf(spin->digits);
    window().drag(from, CPoint(from.x, from.y + 48)); // 12 steps of 4 pixels down
    EXPECT_EQ(spin->getValue(), -12.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(OSC2Semi), 0.40625f); // 52 / 128
    EXPECT_EQ(editLog(), "") << "spin boxes tell the host nothing, not even edits";
}

TEST_F(EditorSync, AmountSliderOfBankOneReportsItsSlot)
{
    plugin->setParameter(ModBank, 1.0f / 32.0f);
    showModPage();
    clearCalls();
    CHorizontalSlider* row2 = editor->modRowAmount[1];
    ASSERT_NE(row2, nullptr);
    row2->setValue(0.3f);
    editor->valueChanged(editor->getFrame()->getDrawContext(), row2);
    EXPECT_FLOAT_EQ(plugin->getParameter(Mod6Amt), 0.3f);
    ASSERT_EQ(callsOf(audioMasterAutomate).size(), 1u);
    EXPECT_EQ(callsOf(audioMasterAutomate)[0].index, Mod6Amt);

    const float shown = row2->getValue();
    plugin->setParameter(Mod2Amt, 0.9f); // a slot the rows do not show
    EXPECT_EQ(row2->getValue(), shown);
    for (CHorizontalSlider* s : editor->modRowAmount)
        EXPECT_NE(s->getValue(), 0.9f);
}

TEST_F(EditorSync, AmountSliderDragNamesTheBankedParameterInItsEdit)
{
    plugin->setParameter(ModBank, 1.0f / 32.0f);
    showModPage();
    clearCalls();
    CHorizontalSlider* row1 = editor->modRowAmount[0];
    const CRect r = row1->getViewSize();
    window().drag(CPoint(r.left + 20, (r.top + r.bottom) / 2),
                  CPoint(r.left + 60, (r.top + r.bottom) / 2));
    const std::string log = editLog();
    EXPECT_EQ(log.substr(0, 4), "b81 ");
    EXPECT_EQ(log.substr(log.size() - 3), "e81");
    EXPECT_EQ(log.find("a77"), std::string::npos);
}

TEST_F(EditorSync, SwitchingTheBankShowsSlotsFiveToEightAtOnce)
{
    showModPage();
    for (int k = 0; k < 4; ++k)
    {
        plugin->setParameter(Mod5Src + k, float(k + 2) / 32.0f);
        plugin->setParameter(Mod5Dest + k, float(k + 3) / 32.0f);
        plugin->setParameter(Mod5Amt + k, 0.1f * float(k + 1));
    }
    const float cutoffKnob = controlOf(kModPage, DistDrive)->getValue();
    plugin->setParameter(ModBank, 1.0f / 32.0f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(editor->modRowSource[k]->getCurrent(), k + 2);
        EXPECT_EQ(editor->modRowDest[k]->getCurrent(), k + 3);
        EXPECT_FLOAT_EQ(editor->modRowAmount[k]->getValue(), 0.1f * float(k + 1));
        EXPECT_EQ(editor->modRowSource[k]->getTag(), Mod1Src + k); // tags stay those of bank 0
    }
    EXPECT_EQ(editor->bankSwitch->getValue(), 1.0f);
    EXPECT_EQ(controlOf(kModPage, DistDrive)->getValue(), cutoffKnob);
}

TEST_F(EditorSync, ModPageFirstBuiltInBankOneShowsSlotsFiveToEight)
{
    plugin->setParameter(Mod7Src, 4.0f / 32.0f);
    plugin->setParameter(Mod7Amt, 0.8f);
    plugin->setParameter(ModBank, 1.0f / 32.0f);
    showModPage();
    EXPECT_EQ(editor->modRowSource[2]->getCurrent(), 4);
    EXPECT_FLOAT_EQ(editor->modRowAmount[2]->getValue(), 0.8f);
    EXPECT_EQ(editor->bankSwitch->getValue(), 1.0f);
}

TEST_F(EditorSync, SineLfoOnMultiEnvTwoShapesTheCurveAndSendsTheFlags)
{
    showModPage();
    plugin->setParameter(MultiEnv2Sync, 1.0f);
    clearCalls();
    choose(editor->env2PresetMenu, 2);
    const float* table = plugin->engine.multiEnv2.table;
    EXPECT_NEAR(table[64], 0.5f, 1e-5f);
    EXPECT_NEAR(table[128], 1.0f, 1e-5f);
    EXPECT_EQ(plugin->getParameter(MultiEnv2Looped), 1.0f);
    EXPECT_EQ(plugin->getParameter(MultiEnv2Releases), 0.0f);
    EXPECT_EQ(plugin->getParameter(MultiEnv2Sync), 1.0f);
    std::vector<int32_t> reported;
    for (const HostCall& c : callsOf(audioMasterAutomate))
        reported.push_back(c.index);
    EXPECT_EQ(reported, (std::vector<int32_t>{MultiEnv2Sync, MultiEnv2Looped, MultiEnv2Releases}));
    EXPECT_EQ(editor->env2PresetMenu->getCurrent(), 0);
}

TEST_F(EditorSync, PresetsTitleChangesNoCurveAndResendsTheFlags)
{
    showModPage();
    std::vector<float> before(plugin->engine.multiEnv1.table, plugin->engine.multiEnv1.table + 256);
    plugin->setParameter(MultiEnv1Looped, 1.0f);
    plugin->setParameter(MultiEnv1Releases, 0.0f);
    clearCalls();
    choose(editor->env1PresetMenu, 0);
    EXPECT_EQ(std::vector<float>(plugin->engine.multiEnv1.table, plugin->engine.multiEnv1.table + 256),
              before);
    EXPECT_EQ(plugin->getParameter(MultiEnv1Looped), 0.0f);
    EXPECT_EQ(plugin->getParameter(MultiEnv1Releases), 1.0f);
    EXPECT_EQ(callsOf(audioMasterAutomate).size(), 3u);
}

TEST_F(EditorSync, HostValuesShowOnTheirControlsLimited)
{
    struct Case
    {
        int32_t index;
        float value;
        float shown;
    };
    const Case cases[] = {
        {Cutoff, 0.25f, 0.25f},
        {Cutoff, std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {Cutoff, 7.0f, 1.0f},
        {Cutoff, -std::numeric_limits<float>::infinity(), 0.0f},
        {MasterVol, 0.75f, 0.75f},
        {Osc2Sync, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        plugin->setParameter(c.index, c.value);
        EXPECT_EQ(controlOf(kMainPage, c.index)->getValue(), c.shown)
            << "parameter " << c.index << " set to " << c.value;
    }
    // Indices that no control stands for change nothing and do not crash.
    for (int32_t index : {-1, 155, 509, 510, 100000, int(DistDryVol)})
        plugin->setParameter(index, 0.5f);
    EXPECT_EQ(controlOf(kMainPage, Cutoff)->getValue(), 0.0f);
}

TEST_F(EditorSync, AnOutOfRangePolyphonyFromAProgramIsShownUnchanged)
{
    plugin->setParameter(MaxPolyphony, (26.0f + 64.0f) / 128.0f); // the table allows 0..27
    EXPECT_EQ(spinOf(MaxPolyphony)->getValue(), 26.0f);
}

TEST_F(EditorSync, ChangesFromAnotherThreadShowAtTheNextIdle)
{
    std::thread host([this] {
        plugin->setParameter(Cutoff, 0.125f);
        plugin->setParameter(OSC1Semi, (12.0f + 64.0f) / 128.0f);
        plugin->setProgram(3);
    });
    host.join();
    EXPECT_NE(controlOf(kMainPage, Cutoff)->getValue(), 0.125f) << "the window thread draws";
    idle();
    EXPECT_EQ(controlOf(kMainPage, Cutoff)->getValue(), plugin->getParameter(Cutoff));
    EXPECT_EQ(editor->programMenu->getCurrent(), 3);
}

TEST_F(EditorSync, ProgramPickedInTheMenuIsAppliedAndShownAfterTheReport)
{
    choose(editor->programMenu, 7);
    EXPECT_EQ(plugin->getProgram(), 7);
    EXPECT_EQ(editor->programMenu->getCurrent(), 7);
    char name[32] = {};
    plugin->getProgramName(name);
    EXPECT_STREQ(editor->programNameField->text(), name);
    EXPECT_FALSE(callsOf(audioMasterUpdateDisplay).empty());
}

TEST_F(EditorSync, RenamingInTheNameFieldRenamesTheMenuEntry)
{
    window().click(centreOf(editor->programNameField));
    EXPECT_TRUE(window().textInputActive());
    for (int i = 0; i < 40; ++i)
        window().key(VKEY_BACK);
    window().typeText("Glass Pad");
    window().key(VKEY_RETURN);
    EXPECT_FALSE(window().textInputActive());
    char name[32] = {};
    plugin->getProgramName(name);
    EXPECT_STREQ(name, "Glass Pad");
    EXPECT_STREQ(editor->programMenu->entryText(plugin->getProgram()), "Glass Pad");
}

TEST_F(EditorSync, ProgramMenuListsAllProgramsSixteenPerColumn)
{
    EXPECT_EQ(editor->programMenu->getNbEntries(), 128);
    EXPECT_EQ(editor->programMenu->getNbItemsPerColumn(), 16);
    EXPECT_EQ(editor->programMenu->getCurrent(), plugin->getProgram());
    const COptionMenu* wave = static_cast<COptionMenu*>(controlOf(kMainPage, OSC2Wave, kMenu));
    EXPECT_EQ(wave->getNbEntries(), 66);
    EXPECT_EQ(spinOf(OSC2Wave)->getMax(), 65.0f);
}

struct SentCase
{
    const char* name;
    int32_t page;
    int32_t tag;
    int cls;
    bool reported; // automate with begin and end around it
};

class ControlClassTraffic : public EditorSync, public ::testing::WithParamInterface<SentCase>
{
};

TEST_P(ControlClassTraffic, ReportsOnlyWhatTheHostShouldHear)
{
    const SentCase& c = GetParam();
    if (c.tag >= 0 && c.tag < kNumParameters) plugin->setParameter(c.tag, 0.5f);
    if (c.page == kModPage) showModPage();
    clearCalls();
    CControl* ctl = controlOf(c.page, c.tag, c.cls);
    ASSERT_NE(ctl, nullptr);
    const CRect r = ctl->getViewSize();
    window().press(CPoint(r.left + 2, r.bottom - 3));
    window().moveTo(CPoint(r.left + 2, r.top + 1));
    const std::string pressed = editLog();
    window().release();
    idle();
    const std::string all = editLog();
    const std::string index = std::to_string(c.tag);
    if (c.reported)
    {
        EXPECT_EQ(pressed.substr(0, index.size() + 1), "b" + index) << pressed;
        EXPECT_EQ(all.substr(all.size() - index.size() - 1), "e" + index) << all;
        EXPECT_NE(all.find("a" + index), std::string::npos) << all;
    }
    else
    {
        EXPECT_EQ(all, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ControlClassTraffic,
    ::testing::Values(SentCase{"Knob", kMainPage, Cutoff, kKnob, true},
                      SentCase{"OnOffButton", kMainPage, Osc2Sync, -1, true},
                      SentCase{"VerticalSlider", kMainPage, MasterVol, -1, true},
                      SentCase{"CycleSwitch", kModPage, MultiEnv1Looped, -1, true},
                      SentCase{"EnvSlider", kModPage, Env1Attack, -1, true},
                      SentCase{"RoutingSwitch", kMainPage, FilterRouting, -1, false},
                      SentCase{"BankSwitch", kModPage, ModBank, -1, false},
                      SentCase{"XYPad", kModPage, kTagXYPad, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorSync, VectorPadReportsPadXAndPadYWithoutEdits)
{
    const CRect r = editor->vectorPad->getViewSize();
    window().press(CPoint(r.left + r.width() / 4, r.top + r.height() / 2));
    window().release();
    std::vector<int32_t> reported;
    for (const HostCall& c : callsOf(audioMasterAutomate))
        reported.push_back(c.index);
    EXPECT_EQ(reported, (std::vector<int32_t>{PadX, PadY, PadX, PadY}));
    EXPECT_EQ(callsOf(audioMasterBeginEdit).size(), 0u);
    EXPECT_NEAR(plugin->getParameter(PadX), kVectorPadRestX, 1e-6f); // back at rest
}

TEST_F(EditorSync, VectorPadControlDragResetsThePath)
{
    plugin->engine.vectorPathLength = 50;
    const CRect r = editor->vectorPad->getViewSize();
    const float padX = plugin->getParameter(PadX);
    window().drag(CPoint(r.left + 10, r.top + 10), CPoint(r.left + 40, r.top + 40), kControl);
    EXPECT_EQ(plugin->engine.vectorPathLength, 1);
    EXPECT_EQ(plugin->engine.vectorPathX[0], kVectorPadRestX);
    // Only the release sends a position: the rest point.
    EXPECT_EQ(callsOf(audioMasterAutomate).size(), 2u);
    EXPECT_NE(plugin->getParameter(PadX), padX == kVectorPadRestX ? -1.0f : padX);
}

TEST_F(EditorSync, XYPadSendsQuietlyAndBackToZero)
{
    plugin->setParameter(XYPadMode, 0.0f);
    showModPage();
    clearCalls();
    ASSERT_EQ(editor->xyPad->mapping, kXYUnipolar);
    const CRect r = editor->xyPad->getViewSize();
    window().press(CPoint(r.left, r.top));
    EXPECT_EQ(editor->xyPad->x, 0.0f);
    EXPECT_EQ(editor->xyPad->y, 0.0f);
    window().moveTo(CPoint(r.right + 30, r.bottom + 30));
    EXPECT_EQ(editor->xyPad->x, 1.0f);
    EXPECT_EQ(editor->xyPad->y, 1.0f);
    window().release();
    EXPECT_EQ(editor->xyPad->x, 0.0f);
    EXPECT_EQ(editLog(), "");
}

TEST_F(EditorSync, XYModeFollowsTheParameterOnEveryBuild)
{
    showModPage();
    editor->xyPad->mapping = 0;
    plugin->setParameter(XYPadMode, 1.0f / 32.0f);
    EXPECT_EQ(editor->xyPad->mapping, kXYBipolar);
    window().click(centreOf(controlOf(kModPage, kTagMainPageTab)));
    editor->xyPad->mapping = 2;
    showModPage();
    EXPECT_EQ(editor->xyPad->mapping, kXYBipolar);
}

TEST_F(EditorSync, LengthLabelShowsTheLengthAtOnce)
{
    showModPage();
    char expected[64];
    plugin->engine.multiEnv1.lengthText(expected, sizeof expected);
    EXPECT_STREQ(editor->envLengthLabel1->getText(), expected);
    plugin->setParameter(MultiEnv1Sync, 1.0f);
    plugin->engine.multiEnv1.lengthText(expected, sizeof expected);
    EXPECT_NE(std::string(expected).find(" B"), std::string::npos);
    EXPECT_STREQ(editor->envLengthLabel1->getText(), expected);
}

// Pages, programs and skins --------------------------------------------------

TEST_F(EditorSync, ThePageShownLastIsShownAfterReopening)
{
    showModPage();
    editor->close();
    EXPECT_EQ(editor->pageControl(kModPage, 0), nullptr);
    ASSERT_EQ(editor->open(&parentWindow), 1);
    EXPECT_EQ(editor->shownPage(), kModPage);
    EXPECT_NE(editor->envView1, nullptr);
    EXPECT_EQ(editor->programMenu, nullptr);
}

TEST_F(EditorSync, PageSwitchesReuseTheControlsAndShowCurrentValues)
{
    CControl* cutoff = controlOf(kMainPage, Cutoff);
    showModPage();
    CControl* drive = controlOf(kModPage, DistDrive);
    plugin->setParameter(Cutoff, 0.61f);      // while its page is hidden
    plugin->setParameter(Mod1Src, 5.0f / 32); // bank 0, first row
    window().click(centreOf(controlOf(kModPage, kTagMainPageTab)));
    EXPECT_EQ(editor->shownPage(), kMainPage);
    EXPECT_EQ(controlOf(kMainPage, Cutoff), cutoff);
    EXPECT_FLOAT_EQ(cutoff->getValue(), 0.61f);
    showModPage();
    EXPECT_EQ(controlOf(kModPage, DistDrive), drive);
    EXPECT_EQ(editor->modRowSource[0]->getCurrent(), 5);
}

TEST_F(EditorSync, AProgramChangeWhileClosedShowsAtTheNextOpen)
{
    editor->close();
    plugin->setProgram(9);
    plugin->setParameter(Resonance, 0.33f);
    ASSERT_EQ(editor->open(&parentWindow), 1);
    EXPECT_FLOAT_EQ(controlOf(kMainPage, Resonance)->getValue(), 0.33f);
    EXPECT_EQ(editor->programMenu->getCurrent(), 9);
}

TEST_F(EditorSync, TheHostSeesTheSizeOpenOrNot)
{
    for (bool open : {true, false})
    {
        if (!open) editor->close();
        ERect* r = nullptr;
        ASSERT_EQ(editor->getRect(&r), 1);
        EXPECT_EQ(r->right - r->left, 750);
        EXPECT_EQ(r->bottom - r->top, 490);
    }
    EXPECT_TRUE(plugin->getAeffect()->flags & effFlagsHasEditor);
}

TEST_F(EditorSync, KnobsTakeTheSizeOfKnobBmpAlsoWithTheOtherFace)
{
    for (int32_t tag : {Cutoff, EnvMod, Pan})
    {
        const CRect r = controlOf(kMainPage, tag, kKnob)->getViewSize();
        EXPECT_EQ(r.width(), 30) << tag;
        EXPECT_EQ(r.height(), 30) << tag;
    }
    showModPage();
    EXPECT_EQ(controlOf(kModPage, EQLow)->getViewSize().width(), 34); // EQ knobs: knob50's size
}

TEST_F(EditorSync, MasterVolumeTravelsToTwentyEightPixelsShortOfTheBottom)
{
    auto* slider = static_cast<CVerticalSlider*>(controlOf(kMainPage, MasterVol));
    EXPECT_EQ(slider->travel(), 80 - 28);
    showModPage();
    auto* amount = editor->modRowAmount[0];
    auto* length = static_cast<CHorizontalSlider*>(controlOf(kModPage, MultiEnv1Length));
    EXPECT_EQ(amount->travel(), 150 - 10 - 1);
    EXPECT_EQ(length->travel(), 60 - 10);
}

TEST_F(EditorSync, ClosingAfterBothPagesLeavesNothingBehind)
{
    showModPage();
    window().click(centreOf(controlOf(kModPage, kTagMainPageTab)));
    showModPage();
    editor->close();
    for (int r = 0; r < kMainPageControls; ++r)
        EXPECT_EQ(editor->pageControl(kMainPage, r), nullptr);
    for (int r = 0; r < kModPageControls; ++r)
        EXPECT_EQ(editor->pageControl(kModPage, r), nullptr);
    EXPECT_EQ(editor->getFrame(), nullptr);
    // The leak checker of the sanitizer build sees whatever survived.
}

TEST_F(EditorSync, OpenAndCloseManyTimes)
{
    for (int i = 0; i < 50; ++i)
    {
        editor->close();
        ASSERT_EQ(editor->open(&parentWindow), 1);
        if (i % 2 == 0) showModPage();
        else window().click(centreOf(controlOf(kModPage, kTagMainPageTab)));
    }
}

TEST_F(EditorSync, CallsWhileClosedChangeNothing)
{
    editor->close();
    plugin->setParameter(Cutoff, 0.2f);
    plugin->setProgram(4);
    editor->idle();
    EXPECT_EQ(editor->getFrame(), nullptr);
    EXPECT_FALSE(editor->isWindowOpen());
}
