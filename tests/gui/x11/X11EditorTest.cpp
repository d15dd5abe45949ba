// The GUI fixture plug-in loaded as a host loads it, its editor opened in a
// parent window on our own Xvfb, and driven by XTest input: the X11
// backend's window, drawing, mouse, popup, keyboard focus, and its
// refusals of a missing display and of bad parent ids.
#include "GuiFixtureLayout.h"
#include "support/WindowCapture.h"
#include "support/XvfbServer.h"

#include "platform/vst2/Vst2Abi.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace gui_fixture;

const auto* gServer = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

struct HostCall
{
    AEffect* from;
    int32_t opcode;
    int32_t index;
    float value;
};
std::vector<HostCall> gCalls;
AEffect* gEffect = nullptr;
int gNestedIdles = 0;

intptr_t host(AEffect* from, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return 2400;
    case audioMasterIdle:
        // As Ardour does: idle asked from inside idle calls it again.
        ++gNestedIdles;
        if (gEffect) gEffect->dispatcher(gEffect, effEditIdle, 0, 0, nullptr, 0.0f);
        return 1;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
        gCalls.push_back({from, opcode, index, opt});
        return 1;
    default:
        return 0;
    }
}

// The plug-in, a parent window for its editor, and a connection of the
// "host" that makes the parent and the input.
class X11Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(XvfbEnvironment::displayName().empty()) << "Xvfb did not start";
        library = dlopen(QM_GUI_FIXTURE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
        ASSERT_NE(entry, nullptr);
        gCalls.clear();
        effect = gEffect = entry(host);
        ASSERT_NE(effect, nullptr);
        dispatch(effOpen);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), kParentX, kParentY,
                                     kWidth + 40, kHeight + 40, 0, 0, 0x101010);
        XMapWindow(display, parent);
        XSync(display, False);
    }

    void TearDown() override
    {
        if (opened) dispatch(effEditClose);
        if (effect) dispatch(effClose);
        gEffect = nullptr;
        if (display)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
        if (library) dlclose(library);
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }

    void openEditor()
    {
        // Ardour hands its own Display* in value; the editor must not use it.
        ASSERT_EQ(dispatch(effEditOpen, 0, reinterpret_cast<intptr_t>(display),
                           reinterpret_cast<void*>(uintptr_t(parent))),
                  1);
        opened = true;
        idleFor(120);
    }

    // The host's 25 Hz idle for a while.
    void idleFor(int milliseconds)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do
        {
            dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
    }

    // XTest input at frame coordinates of the editor (inside the parent at
    // its top-left). Each waits until the server has taken the input, so the
    // events are queued on the editor's connection before the next idle
    // (whose drawing in turn is finished when idle returns, as the editor
    // syncs with the server there).
    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(display, -1, kParentX + x, kParentY + y, CurrentTime);
        XSync(display, False); // the server has handled it: its events wait for our idle
        idleFor(30);
    }
    void button(bool down)
    {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False); // the server has handled it: its events wait for our idle
        idleFor(60);
    }
    void click(int x, int y)
    {
        moveTo(x, y);
        button(true);
        button(false);
    }
    void typeKey(KeySym sym)
    {
        KeyCode code = XKeysymToKeycode(display, sym);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False); // the server has handled it: its events wait for our idle
        idleFor(40);
    }

    // A pixel of the screen at frame coordinates of the editor.
    uint32_t screenPixel(int x, int y)
    {
        XImage* image = XGetImage(display, DefaultRootWindow(display), kParentX + x, kParentY + y,
                                  1, 1, AllPlanes, ZPixmap);
        if (!image) return 0xFFFFFFFF;
        uint32_t p = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
        return p;
    }

    // The screen around the editor (popups included, which are windows of
    // their own) as a PNG in build/gui-artefacts/.
    bool screenshot(const std::string& name, int width, int height)
    {
        WindowPixels screen = captureWindow(display, DefaultRootWindow(display));
        if (screen.width < kParentX + width || screen.height < kParentY + height) return false;
        WindowPixels part;
        part.width = width;
        part.height = height;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                part.pixels.push_back(screen.at(kParentX + x, kParentY + y));
        std::string dir = std::string(QM_BINARY_DIR) + "/gui-artefacts";
        std::filesystem::create_directories(dir);
        return writePng(part, dir + "/" + name);
    }

    std::vector<HostCall> callsOf(int32_t opcode)
    {
        std::vector<HostCall> out;
        for (const HostCall& c : gCalls)
            if (c.opcode == opcode) out.push_back(c);
        return out;
    }

    static constexpr int kParentX = 60, kParentY = 50;
    VstPluginMainProc entry = nullptr;
    void* library = nullptr;
    AEffect* effect = nullptr;
    Display* display = nullptr;
    Window parent = 0;
    bool opened = false;
};

