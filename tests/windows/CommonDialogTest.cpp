// The MultiEnv preset dialogs on Windows, the system's common dialogs under
// wine: a helper thread plays the user, cancelling or typing a name and
// confirming, and answering the question the save dialog asks before it
// replaces a file.
#include "editor/FileDialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <windows.h>

namespace
{

namespace fs = std::filesystem;

// The file name box of the common dialogs (cmb13, with edt1 in older
// layouts).
constexpr int kFileNameCombo = 0x47C;
constexpr int kFileNameEdit = 0x480;

// The next visible dialog box (class "#32770") of this process other than
// `other`, waited for up to ten seconds (the first dialog of a fresh wine
// prefix takes about two).
HWND waitForDialog(HWND other = nullptr)
{
    for (int i = 0; i < 1000; ++i)
    {
        struct Search
        {
            HWND other, found;
        } search{other, nullptr};
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL
            {
                auto* s = reinterpret_cast<Search*>(context);
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                char name[16] = {};
                GetClassNameA(window, name, sizeof name);
                if (process == GetCurrentProcessId() && window != s->other &&
                    std::string(name) == "#32770" && IsWindowVisible(window))
                {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

void typeName(HWND dialog, const std::string& name)
{
    if (!SetDlgItemTextA(dialog, kFileNameCombo, name.c_str()))
        SetDlgItemTextA(dialog, kFileNameEdit, name.c_str());
}

struct Folder
{
    fs::path path = fs::temp_directory_path() / ("qm_dialog_" + std::to_string(GetTickCount()));
    Folder() { fs::create_directories(path); }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

TEST(CommonDialog, IsTheBackendOnWindows)
{
    EXPECT_EQ(chooseFileDialogBackend(), FileDialogBackend::Common);
}

// A record of the wrong size would make the dialog refuse to show at all:
// start would report failure rather than a cancel.
TEST(CommonDialog, CancellingTheOpenDialogChoosesNothing)
{
    std::unique_ptr<FileDialog> dialog = makeSystemFileDialog(FileDialogBackend::Common);
    std::atomic<bool> seen{false};
    std::thread user(
        [&]
        {
            if (HWND box = waitForDialog())
            {
                seen = true;
                PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
            }
        });
    EXPECT_TRUE(dialog->start(FileDialogKind::Open, "", 0));
    user.join();
    EXPECT_TRUE(seen) << "no dialog showed";
    EXPECT_EQ(dialog->poll(), FileDialogState::Cancelled);
}

TEST(CommonDialog, OpenHandsBackTheTypedFile)
{
    Folder folder;
    const fs::path preset = folder.path / "lfo.env";
    std::ofstream(preset, std::ios::binary) << std::string(1040, '\0');
    std::unique_ptr<FileDialog> dialog = makeSystemFileDialog(FileDialogBackend::Common);
    std::thread user(
        [&]
        {
            if (HWND box = waitForDialog())
            {
                typeName(box, preset.string());
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        });
    ASSERT_TRUE(dialog->start(FileDialogKind::Open, "", 0));
    user.join();
    ASSERT_EQ(dialog->poll(), FileDialogState::Chosen);
    EXPECT_TRUE(fs::equivalent(dialog->path(), preset)) << dialog->path();
}

// Saving over an existing preset asks first; the answer No leaves the
// dialog open, Yes takes the name.
TEST(CommonDialog, SavingOverAFileAsksBeforeReplacingIt)
{
    Folder folder;
    const fs::path preset = folder.path / "keep.env";
    std::ofstream(preset, std::ios::binary) << "old";
    std::unique_ptr<FileDialog> dialog = makeSystemFileDialog(FileDialogBackend::Common);
    std::atomic<bool> asked{false};
    std::thread user(
        [&]
        {
            HWND box = waitForDialog();
            if (!box) return;
            typeName(box, preset.string());
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            if (HWND question = waitForDialog(box))
            {
                asked = true;
                PostMessageA(question, WM_COMMAND, IDYES, 0);
            }
            else
                PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        });
    ASSERT_TRUE(dialog->start(FileDialogKind::Save, "", 0));
    user.join();
    EXPECT_TRUE(asked) << "no question before replacing the file";
    ASSERT_EQ(dialog->poll(), FileDialogState::Chosen);
    EXPECT_TRUE(fs::equivalent(dialog->path(), preset)) << dialog->path();
}
