// Shared pieces of the fuzz targets: a private temporary folder for the
// files a target writes (settings, install folder, preset files), and the
// check that rendered samples are finite. A failed check aborts, which
// libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz
{
// A folder under /tmp made once per process and removed at exit.
const std::string& scratchFolder();

// Writes bytes to a file in the scratch folder; returns its path.
std::string writeScratchFile(const char* name, const void* data, size_t size);

inline void requireFinite(const float* samples, int count, const char* what)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(samples[i]))
        {
            std::fprintf(stderr, "%s: sample %d is %g\n", what, i, static_cast<double>(samples[i]));
            std::abort();
        }
}

inline void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}
} // namespace fuzz
