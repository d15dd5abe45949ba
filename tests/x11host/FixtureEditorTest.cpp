// The GUI fixture plug-in (a knob, an option menu and a text field on our
// toolkit) inside the test host as a host runs it: PluginHost loads the
// library, EditorHost gives it a top-level parent and idles it at 25 Hz
// while draining its own connection (the one handed to the plug-in, which
// must not read from it), and XTest input goes to the plug-in's window.
// What the host sees of each gesture is its callback log.
#include "GuiFixtureLayout.h"
#include "support/FakeInput.h"
#include "support/WindowCapture.h"
#include "support/XvfbServer.h"
#include "tools/qmrender/EditorHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>

namespace
{

using namespace gui_fixture;

const auto* xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

constexpr int kKnobX = kKnobLeft + kKnobSize / 2;
constexpr int kKnobY = kKnobTop + kKnobSize / 2;
constexpr int kMenuX = kMenuLeft + 20;
constexpr int kMenuY = (kMenuTop + kMenuBottom) / 2;

// The middle of entry `entry` of the open menu popup, in editor coordinates.
int menuEntryY(int entry)
{
    return kMenuBottom + 1 + kMenuEntryHeight * entry + kMenuEntryHeight / 2;
}

std::string artefact(const std::string& name)
{
    std::filesystem::path folder = std::filesystem::path(QM_BINARY_DIR) / "x11host";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class FixtureEditor : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(host.load(QM_GUI_FIXTURE)) << host.error(); }

    void openEditor()
    {
        ASSERT_EQ(editor.open("fixture"), 1) << editor.error();
        window = firstChild(editor.display(), editor.window());
        ASSERT_NE(window, 0ul);
        editor.pump(120);
        host.clearCalls();
    }

    FakeInput input()
    {
        return FakeInput(editor.display(), [this](int milliseconds) { editor.pump(milliseconds); });
    }

    // The edit gestures and automation the plug-in reported, in order.
    std::vector<HostCall> edits() const
    {
        std::vector<HostCall> found;
        for (const HostCall& call : host.calls())
            if (call.opcode == audioMasterBeginEdit || call.opcode == audioMasterEndEdit ||
                call.opcode == audioMasterAutomate)
                found.push_back(call);
        return found;
    }

    WindowPixels knobPixels()
    {
        WindowPixels whole = captureWindow(editor.display(), window);
        WindowPixels knob;
        knob.width = knob.height = kKnobSize;
        for (int y = 0; y < kKnobSize; ++y)
            for (int x = 0; x < kKnobSize; ++x)
                knob.pixels.push_back(whole.at(kKnobLeft + x, kKnobTop + y));
        return knob;
    }

    PluginHost host;
    EditorHost editor{host};
    unsigned long window = 0; // the plug-in's own window inside the parent
};

TEST_F(FixtureEditor, OpensAsTheOnlyChildOfTheHostsWindowAndIsDrawn)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    EXPECT_EQ(childWindows(editor.display(), editor.window()).size(), 1u);
    WindowPixels image = captureWindow(editor.display(), editor.window());
    ASSERT_EQ(image.width, kWidth);
    ASSERT_EQ(image.height, kHeight);
    EXPECT_EQ(image.at(5, 5), kBackgroundColour);
    EXPECT_EQ(image.at(kKnobLeft + 10, kKnobY), kKnobFaceColour);
    EXPECT_TRUE(writePng(image, artefact("fixture-editor.png")));
}

TEST_F(FixtureEditor, KnobDragIsOneGestureOfRisingAutomationOnItsParameter)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    WindowPixels before = knobPixels();
    float start = host.getParameter(kKnobParam);
    input().drag(window, kKnobX, kKnobY, kKnobX, kKnobY - 100, 10);

    std::vector<HostCall> calls = edits();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls.back().opcode, audioMasterEndEdit);
    float previous = start;
    for (const HostCall& call : calls)
    {
        EXPECT_EQ(call.index, kKnobParam);
        if (&call == &calls.front() || &call == &calls.back()) continue;
        EXPECT_EQ(call.opcode, audioMasterAutomate);
        EXPECT_GT(call.opt, previous);
        previous = call.opt;
    }
    // 200 pixels are the whole range: 100 up is half of it.
    EXPECT_NEAR(calls[calls.size() - 2].opt, start + 0.5f, 1e-4);
    EXPECT_NEAR(host.getParameter(kKnobParam), start + 0.5f, 1e-4);
    editor.pump(80);
    EXPECT_NE(knobPixels().pixels, before.pixels); // the handle moved
    saveWindowPng(editor.display(), editor.window(), artefact("fixture-knob-dragged.png"));
}

TEST_F(FixtureEditor, EveryClickOfAQuickRunArrivesAsItsOwnGesture)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    FakeInput quick(
        editor.display(), [this](int milliseconds) { editor.pump(milliseconds); }, 40);
    constexpr int kClicks = 12;
    for (int i = 0; i < kClicks; ++i)
        quick.click(window, kKnobX, kKnobY);
    std::vector<HostCall> calls = edits();
    ASSERT_EQ(calls.size(), 2u * kClicks);
    for (int i = 0; i < kClicks; ++i)
    {
        EXPECT_EQ(calls[2 * i].opcode, audioMasterBeginEdit) << "click " << i;
        EXPECT_EQ(calls[2 * i + 1].opcode, audioMasterEndEdit) << "click " << i;
    }
}

