// A private X server for a test program: Xvfb started with -displayfd so
// that it picks a free display number itself (several test programs and
// helpers run at once), DISPLAY pointed at it, and the server ended when
// the program ends, also when the program dies (the child gets SIGKILL
// when its parent goes). XvfbEnvironment starts one per test program.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/types.h>

class XvfbServer
{
public:
    XvfbServer() = default;
    ~XvfbServer(); // stop()

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server (screen 0 of width x height at 24 bits) and sets
    // DISPLAY. False with the reason in error() when Xvfb is missing or
    // does not report a display within 20 seconds.
    bool start(int width = 1280, int height = 1024);
    void stop();
    const std::string& displayName() const { return name; }
    const std::string& error() const { return lastError; }

private:
    pid_t pid = -1;
    std::string name;
    std::string lastError;
};

// The program's server: started before the first test, stopped after the
// last. A test program registers it once at namespace scope:
//   const auto* xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
class XvfbEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override { server.stop(); }
    static const std::string& displayName();

private:
    XvfbServer server;
};
