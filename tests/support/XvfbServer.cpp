// Starting and ending the test program's Xvfb.
#include "support/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Xvfb needs a moment to load its keymap on a busy machine.
constexpr int kStartTimeoutMs = 20000;

std::string programDisplay;

} // namespace

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start(int width, int height)
{
    stop();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
    {
        lastError = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Everything the child needs is made before fork: only exec follows.
    std::string fdText = std::to_string(pipeFds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -noreset: by default the server resets when its last client goes, and
    // refuses connections meanwhile; a test that closes its only connection
    // and opens the next would then fail now and then.
    const char* argv[] = {"Xvfb",         "-displayfd", fdText.c_str(), "-screen",  "0",
                          screen.c_str(), "-nolisten",  "tcp",          "-noreset", nullptr};
    pid_t parent = getpid();
    pid = fork();
    if (pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127); // the parent already went
        fcntl(pipeFds[1], F_SETFD, 0);       // the write end survives exec
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvp("Xvfb", const_cast<char* const*>(argv));
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0)
    {
        close(pipeFds[0]);
        lastError = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // Xvfb writes the display number and a line end once it accepts clients.
    std::string number;
    pollfd wait{pipeFds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&wait, 1, kStartTimeoutMs) > 0)
    {
        char buffer[32];
        ssize_t got = read(pipeFds[0], buffer, sizeof(buffer));
        if (got <= 0) break;
        number.append(buffer, static_cast<size_t>(got));
    }
    close(pipeFds[0]);
    if (number.find('\n') == std::string::npos)
    {
        lastError = "Xvfb did not report a display (is the package xvfb installed?)";
        stop();
        return false;
    }
    number.resize(number.find('\n'));
    name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    return true;
}

void XvfbServer::stop()
{
    if (pid > 0)
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
    name.clear();
}

void XvfbEnvironment::SetUp()
{
    ASSERT_TRUE(server.start()) << server.error();
    programDisplay = server.displayName();
}

const std::string& XvfbEnvironment::displayName()
{
    return programDisplay;
}
