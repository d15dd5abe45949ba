// A private X server for the window tests: Xvfb started with -displayfd so
// that it picks a free display, DISPLAY pointed at it for this process,
// and the server stopped again at the end of the test program.
#pragma once

#include <string>
#include <sys/types.h>

class XvfbServer
{
public:
    XvfbServer();  // starts the server; display() empty when that failed
    ~XvfbServer(); // stops it
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};
