// Dialog programs as child processes: started by posix_spawnp with an
// argument vector (no shell ever sees the file name), stdout through a
// non-blocking pipe, every other descriptor of the host closed in the child,
// and ended by its process id.
#include "editor/FileDialog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

extern char** environ;

namespace
{
// More than any usable answer; the rest is read and dropped.
constexpr size_t kMaxOutput = 4096;
// How long a dialog asked to end may take before it is killed.
constexpr int kTerminateWaitMs = 200;

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folders = path;
    size_t start = 0;
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        if (folder.empty()) folder = ".";
        if (access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool onKdeDesktop()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (desktop != nullptr && std::strstr(desktop, "KDE") != nullptr) return true;
    const char* full = std::getenv("KDE_FULL_SESSION");
    return full != nullptr && std::strcmp(full, "true") == 0;
}

void sleepMs(int ms)
{
    timespec t{0, ms * 1000000L};
    nanosleep(&t, nullptr);
}
} // namespace

FileDialogBackend chooseFileDialogBackend()
{
    if (const char* choice = std::getenv("QM_FILE_DIALOG"))
    {
        if (std::strcmp(choice, "zenity") == 0) return FileDialogBackend::Zenity;
        if (std::strcmp(choice, "kdialog") == 0) return FileDialogBackend::KDialog;
        if (std::strcmp(choice, "builtin") == 0) return FileDialogBackend::Builtin;
    }
    if (onKdeDesktop() && onPath("kdialog")) return FileDialogBackend::KDialog;
    if (onPath("zenity")) return FileDialogBackend::Zenity;
    if (onPath("kdialog")) return FileDialogBackend::KDialog;
    return FileDialogBackend::Builtin;
}

std::vector<std::string> dialogArguments(FileDialogBackend backend, FileDialogKind kind,
                                         const char* initialName, unsigned long parentWindow)
{
    const std::string name = initialName != nullptr ? initialName : "";
    const bool save = kind == FileDialogKind::Save;
    std::vector<std::string> args;
    if (backend == FileDialogBackend::KDialog)
    {
        args = {"kdialog"};
        if (parentWindow != 0) args.insert(args.end(), {"--attach", std::to_string(parentWindow)});
        args.push_back(save ? "--getsavefilename" : "--getopenfilename");
        args.push_back(name.empty() ? "." : name);
        args.push_back("*.env|MultiEnv Presets (*.env)");
        return args;
    }
    args = {"zenity", "--file-selection"};
    if (save) args.insert(args.end(), {"--save", "--confirm-overwrite"});
    args.push_back("--file-filter=MultiEnv Presets (*.env) | *.env");
    if (!name.empty()) args.push_back("--filename=" + name);
    if (parentWindow != 0) args.push_back("--attach=" + std::to_string(parentWindow));
    return args;
}

bool parseDialogOutput(const std::string& output, std::string& path)
{
    std::string line = output;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.empty() || line.size() >= size_t(kDialogPathSize)) return false;
    if (line.find_first_of("\r\n") != std::string::npos) return false;
    if (line.find('\0') != std::string::npos) return false;
    path = line;
    return true;
}

ProgramFileDialog::~ProgramFileDialog()
{
    cancel();
}

bool ProgramFileDialog::start(FileDialogKind kind, const char* initialName,
                              unsigned long parentWindow)
{
    cancel();
    chosen.clear();
    output.clear();
    overflow = false;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;

    const std::vector<std::string> args = dialogArguments(backend, kind, initialName, parentWindow);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing of the host (its sockets, its pipes) reaches the dialog.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A process group of its own, so that ending the dialog ends whatever it
    // started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (failed != 0)
    {
        close(fds[0]);
        return false;
    }
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    child = pid;
    pipeFd = fds[0];
    state = FileDialogState::Running;
    return true;
}

bool ProgramFileDialog::drainPipe()
{
    if (pipeFd < 0) return true;
    char buffer[1024];
    for (;;)
    {
        const ssize_t n = read(pipeFd, buffer, sizeof buffer);
        if (n > 0)
        {
            if (output.size() + size_t(n) <= kMaxOutput)
                output.append(buffer, size_t(n));
            else
                overflow = true;
            continue;
        }
        if (n == 0) return true;
        if (errno == EINTR) continue;
        return errno != EAGAIN && errno != EWOULDBLOCK; // a broken pipe counts as its end
    }
}

FileDialogState ProgramFileDialog::finish(bool exitedWell)
{
    closePipe();
    child = -1;
    std::string path;
    state = exitedWell && !overflow && parseDialogOutput(output, path) ? FileDialogState::Chosen
                                                                       : FileDialogState::Cancelled;
    if (state == FileDialogState::Chosen) chosen = path;
    return state;
}

FileDialogState ProgramFileDialog::poll()
{
    if (state != FileDialogState::Running) return state;
    const bool atEnd = drainPipe();
    int status = 0;
    const pid_t reaped = waitpid(child, &status, WNOHANG);
    if (reaped == child)
    {
        drainPipe(); // the child is gone: what it wrote is all in the pipe
        return finish(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    if (reaped < 0 && errno == ECHILD && atEnd)
    {
        // The host reaped the child itself; its output is the only answer.
        return finish(true);
    }
    return state;
}

void ProgramFileDialog::cancel()
{
    if (child > 0)
    {
        kill(-child, SIGTERM);
        int status = 0;
        pid_t reaped = 0;
        for (int waited = 0; waited < kTerminateWaitMs; waited += 5)
        {
            reaped = waitpid(child, &status, WNOHANG);
            if (reaped != 0) break;
            sleepMs(5);
        }
        if (reaped == 0)
        {
            kill(-child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        }
        child = -1;
    }
    closePipe();
    if (state == FileDialogState::Running) state = FileDialogState::Cancelled;
}

void ProgramFileDialog::closePipe()
{
    if (pipeFd >= 0) close(pipeFd);
    pipeFd = -1;
}
