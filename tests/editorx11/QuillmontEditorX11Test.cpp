// Quillmont.so's editor on a real X server, loaded and hosted as a host
// does (PluginHost with the editor opcodes and Ardour's idle habits), driven
// by real input (XTest) and read back from the server: both pages, a knob
// drag, the program popup, renaming by typing, parameter changes from
// another thread during a drag, many opens and closes, and two instances.
#include "support/FakeInput.h"
#include "support/TempDir.h"
#include "support/WindowCapture.h"
#include "support/XvfbServer.h"
#include "tools/qmrender/EditorHost.h"
#include "tools/qmrender/PluginHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
const auto* xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

namespace fs = std::filesystem;

// Frame positions from the main page's layout.
constexpr int kModTabX = 96 + 40, kModTabY = 10;  // the modulation page's tab
constexpr int kMainTabX = 6 + 40, kMainTabY = 10; // the main page's tab, on the other page
constexpr int kCutoffX = 541 + 12, kCutoffY = 67 + 12;
constexpr int kProgramMenuX = 81, kProgramMenuY = 107;
constexpr int kNameFieldX = 81, kNameFieldY = 77;
constexpr int kCutoff = 43;

// A plug-in folder of its own: the library, its wave ROM and its skins,
// and a user configuration of its own, so that nothing real is touched.
class InstallFolder
{
public:
    InstallFolder()
    {
        const fs::path bundle = fs::path(QM_PLUGIN_PATH).parent_path();
        fs::copy_file(QM_PLUGIN_PATH, root.path() / "Quillmont.so");
        if (fs::exists(bundle / "QMWaveRom._dt"))
            fs::copy_file(bundle / "QMWaveRom._dt", root.path() / "QMWaveRom._dt");
        fs::copy(bundle / "QMSkins", root.path() / "QMSkins", fs::copy_options::recursive);
        fs::create_directories(root.path() / "config");
        config.emplace("XDG_CONFIG_HOME", root / "config");
    }
    std::string library() const { return root / "Quillmont.so"; }

private:
    TempDir root{"qm_editor_x11"};
    std::optional<ScopedEnv> config;
};

size_t countCalls(const PluginHost& host, int32_t opcode, int32_t index)
{
    size_t n = 0;
    for (const HostCall& c : host.calls())
        if (c.opcode == opcode && c.index == index) ++n;
    return n;
}

// The mapped override-redirect window on the root (an open menu popup):
// its root position and size, or false.
bool findPopup(Display* display, int& x, int& y, int& width, int& height)
{
    for (unsigned long w : childWindows(display, DefaultRootWindow(display)))
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, w, &a)) continue;
        if (a.override_redirect && a.map_state == IsViewable)
        {
            x = a.x;
            y = a.y;
            width = a.width;
            height = a.height;
            return true;
        }
    }
    return false;
}

class QuillmontEditor : public ::testing::Test
{
protected:
    InstallFolder install;
    PluginHost host;
    std::optional<EditorHost> editor;
    std::optional<FakeInput> input;

    void SetUp() override
    {
        ASSERT_FALSE(XvfbEnvironment::displayName().empty()) << "no X server";
        ASSERT_TRUE(host.load(install.library())) << host.error();
        ASSERT_TRUE(host.start(44100.0, 512));
        open();
    }
    void TearDown() override
    {
        input.reset();
        if (editor) editor->close();
    }
    void open()
    {
        editor.emplace(host);
        ASSERT_EQ(editor->open(), 1) << editor->error();
        editor->pump(200);
        input.emplace(editor->display(), [this](int ms) { editor->pump(ms); });
        ASSERT_TRUE(input->available());
    }
    WindowPixels picture() { return captureWindow(editor->display(), editor->window()); }
    // The picture once drawing has settled: two captures in a row agree.
    static WindowPixels settled(Display* display, unsigned long window,
                                const std::function<void()>& pump)
    {
        WindowPixels last = captureWindow(display, window);
        for (int i = 0; i < 20; ++i)
        {
            pump();
            WindowPixels now = captureWindow(display, window);
            if (now.pixels == last.pixels) return now;
            last = now;
        }
        return last;
    }
    void shoot(const std::string& name)
    {
        ASSERT_TRUE(saveWindowPng(editor->display(), editor->window(),
                                  std::string(QM_BINARY_DIR) + "/" + name));
    }
    static size_t differingPixels(const WindowPixels& a, const WindowPixels& b, int x0, int y0,
                                  int x1, int y1)
    {
        size_t n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += a.at(x, y) != b.at(x, y);
        return n;
    }
};
} // namespace