TEST_F(X11Editor, OpensAChildWindowOfTheFrameSizeAndDrawsIt)
{
    openEditor();
    Window root, parentOfParent, *children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display, parent, &root, &parentOfParent, &children, &count));
    ASSERT_EQ(count, 1u);
    XWindowAttributes a;
    XGetWindowAttributes(display, children[0], &a);
    EXPECT_EQ(a.width, kWidth);
    EXPECT_EQ(a.height, kHeight);
    EXPECT_EQ(a.map_state, IsViewable);
    XFree(children);
    EXPECT_EQ(screenPixel(5, 5), kBackgroundColour);
    EXPECT_EQ(screenPixel(kKnobLeft + 10, kKnobTop + kKnobSize / 2), kKnobFaceColour);
}

TEST_F(X11Editor, KnobDragIsOneEditGestureWithAutomation)
{
    openEditor();
    int cx = kKnobLeft + kKnobSize / 2, cy = kKnobTop + kKnobSize / 2;
    moveTo(cx, cy);
    button(true);
    for (int up = 10; up <= 100; up += 10)
        moveTo(cx, cy - up);
    button(false);
    std::vector<HostCall> begins = callsOf(audioMasterBeginEdit),
                          ends = callsOf(audioMasterEndEdit),
                          automation = callsOf(audioMasterAutomate);
    ASSERT_EQ(begins.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(begins[0].index, kKnobParam);
    EXPECT_EQ(ends[0].index, kKnobParam);
    EXPECT_EQ(gCalls.front().opcode, audioMasterBeginEdit);
    EXPECT_EQ(gCalls.back().opcode, audioMasterEndEdit);
    ASSERT_GE(automation.size(), 5u); // one per motion that changed the value
    EXPECT_NEAR(automation.back().value, 0.25f + 100.0f / 200.0f, 1e-4);
    for (size_t i = 1; i < automation.size(); ++i)
        EXPECT_GT(automation[i].value, automation[i - 1].value);
    EXPECT_NEAR(effect->getParameter(effect, kKnobParam), 0.75f, 1e-4);
}

TEST_F(X11Editor, MenuPopupChoosesAnEntryAndAPressOutsideDismissesIt)
{
    openEditor();
    click(kMenuLeft + 20, kMenuTop + 8);
    // The popup is an override-redirect window on the root, over the editor.
    uint32_t under = screenPixel(kMenuLeft + 30, kMenuBottom + 1 + kMenuEntryHeight * 2 + 8);
    EXPECT_NE(under, kBackgroundColour);
    EXPECT_TRUE(screenshot("x11-fixture-menu-open.png", kWidth + 40, kHeight + 40));
    click(kMenuLeft + 30, kMenuBottom + 1 + kMenuEntryHeight * 2 + 8); // "Square"
    std::vector<HostCall> automation = callsOf(audioMasterAutomate);
    ASSERT_EQ(automation.size(), 1u);
    EXPECT_EQ(automation[0].index, kMenuParam);
    EXPECT_NEAR(automation[0].value, 2.0f / 3.0f, 1e-6);
    EXPECT_EQ(screenPixel(kMenuLeft + 30, kMenuBottom + 1 + kMenuEntryHeight * 2 + 8),
              kBackgroundColour);

    gCalls.clear();
    click(kMenuLeft + 20, kMenuTop + 8);
    click(kWidth + 200, kHeight + 200); // far outside the editor
    idleFor(60);
    EXPECT_TRUE(callsOf(audioMasterAutomate).empty());
    // The list is gone and the editor takes clicks again.
    click(kMenuLeft + 20, kMenuTop + 8);
    click(kMenuLeft + 30, kMenuBottom + 1 + 8); // "Sine"
    ASSERT_EQ(callsOf(audioMasterAutomate).size(), 1u);
    EXPECT_FLOAT_EQ(callsOf(audioMasterAutomate)[0].value, 0.0f);
}

TEST_F(X11Editor, TextFieldTakesTypedKeysWhileEditing)
{
    openEditor();
    click(kFieldLeft + 40, kFieldTop + 8);
    for (KeySym k : {XK_h, XK_i, XK_BackSpace, XK_o})
        typeKey(k);
    typeKey(XK_Return);
    char name[kVstMaxProgNameLen] = {};
    dispatch(effGetProgramName, 0, 0, name);
    EXPECT_STREQ(name, "Fixtureho");
    // After the edit the keyboard focus is back where it was.
    Window focus;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    EXPECT_NE(focus, Window(0));
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, parent, &root, &up, &children, &count);
    if (count)
    {
        EXPECT_NE(focus, children[0]);
    }
    XFree(children);
}

