// The clock and the figure the render benchmarks report: "realtime", a
// plain factor, seconds of audio rendered per second of this thread's CPU
// time (200 is two hundred times faster than the audio plays).
#pragma once

#include <ctime>

// The render's piece and rate: a common host block at 44100 Hz.
constexpr int kBenchPiece = 256;
constexpr int kBenchRate = 44100;

// CPU time of this thread, the time the benchmark library's CPU column
// counts.
inline double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// "realtime" for `pieces` pieces rendered in cpuSeconds (0 where no time
// was measured). A plain number, not a rate: the library would print a
// rate as "214/s".
inline double realtimeFactor(double pieces, double cpuSeconds)
{
    return cpuSeconds > 0.0 ? pieces * kBenchPiece / kBenchRate / cpuSeconds : 0.0;
}