struct MenuCase
{
    const char* name;
    int entry;
    float value;
};

class FixtureMenu : public FixtureEditor, public ::testing::WithParamInterface<MenuCase>
{
};

TEST_P(FixtureMenu, PopupEntrySetsItsValueAndTheListCloses)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    WindowPixels closed = captureWindow(editor.display(), editor.window());
    FakeInput mouse = input();
    mouse.click(window, kMenuX, kMenuY);
    int entryY = menuEntryY(GetParam().entry);
    // The popup lies over the editor below the menu: the chosen entry's row
    // shows the list, right of its text.
    int probeX = kMenuRight - 10, probeY = entryY;
    WindowPixels open = captureWindow(editor.display(), editor.window());
    EXPECT_NE(open.at(probeX, probeY), closed.at(probeX, probeY));
    writePng(open, artefact(std::string("fixture-menu-") + GetParam().name + ".png"));
    mouse.click(window, kMenuX + 10, entryY);

    std::vector<HostCall> automation;
    for (const HostCall& call : edits())
        if (call.opcode == audioMasterAutomate) automation.push_back(call);
    ASSERT_EQ(automation.size(), 1u);
    EXPECT_EQ(automation[0].index, kMenuParam);
    EXPECT_NEAR(automation[0].opt, GetParam().value, 1e-6);
    EXPECT_NEAR(host.getParameter(kMenuParam), GetParam().value, 1e-6);
    EXPECT_EQ(captureWindow(editor.display(), editor.window()).at(probeX, probeY),
              closed.at(probeX, probeY));
}

INSTANTIATE_TEST_SUITE_P(Entries, FixtureMenu,
                         ::testing::Values(MenuCase{"Sine", 0, 0.0f},
                                           MenuCase{"Saw", 1, 1.0f / 3.0f},
                                           MenuCase{"Square", 2, 2.0f / 3.0f},
                                           MenuCase{"Noise", 3, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixtureEditor, TypedTextWithShiftedKeysRenamesTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(openEditor());
    std::string name = host.programName();
    FakeInput keys = input();
    keys.click(window, kFieldLeft + 40, (kFieldTop + kFieldBottom) / 2);
    keys.type(" Pad-7!");
    keys.key("Return");
    EXPECT_EQ(host.programName(), name + " Pad-7!");
    size_t redraws = 0;
    for (const HostCall& call : host.calls())
        redraws += call.opcode == audioMasterUpdateDisplay;
    EXPECT_EQ(redraws, 1u); // the host is told once to show the new name
}

struct RefusedParent
{
    const char* name;
    unsigned long window;
    bool withoutDisplay;
};

class FixtureRefusal : public FixtureEditor, public ::testing::WithParamInterface<RefusedParent>
{
};

TEST_P(FixtureRefusal, OpenAnswersZeroAndThePluginAndHostCarryOn)
{
    Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    unsigned long parent = GetParam().window;
    if (parent == 1) // stands for a real window
    {
        parent = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(own, parent);
        XSync(own, False);
    }
    std::string display = std::getenv("DISPLAY");
    if (GetParam().withoutDisplay) unsetenv("DISPLAY");
    EXPECT_EQ(host.openEditor(parent, own), 0);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(host.editorIsOpen());
    host.idleEditor();
    XCloseDisplay(own);

    // The instrument still runs, and a good parent still gets the editor.
    ASSERT_TRUE(host.start(44100.0, 64));
    EXPECT_TRUE(host.process(64));
    ASSERT_NO_FATAL_FAILURE(openEditor());
    input().click(window, kKnobX, kKnobY);
    EXPECT_EQ(edits().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Parents, FixtureRefusal,
                         ::testing::Values(RefusedParent{"NoParent", 0, false},
                                           RefusedParent{"NoSuchWindow", 0x3FFFFF0, false},
                                           RefusedParent{"NoDisplay", 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixtureEditor, OpenAndCloseManyTimesLeavesNoWindowBehind)
{
    ASSERT_EQ(editor.open("fixture"), 1);
    for (int round = 0; round < 30; ++round)
    {
        if (round > 0)
        {
            ASSERT_EQ(host.openEditor(editor.window(), editor.display()), 1);
        }
        ASSERT_EQ(childWindows(editor.display(), editor.window()).size(), 1u) << round;
        editor.pump(40);
        host.closeEditor();
        ASSERT_TRUE(childWindows(editor.display(), editor.window()).empty()) << round;
    }
    ASSERT_EQ(host.openEditor(editor.window(), editor.display()), 1);
    window = firstChild(editor.display(), editor.window());
    editor.pump(80);
    host.clearCalls();
    input().click(window, kKnobX, kKnobY);
    EXPECT_EQ(edits().size(), 2u);
}

} // namespace
