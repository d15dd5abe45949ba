// The host side of editor hosting on a real X server: the parent window the
// host makes, the editor opcodes with Ardour's nested idle, and the test
// support every editor test stands on (XTest input that reaches a window,
// window read-back to PNG, the window tree), checked against windows whose
// contents and events are known.
#include "tools/qmrender/EditorHost.h"
#include "support/FakeInput.h"
#include "support/WindowCapture.h"
#include "support/XvfbServer.h"
#include "x11host/fixtures/IdleProbe.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace
{

const auto* xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

ProbeRecord probeRecord(PluginHost& host)
{
    ProbeRecord record{};
    host.dispatch(effVendorSpecific, 0, 0, &record);
    return record;
}

size_t callsOf(const PluginHost& host, int32_t opcode)
{
    return static_cast<size_t>(std::count_if(host.calls().begin(), host.calls().end(),
                                             [opcode](const HostCall& call)
                                             { return call.opcode == opcode; }));
}

TEST(EditorOpcodes, TheParentWindowAndTheHostsConnectionReachTheEditor)
{
    PluginHost host;
    ASSERT_TRUE(host.load(QM_IDLE_PROBE)) << host.error();
    EditorHost editor(host);
    ASSERT_EQ(editor.open(), 1) << editor.error();
    EXPECT_TRUE(host.editorIsOpen());
    ProbeRecord record = probeRecord(host);
    EXPECT_EQ(record.parent, editor.window());
    EXPECT_EQ(record.display, reinterpret_cast<intptr_t>(editor.display()));
    EXPECT_EQ(record.opens, 1);

    // The parent is a mapped top-level window of the editor's size.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(editor.display(), editor.window(), &attributes));
    EXPECT_EQ(attributes.width, 160);
    EXPECT_EQ(attributes.height, 90);
    EXPECT_EQ(attributes.map_state, IsViewable);

    // A second open while open is not sent.
    EXPECT_EQ(host.openEditor(editor.window()), 0);
    EXPECT_EQ(probeRecord(host).opens, 1);
}

TEST(EditorOpcodes, AudioMasterIdleIsAnsweredByOneNestedIdleAsArdourDoes)
{
    PluginHost host;
    ASSERT_TRUE(host.load(QM_IDLE_PROBE)) << host.error();
    EditorHost editor(host);
    ASSERT_EQ(editor.open(), 1) << editor.error();
    host.clearCalls();
    editor.pump(200);
    ProbeRecord record = probeRecord(host);
    size_t asked = callsOf(host, audioMasterIdle);
    // Every outer idle asks once and gets one nested idle, which asks again
    // but is not answered deeper.
    ASSERT_GT(asked, 0u);
    EXPECT_EQ(host.nestedIdles() * 2, asked);
    EXPECT_EQ(static_cast<size_t>(record.idles), asked);
    EXPECT_EQ(record.deepest, 2);

    editor.close();
    EXPECT_FALSE(host.editorIsOpen());
    host.idleEditor();
    record = probeRecord(host);
    EXPECT_EQ(record.closes, 1);
    EXPECT_EQ(record.idlesWhileClosed, 0);
    host.closeEditor(); // closing twice sends nothing
    EXPECT_EQ(probeRecord(host).closes, 1);
}

TEST(EditorOpcodes, UnloadingWithTheEditorOpenClosesItFirst)
{
    PluginHost host;
    ASSERT_TRUE(host.load(QM_IDLE_PROBE)) << host.error();
    ASSERT_EQ(host.openEditor(1), 1);
    host.close(); // the probe deletes itself in effClose; ASan sees any use after
    EXPECT_FALSE(host.editorIsOpen());
}

// The platform fixture has an editor rectangle but no window: every editor
// call is harmless and the instrument plays on.
TEST(EditorOpcodes, AnEditorWithoutAWindowAnswersZeroAndThePluginPlaysOn)
{
    PluginHost host;
    ASSERT_TRUE(host.load(QM_FIXTURE_SYNTH)) << host.error();
    ASSERT_TRUE(host.start(44100.0, 64));
    EditorHost editor(host);
    EXPECT_EQ(editor.open(), 0);
    EXPECT_FALSE(host.editorIsOpen());
    EXPECT_TRUE(childWindows(editor.display(), editor.window()).empty());
    EXPECT_EQ(editor.openWithParent(0x7fffff0), 0); // a window that does not exist
    editor.pump(80);
    editor.close();

    host.queueMidi(5, 0x90, 60, 127);
    ASSERT_TRUE(host.process(64));
    EXPECT_EQ(host.output(0)[4], 0.0f);
    EXPECT_FLOAT_EQ(host.output(0)[5], 1.0f);
}

TEST(EditorOpcodes, NoDisplayMeansNoParentWindow)
{
    PluginHost host;
    ASSERT_TRUE(host.load(QM_IDLE_PROBE)) << host.error();
    EditorHost editor(host);
    std::string display = std::getenv("DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_EQ(editor.open(), 0);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(editor.error().empty());
    EXPECT_EQ(probeRecord(host).opens, 0);
}

// A window of the test's own, on a second connection, that collects the
// events XTest produces.
class InputTarget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 150, 0, 0, 0);
        XSelectInput(display, window,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                         StructureNotifyMask);
        XMapWindow(display, window);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
        // Keys go to the window under the pointer's focus: give it focus.
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        collect = [this](int milliseconds)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            XSync(display, False);
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != MapNotify && event.type != ConfigureNotify)
                    events.push_back(event);
            }
        };
    }
    void TearDown() override
    {
        if (display) XCloseDisplay(display);
    }

    std::string typedText() const
    {
        std::string text;
        for (XEvent event : events)
            if (event.type == KeyPress)
            {
                char buffer[8];
                KeySym keysym;
                int length = XLookupString(&event.xkey, buffer, sizeof(buffer), &keysym, nullptr);
                text.append(buffer, static_cast<size_t>(std::max(length, 0)));
            }
        return text;
    }

    Display* display = nullptr;
    Window window = 0;
    std::vector<XEvent> events;
    FakeInput::Pump collect;
};