TEST_F(QuillmontEditor, OpensAtTheReportedSizeAndShowsBothPagesByTheirTabs)
{
    ERect rect{};
    ASSERT_TRUE(host.editorRect(rect));
    EXPECT_EQ(rect.right - rect.left, 750);
    EXPECT_EQ(rect.bottom - rect.top, 490);
    EXPECT_NE(firstChild(editor->display(), editor->window()), 0u) << "the editor's own window";

    const WindowPixels main = picture();
    ASSERT_EQ(main.width, 750);
    shoot("editor-x11-main-page.png");
    input->click(editor->window(), kModTabX, kModTabY);
    editor->pump(200);
    const WindowPixels mod = picture();
    shoot("editor-x11-mod-page.png");
    EXPECT_GT(differingPixels(main, mod, 0, 30, 750, 490), 100000u);
    input->click(editor->window(), kMainTabX, kMainTabY);
    editor->pump(200);
    EXPECT_EQ(differingPixels(main, picture(), 0, 30, 750, 490), 0u);
}

TEST_F(QuillmontEditor, ACutoffDragIsOneEditOfParameter43AndMovesTheKnob)
{
    host.setParameter(kCutoff, 0.2f);
    editor->pump(100);
    const WindowPixels before = picture();
    input->drag(editor->window(), kCutoffX, kCutoffY, kCutoffX, kCutoffY - 60, 12);
    editor->pump(100);
    EXPECT_EQ(countCalls(host, audioMasterBeginEdit, kCutoff), 1u);
    EXPECT_EQ(countCalls(host, audioMasterEndEdit, kCutoff), 1u);
    EXPECT_GE(countCalls(host, audioMasterAutomate, kCutoff), 2u);
    EXPECT_NEAR(host.getParameter(kCutoff), 0.2f + 60.0f / 200.0f, 0.03f);
    EXPECT_GT(differingPixels(before, picture(), 541, 67, 541 + 30, 67 + 30), 0u);
}

TEST_F(QuillmontEditor, AProgramPickedInThePopupIsApplied)
{
    input->click(editor->window(), kProgramMenuX, kProgramMenuY);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(findPopup(editor->display(), x, y, w, h)) << "the program list opened";
    EXPECT_GT(w, 750) << "eight columns, wider than the editor";
    // Row 5 of the first column.
    input->click(DefaultRootWindow(editor->display()), x + 20, y + 2 + 5 * 16 + 8);
    editor->pump(200);
    EXPECT_EQ(host.dispatch(effGetProgram), 5);
    EXPECT_FALSE(findPopup(editor->display(), x, y, w, h));
}

Window inputFocus(Display* display)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

TEST_F(QuillmontEditor, TypingANameRenamesTheProgramWithFocusOnlyWhileEditing)
{
    const Window before = inputFocus(editor->display());
    const Window editorWindow = firstChild(editor->display(), editor->window());
    input->click(editor->window(), kNameFieldX, kNameFieldY);
    EXPECT_EQ(inputFocus(editor->display()), editorWindow) << "the field takes the keyboard";
    for (int i = 0; i < 30; ++i)
        input->key("BackSpace");
    input->type("Bright Keys");
    input->key("Return");
    editor->pump(100);
    EXPECT_EQ(host.programName(), "Bright Keys");
    EXPECT_EQ(inputFocus(editor->display()), before) << "and gives it back after the edit";
}

