// Helpers of the editor tests: the temporary folder and scoped environment
// of support/TempDir.h, text files, and a wait for something the editor
// does beside the test (a dialog process) with a generous deadline.
#pragma once

#include "support/TempDir.h"

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Polls until done() or 20 s have passed; true when done.
template <typename Done> bool waitFor(Done&& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
