// The GDI backend of the toolkit through a real plug-in editor (the GUI
// fixture) under wine: opened in a hidden top-level window made as a host
// makes its editor window, drawn, clicked and dragged through the window
// procedure, its option menu's popup an owned top-level window; a bad
// window handle makes the open fail. Then Quillmont's own editor, painted
// from its skin.
#include "fixtures/GuiFixtureLayout.h"
#include "tools/qmrender/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

namespace
{

using namespace gui_fixture;

// A hidden top-level window, as a host's editor window before it shows.
struct HostWindow
{
    HWND handle = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ~HostWindow()
    {
        if (handle) DestroyWindow(handle);
    }
};

LPARAM at(int x, int y)
{
    return MAKELPARAM(x, y);
}

// The pixels a window paints of itself (WM_PRINTCLIENT), 0x00RRGGBB rows.
std::vector<uint32_t> printed(HWND window, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> pixels;
    if (bitmap)
    {
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        GdiFlush();
        const auto* from = static_cast<const uint32_t*>(bits);
        pixels.assign(from, from + size_t(width) * size_t(height));
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

HWND popupOf(HWND owner)
{
    struct Search
    {
        HWND owner, found;
    } search{owner, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL
        {
            auto* s = reinterpret_cast<Search*>(context);
            char name[64] = {};
            GetClassNameA(window, name, sizeof name);
            if (std::string(name) == "QuillmontEditorPopup" && GetWindow(window, GW_OWNER) == s->owner)
            {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class WindowsEditorTest : public ::testing::Test
{
protected:
    HostWindow parent;
    PluginHost host;
    HWND editor = nullptr;

    void SetUp() override
    {
        ASSERT_NE(parent.handle, nullptr);
        ASSERT_TRUE(host.load(QM_GUI_FIXTURE_PATH)) << host.error();
        ASSERT_TRUE(host.start(44100.0, 256));
    }
    void open()
    {
        ASSERT_EQ(host.openEditor(reinterpret_cast<uintptr_t>(parent.handle)), 1);
        editor = GetWindow(parent.handle, GW_CHILD);
        ASSERT_NE(editor, nullptr);
        host.idleEditor();
    }
    void press(int x, int y) { SendMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y)); }
};

} // namespace

TEST_F(WindowsEditorTest, OpensAChildWindowOfItsSizeAndDrawsIntoIt)
{
    open();
    RECT client{};
    GetClientRect(editor, &client);
    EXPECT_EQ(client.right - client.left, kWidth);
    EXPECT_EQ(client.bottom - client.top, kHeight);
    EXPECT_TRUE(GetWindowLongA(editor, GWL_STYLE) & WS_CHILD);

    const std::vector<uint32_t> pixels = printed(editor, kWidth, kHeight);
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    auto pixel = [&](int x, int y) { return pixels[size_t(y) * kWidth + x]; };
    EXPECT_EQ(pixel(2, 2), kBackgroundColour);
    EXPECT_EQ(pixel(kWidth - 3, kHeight - 3), kBackgroundColour);
    // The knob's face, in code-drawn pixels, inside its square.
    int face = 0;
    for (int y = kKnobTop; y < kKnobTop + kKnobSize; ++y)
        for (int x = kKnobLeft; x < kKnobLeft + kKnobSize; ++x)
            face += pixel(x, y) == kKnobFaceColour;
    EXPECT_GT(face, kKnobSize * kKnobSize / 3);

    host.closeEditor();
    EXPECT_EQ(GetWindow(parent.handle, GW_CHILD), nullptr) << "the child window outlived close";
}

TEST_F(WindowsEditorTest, DraggingTheKnobUpRaisesItsParameter)
{
    open();
    const float before = host.getParameter(kKnobParam);
    const int x = kKnobLeft + kKnobSize / 2, y = kKnobTop + kKnobSize / 2;
    press(x, y);
    for (int step = 1; step <= 5; ++step)
    {
        SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, at(x, y - 10 * step));
        host.idleEditor();
    }
    SendMessageA(editor, WM_LBUTTONUP, 0, at(x, y - 50));
    host.idleEditor();
    // 200 pixels are the whole range.
    EXPECT_NEAR(host.getParameter(kKnobParam), before + 0.25f, 0.02f);
    EXPECT_EQ(GetCapture(), nullptr) << "the mouse stayed captured after the release";
}

TEST_F(WindowsEditorTest, TheMenuPopsUpAsAnOwnedWindowAndItsEntrySetsTheParameter)
{
    open();
    press(kMenuLeft + 10, kMenuTop + 8);
    SendMessageA(editor, WM_LBUTTONUP, 0, at(kMenuLeft + 10, kMenuTop + 8));
    host.idleEditor();
    HWND popup = popupOf(parent.handle);
    ASSERT_NE(popup, nullptr) << "no popup window owned by the host's window";
    EXPECT_TRUE(GetWindowLongA(popup, GWL_STYLE) & WS_POPUP);
    RECT area{};
    GetClientRect(popup, &area);
    EXPECT_GE(area.bottom - area.top, kMenuEntries * kMenuEntryHeight);
    // Entry 2 ("Square"), in the popup's own coordinates.
    const int entryY = 1 + 2 * kMenuEntryHeight + kMenuEntryHeight / 2;
    SendMessageA(popup, WM_MOUSEMOVE, 0, at(10, entryY));
    SendMessageA(popup, WM_LBUTTONDOWN, MK_LBUTTON, at(10, entryY));
    SendMessageA(popup, WM_LBUTTONUP, 0, at(10, entryY));
    host.idleEditor();
    EXPECT_NEAR(host.getParameter(kMenuParam), 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(popupOf(parent.handle), nullptr) << "the popup stayed after the choice";
}

TEST_F(WindowsEditorTest, ABadWindowHandleMakesOpenFail)
{
    HWND gone = CreateWindowExA(0, "STATIC", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
    DestroyWindow(gone);
    for (uintptr_t bad : {uintptr_t(0), uintptr_t(0x1234), reinterpret_cast<uintptr_t>(gone)})
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(host.openEditor(bad), 0);
        EXPECT_FALSE(host.editorIsOpen());
    }
    // The editor still opens afterwards in a good window.
    open();
}

namespace
{

// The pixels of a bitmap file as the system reads it (LoadImageA).
std::vector<uint32_t> systemBitmap(const std::string& path, int& width, int& height)
{
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    std::vector<uint32_t> pixels;
    if (!bitmap) return pixels;
    BITMAP info{};
    GetObjectA(bitmap, sizeof info, &info);
    width = info.bmWidth;
    height = info.bmHeight;
    BITMAPINFO layout{};
    layout.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    layout.bmiHeader.biWidth = width;
    layout.bmiHeader.biHeight = -height;
    layout.bmiHeader.biPlanes = 1;
    layout.bmiHeader.biBitCount = 32;
    layout.bmiHeader.biCompression = BI_RGB;
    pixels.resize(size_t(width) * size_t(height));
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, bitmap, 0, UINT(height), pixels.data(), &layout, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

} // namespace

// Quillmont.dll's own editor on the GDI backend: it opens in the host's
// window at the size it reports and paints its main page from the skin's
// bitmap files.
TEST(QuillmontEditor, OpensInTheHostWindowAndPaintsTheMainPage)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("qm_editor_" + std::to_string(GetTickCount()));
    fs::create_directories(folder);
    fs::copy(fs::path(QM_PLUGIN_PATH).parent_path(), folder, fs::copy_options::recursive);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Fernlight\\Quillmont");
    {
        HostWindow parent;
        ASSERT_NE(parent.handle, nullptr);
        PluginHost host;
        ASSERT_TRUE(host.load((folder / "Quillmont.dll").string())) << host.error();
        ASSERT_TRUE(host.start(44100.0, 256));
        ERect rect{};
        ASSERT_TRUE(host.editorRect(rect));
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        EXPECT_EQ(width, 750);
        EXPECT_EQ(height, 490);
        ASSERT_EQ(host.openEditor(reinterpret_cast<uintptr_t>(parent.handle)), 1);
        HWND editor = GetWindow(parent.handle, GW_CHILD);
        ASSERT_NE(editor, nullptr);
        for (int i = 0; i < 3; ++i)
            host.idleEditor();

        int pageWidth = 0, pageHeight = 0;
        const std::vector<uint32_t> page =
            systemBitmap((folder / "QMSkins" / "Default" / "ui1.bmp").string(), pageWidth, pageHeight);
        ASSERT_GE(pageWidth, width);
        ASSERT_GE(pageHeight, height);
        const std::vector<uint32_t> shown = printed(editor, width, height);
        ASSERT_EQ(shown.size(), size_t(width) * height);
        // Most of the page is the page bitmap itself; the controls cover
        // the rest.
        size_t same = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                same += shown[size_t(y) * width + x] == page[size_t(y) * pageWidth + x];
        EXPECT_GT(same, shown.size() / 2) << same << " of " << shown.size();
        EXPECT_LT(same, shown.size()) << "no control drawn over the page";
        host.closeEditor();
        host.close();
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Fernlight\\Quillmont");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// A host that destroys its window before it closes the editor, and two
// editors of one process at once: the backend's window class is shared and
// outlives neither.
TEST_F(WindowsEditorTest, SurvivesTheHostDestroyingItsWindowFirst)
{
    open();
    DestroyWindow(parent.handle);
    parent.handle = nullptr;
    host.idleEditor();
    host.closeEditor();
    EXPECT_FALSE(host.editorIsOpen());

    HostWindow again;
    ASSERT_EQ(host.openEditor(reinterpret_cast<uintptr_t>(again.handle)), 1);
    host.idleEditor();
    EXPECT_NE(GetWindow(again.handle, GW_CHILD), nullptr);
    host.closeEditor();
}

TEST_F(WindowsEditorTest, TwoEditorsAtOnceEachKeepTheirWindow)
{
    open();
    HostWindow secondParent;
    PluginHost second;
    ASSERT_TRUE(second.load(QM_GUI_FIXTURE_PATH)) << second.error();
    ASSERT_EQ(second.openEditor(reinterpret_cast<uintptr_t>(secondParent.handle)), 1);
    second.idleEditor();
    HWND secondEditor = GetWindow(secondParent.handle, GW_CHILD);
    ASSERT_NE(secondEditor, nullptr);
    second.closeEditor();
    // The first still works: its window, its drawing and its mouse.
    host.idleEditor();
    ASSERT_TRUE(IsWindow(editor));
    EXPECT_EQ(printed(editor, kWidth, kHeight)[size_t(2) * kWidth + 2], kBackgroundColour);
    const float before = host.getParameter(kKnobParam);
    const int x = kKnobLeft + kKnobSize / 2, y = kKnobTop + kKnobSize / 2;
    press(x, y);
    SendMessageA(editor, WM_MOUSEMOVE, MK_LBUTTON, at(x, y - 40));
    SendMessageA(editor, WM_LBUTTONUP, 0, at(x, y - 40));
    host.idleEditor();
    EXPECT_GT(host.getParameter(kKnobParam), before);
    // A third opens after both closed and one class registration ended.
    host.closeEditor();
    HostWindow third;
    EXPECT_EQ(host.openEditor(reinterpret_cast<uintptr_t>(third.handle)), 1);
}