TEST_F(InputTarget, AClickArrivesAtTheGivenPointOfTheWindow)
{
    FakeInput input(display, collect, 20);
    ASSERT_TRUE(input.available());
    input.click(window, 37, 81);
    std::vector<int> types;
    for (const XEvent& event : events)
        if (event.type == ButtonPress || event.type == ButtonRelease)
        {
            types.push_back(event.type);
            EXPECT_EQ(event.xbutton.x, 37);
            EXPECT_EQ(event.xbutton.y, 81);
            EXPECT_EQ(event.xbutton.button, 1u);
        }
    EXPECT_EQ(types, (std::vector<int>{ButtonPress, ButtonRelease}));
}

TEST_F(InputTarget, ADragMovesInStepsWithTheButtonHeld)
{
    FakeInput input(display, collect, 20);
    input.drag(window, 100, 120, 100, 20, 5);
    std::vector<int> heldY;
    int pressY = -1, releaseY = -1;
    for (const XEvent& event : events)
    {
        if (event.type == ButtonPress) pressY = event.xbutton.y;
        if (event.type == ButtonRelease) releaseY = event.xbutton.y;
        if (event.type == MotionNotify && (event.xmotion.state & Button1Mask))
            heldY.push_back(event.xmotion.y);
    }
    EXPECT_EQ(pressY, 120);
    EXPECT_EQ(heldY, (std::vector<int>{100, 80, 60, 40, 20}));
    EXPECT_EQ(releaseY, 20);
}

TEST_F(InputTarget, TypedTextAndControlKeysArriveAsTheirCharacters)
{
    FakeInput input(display, collect, 10);
    input.moveTo(window, 50, 50);
    input.type("Pad 7-b!");
    EXPECT_EQ(typedText(), "Pad 7-b!");
    events.clear();
    input.key("s", true);
    input.key("Return");
    std::vector<XKeyEvent> keys; // the modifier keys' own presses left out
    for (XEvent event : events)
        if (event.type == KeyPress && !IsModifierKey(XLookupKeysym(&event.xkey, 0)))
            keys.push_back(event.xkey);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0].state & ControlMask);
    EXPECT_EQ(XLookupKeysym(&keys[0], 0), static_cast<KeySym>(XK_s));
    EXPECT_FALSE(keys[1].state & ControlMask);
    EXPECT_EQ(XLookupKeysym(&keys[1], 0), static_cast<KeySym>(XK_Return));
}

TEST(WindowReadBack, PixelsOfAWindowAndItsChildAreReadAndWrittenAsPng)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Window root = DefaultRootWindow(display);
    Window parent = XCreateSimpleWindow(display, root, 0, 0, 64, 48, 0, 0, 0x336699);
    Window child = XCreateSimpleWindow(display, parent, 10, 20, 8, 4, 0, 0, 0xff8000);
    XMapWindow(display, child);
    XMapWindow(display, parent);
    XSync(display, False);

    EXPECT_EQ(childWindows(display, parent), (std::vector<unsigned long>{child}));
    EXPECT_EQ(firstChild(display, parent), child);
    EXPECT_EQ(firstChild(display, child), 0ul);
    EXPECT_TRUE(childWindows(display, 0x7fffff0).empty()); // no such window: no error exit

    WindowPixels image = captureWindow(display, parent);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    EXPECT_EQ(image.at(0, 0), 0x336699u);
    EXPECT_EQ(image.at(9, 20), 0x336699u);
    EXPECT_EQ(image.at(10, 20), 0xff8000u);
    EXPECT_EQ(image.at(17, 23), 0xff8000u);
    EXPECT_EQ(image.at(18, 23), 0x336699u);

    std::filesystem::path png = std::filesystem::path(QM_BINARY_DIR) / "x11host-readback.png";
    std::filesystem::remove(png);
    ASSERT_TRUE(writePng(image, png.string()));
    EXPECT_GT(std::filesystem::file_size(png), 8u);

    // A popup over the window, as a menu's list, is in the picture.
    XSetWindowAttributes popupAttributes{};
    popupAttributes.override_redirect = True;
    popupAttributes.background_pixel = 0x00ff00;
    Window popup =
        XCreateWindow(display, root, 30, 5, 20, 10, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &popupAttributes);
    XMapRaised(display, popup);
    XSync(display, False);
    image = captureWindow(display, parent);
    EXPECT_EQ(image.at(30, 5), 0x00ff00u);
    EXPECT_EQ(image.at(49, 14), 0x00ff00u);
    EXPECT_EQ(image.at(50, 14), 0x336699u);
    XDestroyWindow(display, popup);

    // Partly off the screen: the same size and coordinates, black outside.
    XMoveWindow(display, parent, -10, -20);
    XSync(display, False);
    image = captureWindow(display, parent);
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    EXPECT_EQ(image.at(9, 19), 0u);
    EXPECT_EQ(image.at(10, 20), 0xff8000u);
    EXPECT_EQ(image.at(63, 47), 0x336699u);

    XUnmapWindow(display, parent);
    EXPECT_EQ(captureWindow(display, parent).width, 0); // not viewable
    EXPECT_EQ(captureWindow(display, 0x7fffff0).width, 0);
    EXPECT_FALSE(writePng(WindowPixels{}, png.string()));
    XCloseDisplay(display);
}

} // namespace