TEST_F(X11Editor, BadParentsAndNoDisplayAreRefusedAndTheHostLives)
{
    struct
    {
        const char* name;
        void* parent;
    } cases[] = {{"null parent", nullptr},
                 {"no such window", reinterpret_cast<void*>(uintptr_t(0x3FFFFF0))},
                 {"a pixmap-sized number", reinterpret_cast<void*>(uintptr_t(0xFFFFFFFF))}};
    for (auto c : cases)
        EXPECT_EQ(dispatch(effEditOpen, 0, 0, c.parent), 0) << c.name;
    dispatch(effEditIdle); // idle and close of an editor that did not open
    dispatch(effEditClose);

    std::string saved = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(parent))), 0);
    setenv("DISPLAY", saved.c_str(), 1);
    // And a good parent still works afterwards.
    openEditor();
    EXPECT_EQ(screenPixel(5, 5), kBackgroundColour);
}

TEST_F(X11Editor, ParentDestroyedBeforeCloseEndsQuietly)
{
    openEditor();
    XDestroyWindow(display, parent);
    XSync(display, False);
    idleFor(60);
    dispatch(effEditClose);
    opened = false;
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XSync(display, False);
    // Open again in a new parent.
    openEditor();
    EXPECT_EQ(gNestedIdles, 0); // the editor never asks the host for idle
}

TEST_F(X11Editor, TwoInstancesHaveWindowsAndInputOfTheirOwn)
{
    openEditor();
    AEffect* second = entry(host);
    ASSERT_NE(second, nullptr);
    auto call = [second](int32_t opcode, void* ptr = nullptr)
    { return second->dispatcher(second, opcode, 0, 0, ptr, 0.0f); };
    call(effOpen);
    // The second editor's parent sits right of the first one.
    constexpr int kOffset = kWidth + 60;
    Window otherParent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), kParentX + kOffset, kParentY,
                            kWidth, kHeight, 0, 0, 0x101010);
    XMapWindow(display, otherParent);
    XSync(display, False);
    ASSERT_EQ(call(effEditOpen, reinterpret_cast<void*>(uintptr_t(otherParent))), 1);
    auto idleBoth = [&](int turns)
    {
        for (int i = 0; i < turns; ++i)
        {
            dispatch(effEditIdle);
            call(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    };
    idleBoth(4);
    int cx = kOffset + kKnobLeft + kKnobSize / 2, cy = kKnobTop + kKnobSize / 2;
    XTestFakeMotionEvent(display, -1, kParentX + cx, kParentY + cy, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeMotionEvent(display, -1, kParentX + cx, kParentY + cy - 40, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    idleBoth(4);
    std::vector<HostCall> automation = callsOf(audioMasterAutomate);
    ASSERT_FALSE(automation.empty());
    for (const HostCall& c : automation)
        EXPECT_EQ(c.from, second);
    EXPECT_NEAR(second->getParameter(second, kKnobParam), 0.45f, 1e-4);
    EXPECT_NEAR(effect->getParameter(effect, kKnobParam), 0.25f, 1e-6);
    EXPECT_EQ(screenPixel(kOffset + 5, 5), kBackgroundColour);
    call(effEditClose);
    call(effClose);
    XDestroyWindow(display, otherParent);
    // The first editor carries on.
    click(kMenuLeft + 20, kMenuTop + 8);
    click(kMenuLeft + 30, kMenuBottom + 1 + kMenuEntryHeight + 8); // "Saw"
    ASSERT_EQ(callsOf(audioMasterAutomate).size(), automation.size() + 1);
    EXPECT_EQ(callsOf(audioMasterAutomate).back().from, effect);
}

TEST_F(X11Editor, APopupNearTheScreenEdgeIsMovedOntoTheScreen)
{
    // The parent so far right and down that the menu's list would leave the
    // screen on both sides.
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    XMoveWindow(display, parent, screenWidth - kMenuLeft - 30, screenHeight - kMenuBottom - 4);
    XSync(display, False);
    openEditor();
    int menuX = screenWidth - 30 + 20, menuY = screenHeight - 4 - 8; // root coordinates
    XTestFakeMotionEvent(display, -1, menuX, menuY, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    idleFor(80);
    // The list: the one override-redirect window mapped on the root.
    Window root, up, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count);
    XWindowAttributes list{};
    int lists = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect &&
            a.map_state == IsViewable)
        {
            list = a;
            ++lists;
        }
    }
    XFree(children);
    ASSERT_EQ(lists, 1);
    EXPECT_GE(list.x, 0);
    EXPECT_GE(list.y, 0);
    EXPECT_LE(list.x + list.width, screenWidth);
    EXPECT_LE(list.y + list.height, screenHeight);
    EXPECT_EQ(list.height, kMenuEntries * kMenuEntryHeight + 2);
    // Its entries are where it is drawn: the second one is "Saw".
    XTestFakeMotionEvent(display, -1, list.x + 20, list.y + 1 + kMenuEntryHeight + 8, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    idleFor(80);
    ASSERT_EQ(callsOf(audioMasterAutomate).size(), 1u);
    EXPECT_NEAR(callsOf(audioMasterAutomate)[0].value, 1.0f / 3.0f, 1e-6);
}

} // namespace
