// The MultiEnv preset dialogs on Windows: the system's common open and save
// dialogs through one OPENFILENAMEA record filled afresh for each, with the
// filter "MultiEnv Presets (*.env)", the file name buffer pre-filled with
// the last name, an empty initial folder, no owner, title or default
// extension. The save dialog asks before replacing a file. The dialogs are
// modal, with their own message loop, so the answer is there when start
// returns.
#include "editor/FileDialog.h"

#include <cstdlib>
#include <cstring>

#include <windows.h>
#include <commdlg.h>

namespace
{

class CommonFileDialog : public FileDialog
{
public:
    bool start(FileDialogKind kind, const char* initialName, unsigned long) override
    {
        char name[kDialogPathSize] = {};
        if (initialName != nullptr) std::strncpy(name, initialName, sizeof name - 1);
        OPENFILENAMEA record{};
        // The record's own size on this platform: the 32-bit layout's 76
        // bytes make the 64-bit dialogs refuse with CDERR_STRUCTSIZE.
        record.lStructSize = sizeof(OPENFILENAMEA);
        record.lpstrFilter = "MultiEnv Presets (*.env)\0*.env\0";
        record.nFilterIndex = 1;
        record.lpstrFile = name;
        record.nMaxFile = sizeof name;
        record.lpstrInitialDir = "";
        // Saving over an existing preset asks first.
        record.Flags = kind == FileDialogKind::Save ? OFN_OVERWRITEPROMPT : 0;
        const BOOL confirmed =
            kind == FileDialogKind::Open ? GetOpenFileNameA(&record) : GetSaveFileNameA(&record);
        if (!confirmed)
        {
            // 0: the user cancelled; anything else: no dialog was shown.
            state = FileDialogState::Cancelled;
            return CommDlgExtendedError() == 0;
        }
        name[sizeof name - 1] = '\0';
        chosen = name;
        state = chosen.empty() ? FileDialogState::Cancelled : FileDialogState::Chosen;
        return true;
    }
    FileDialogState poll() override { return state; }
    void cancel() override { state = FileDialogState::Cancelled; }

private:
    FileDialogState state = FileDialogState::Cancelled;
};

} // namespace

FileDialogBackend chooseFileDialogBackend()
{
    const char* choice = std::getenv("QM_FILE_DIALOG");
    if (choice != nullptr && std::strcmp(choice, "builtin") == 0) return FileDialogBackend::Builtin;
    return FileDialogBackend::Common;
}

std::unique_ptr<FileDialog> makeSystemFileDialog(FileDialogBackend)
{
    return std::make_unique<CommonFileDialog>();
}