TEST_F(QuillmontEditor, ParameterChangesFromAnotherThreadDuringADrag)
{
    std::atomic<bool> stop{false};
    std::thread automation(
        [&]
        {
            float v = 0.0f;
            while (!stop.load())
            {
                host.setParameter(kCutoff + 1, v); // Resonance, beside the dragged knob
                host.setParameter(13, v);          // a wave: menu and spin box
                v = v > 1.0f ? 0.0f : v + 0.01f;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    input->drag(editor->window(), kCutoffX, kCutoffY, kCutoffX, kCutoffY - 80, 20);
    stop = true;
    automation.join();
    editor->pump(100);
    EXPECT_EQ(countCalls(host, audioMasterBeginEdit, kCutoff), 1u);
    EXPECT_EQ(countCalls(host, audioMasterEndEdit, kCutoff), 1u);
    // The editor still answers.
    input->click(editor->window(), kModTabX, kModTabY);
    editor->pump(100);
}

size_t openDescriptors()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

TEST_F(QuillmontEditor, OpensAndClosesFiftyTimes)
{
    // Every open makes an X connection of the plug-in's own; every close
    // must end it, or the server runs out of clients.
    const size_t descriptors = openDescriptors();
    for (int i = 0; i < 50; ++i)
    {
        input.reset();
        editor->close();
        open();
        ASSERT_FALSE(HasFatalFailure());
        if (i % 10 == 0) input->click(editor->window(), kModTabX, kModTabY);
    }
    EXPECT_EQ(picture().width, 750);
    EXPECT_LE(openDescriptors(), descriptors + 2);
}

TEST_F(QuillmontEditor, TwoInstancesAtOnceKeepTheirOwnPages)
{
    InstallFolder secondFolder;
    PluginHost second;
    ASSERT_TRUE(second.load(secondFolder.library())) << second.error();
    EditorHost secondEditor(second);
    ASSERT_EQ(secondEditor.open("second"), 1) << secondEditor.error();
    // One above the other, so that neither covers the other.
    XMoveWindow(editor->display(), editor->window(), 0, 0);
    XSync(editor->display(), False);
    XMoveWindow(secondEditor.display(), secondEditor.window(), 0, 500);
    XSync(secondEditor.display(), False);
    secondEditor.pump(200);
    editor->pump(100);
    auto pumpBoth = [&] {
        secondEditor.pump(100);
        editor->pump(100);
    };
    const WindowPixels firstBefore = settled(editor->display(), editor->window(), pumpBoth);
    const WindowPixels secondBefore =
        settled(secondEditor.display(), secondEditor.window(), pumpBoth);

    FakeInput secondInput(secondEditor.display(),
                          [&](int ms)
                          {
                              secondEditor.pump(ms);
                              editor->pump(ms);
                          });
    secondInput.click(secondEditor.window(), kModTabX, kModTabY);
    pumpBoth();
    EXPECT_GT(differingPixels(secondBefore,
                              captureWindow(secondEditor.display(), secondEditor.window()), 0, 30,
                              750, 490),
              100000u);
    EXPECT_EQ(differingPixels(firstBefore, picture(), 0, 30, 750, 490), 0u);
    secondEditor.close();
}

// The MultiEnv preset dialogs with the real zenity, typed into with xdotool
// as a user would type.
namespace
{
constexpr int kEnv1PresetMenuX = 372, kEnv1PresetMenuY = 309;
constexpr int kSavePresetItem = 7;
constexpr int kOpenPresetItem = 6;

int runQuietly(const std::string& command)
{
    return std::system((command + " > /dev/null 2>&1").c_str());
}

// The visible zenity windows' ids, oldest first.
std::vector<std::string> zenityWindows()
{
    std::vector<std::string> ids;
    if (FILE* out = popen("xdotool search --onlyvisible --class zenity 2>/dev/null", "r"))
    {
        char line[64];
        while (std::fgets(line, sizeof line, out) != nullptr)
        {
            std::string id(line);
            while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
                id.pop_back();
            if (!id.empty()) ids.push_back(id);
        }
        pclose(out);
    }
    return ids;
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ZenityDialog : public QuillmontEditor
{
protected:
    std::optional<std::string> previousChoice;
    fs::path folder;

    void SetUp() override
    {
        if (const char* old = std::getenv("QM_FILE_DIALOG")) previousChoice = old;
        setenv("QM_FILE_DIALOG", "zenity", 1);
        folder = fs::temp_directory_path() / ("qm_zenity_" + std::to_string(getpid()));
        fs::create_directories(folder);
        QuillmontEditor::SetUp();
        if (HasFatalFailure()) return;
        input->click(editor->window(), kModTabX, kModTabY);
        editor->pump(200);
    }
    void TearDown() override
    {
        QuillmontEditor::TearDown();
        if (previousChoice)
            setenv("QM_FILE_DIALOG", previousChoice->c_str(), 1);
        else
            unsetenv("QM_FILE_DIALOG");
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void choosePresetItem(int item)
    {
        input->click(editor->window(), kEnv1PresetMenuX, kEnv1PresetMenuY);
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_TRUE(findPopup(editor->display(), x, y, w, h));
        input->click(DefaultRootWindow(editor->display()), x + 15, y + 2 + item * 16 + 8);
    }
    // Waits (the editor idling) until `count` zenity windows show.
    bool waitForWindows(size_t count)
    {
        for (int i = 0; i < 200; ++i)
        {
            if (zenityWindows().size() >= count) return true;
            editor->pump(100);
        }
        return false;
    }
    // Focuses the newest zenity window and types there: a path over the
    // whole name field (ctrl+a in the save dialog; in the open dialog ctrl+l
    // opens the location field), or xdotool key names.
    void typePath(const std::string& path, const char* fieldKey)
    {
        const std::vector<std::string> windows = zenityWindows();
        ASSERT_FALSE(windows.empty());
        editor->pump(800); // the dialog finishes drawing itself
        runQuietly("xdotool windowfocus --sync " + windows.back());
        runQuietly(std::string("xdotool key ") + fieldKey);
        editor->pump(300);
        runQuietly("xdotool type --delay 30 '" + path + "'");
        editor->pump(500);
    }
    void pressKeys(const std::string& keys)
    {
        const std::vector<std::string> windows = zenityWindows();
        ASSERT_FALSE(windows.empty());
        editor->pump(300);
        runQuietly("xdotool windowfocus --sync " + windows.back());
        runQuietly("xdotool key " + keys);
        editor->pump(300);
    }
    template <typename Done> bool pumpUntil(Done&& done)
    {
        for (int i = 0; i < 200; ++i)
        {
            if (done()) return true;
            editor->pump(100);
        }
        return false;
    }
};
} // namespace

TEST_F(ZenityDialog, SaveWritesAPresetAsksBeforeReplacingAndCancelKeepsIt)
{
    const fs::path preset = folder / "curve.env";

    choosePresetItem(kSavePresetItem);
    ASSERT_TRUE(waitForWindows(1)) << "zenity did not show";
    typePath(preset.string(), "ctrl+a");
    pressKeys("Return");
    ASSERT_TRUE(pumpUntil([&] { return fs::exists(preset); }));
    ASSERT_TRUE(pumpUntil([&] { return fs::file_size(preset) == 1035; }));
    ASSERT_TRUE(pumpUntil([] { return zenityWindows().empty(); }));

    // Saving over it asks first; replacing writes it anew.
    std::ofstream(preset, std::ios::binary) << "old";
    choosePresetItem(kSavePresetItem);
    ASSERT_TRUE(waitForWindows(1));
    typePath(preset.string(), "ctrl+a");
    pressKeys("Return");
    const bool asked = waitForWindows(2);
    saveWindowPng(editor->display(), DefaultRootWindow(editor->display()),
                  std::string(QM_BINARY_DIR) + "/editor-zenity-replace.png");
    ASSERT_TRUE(asked) << "no question before replacing";
    EXPECT_FALSE(fs::exists(folder / "curve.env.env"));
    EXPECT_EQ(fileText(preset), "old");
    pressKeys("Return");
    ASSERT_TRUE(pumpUntil([&] { return fs::file_size(preset) == 1035; }));
    ASSERT_TRUE(pumpUntil([] { return zenityWindows().empty(); }));

    // Cancel changes nothing.
    std::ofstream(preset, std::ios::binary) << "old";
    choosePresetItem(kSavePresetItem);
    ASSERT_TRUE(waitForWindows(1));
    pressKeys("Escape");
    ASSERT_TRUE(pumpUntil([] { return zenityWindows().empty(); }));
    editor->pump(300);
    EXPECT_EQ(fileText(preset), "old");
}

TEST_F(ZenityDialog, OpenReadsTheChosenPreset)
{
    // A preset of our own: looped off, loop 16..200, a rising line.
    std::string image(1035, '\0');
    const int32_t start = 16, end = 200;
    std::memcpy(&image[1], &start, 4);
    std::memcpy(&image[5], &end, 4);
    image[10] = 1;
    for (int i = 0; i < 256; ++i)
    {
        const float v = float(i) / 255.0f;
        std::memcpy(&image[11 + 4 * i], &v, 4);
    }
    const fs::path preset = folder / "line.env";
    std::ofstream(preset, std::ios::binary) << image;
    host.setParameter(32, 1.0f); // MultiEnv1Looped on, so that the load shows

    choosePresetItem(kOpenPresetItem);
    ASSERT_TRUE(waitForWindows(1));
    typePath(preset.string(), "ctrl+l");
    pressKeys("Return");
    ASSERT_TRUE(pumpUntil([&] { return host.getParameter(32) == 0.0f; }))
        << "the loaded file's Looped flag was sent";
    EXPECT_EQ(host.getParameter(33), 1.0f); // Releases from the file
    const WindowPixels shown = picture();
    // The view (20, 185)-(276, 313) now shows a rising line: low on the left,
    // high on the right.
    EXPECT_NE(shown.at(20 + 250, 190), shown.at(20 + 5, 190));
}
