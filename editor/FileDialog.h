// The file dialogs of the MultiEnv preset menus. A dialog runs beside the
// window: it is started from a control's report and looked at from the
// window's idle calls until the user has chosen or cancelled, so that no
// host call waits for the user. Backends: the desktop's own dialog program
// (zenity, or kdialog under KDE), started without a shell and read through a
// pipe, and a dialog drawn by the editor itself when neither is installed.
// QM_FILE_DIALOG=zenity|kdialog|builtin picks one.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

// Longest path a dialog may hand back: the preset name buffer holds 260
// characters with the NUL.
inline constexpr int kDialogPathSize = 260;

enum class FileDialogKind
{
    Open,
    Save,
};

enum class FileDialogState
{
    Running,
    Chosen,    // path() holds the choice
    Cancelled, // the user cancelled, or the dialog gave nothing usable
};

enum class FileDialogBackend
{
    Zenity,
    KDialog,
    Builtin,
};

class FileDialog
{
public:
    virtual ~FileDialog() = default;
    // Shows the dialog, pre-filled with initialName (may be empty), over the
    // X window `parentWindow` (0 when unknown). False when it cannot be
    // shown at all (for a program: not installed).
    virtual bool start(FileDialogKind kind, const char* initialName, unsigned long parentWindow) = 0;
    // Looks without waiting.
    virtual FileDialogState poll() = 0;
    // Ends a running dialog at once; afterwards poll() says Cancelled.
    virtual void cancel() = 0;
    const std::string& path() const { return chosen; }
    // True for a dialog drawn inside the editor's frame: it must end before
    // the frame's views are taken down.
    virtual bool livesInFrame() const { return false; }

protected:
    std::string chosen;
};

// The backend QM_FILE_DIALOG names, else kdialog on a KDE desktop that has
// it, else zenity when installed, else the built-in dialog.
FileDialogBackend chooseFileDialogBackend();

// The argument vector (program name first) that shows a dialog program.
std::vector<std::string> dialogArguments(FileDialogBackend backend, FileDialogKind kind,
                                         const char* initialName, unsigned long parentWindow);

// The chosen path in a dialog program's output: one line of 1 to 259
// characters, with or without its line end. False for anything else.
bool parseDialogOutput(const std::string& output, std::string& path);

class CFrame;

// The dialog drawn by the editor itself, over the frame's page: a path
// field, the .env files of the folder, OK and Cancel (and a question before
// replacing a file). Null without a frame.
std::unique_ptr<FileDialog> makeBuiltinFileDialog(CFrame* frame);

// A dialog program in a child process of its own.
class ProgramFileDialog : public FileDialog
{
public:
    explicit ProgramFileDialog(FileDialogBackend backend) : backend(backend) {}
    ~ProgramFileDialog() override; // cancel()

    bool start(FileDialogKind kind, const char* initialName, unsigned long parentWindow) override;
    FileDialogState poll() override;
    void cancel() override;

    pid_t childProcess() const { return child; }

private:
    // Takes what the pipe holds; true at its end.
    bool drainPipe();
    FileDialogState finish(bool exitedWell);
    void closePipe();

    FileDialogBackend backend;
    pid_t child = -1;
    int pipeFd = -1;
    bool overflow = false; // more output than any usable answer
    std::string output;
    FileDialogState state = FileDialogState::Cancelled;
};
