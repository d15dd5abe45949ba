// The 291-tap linear-phase FIR low-pass that band-limits the wave ROM's
// levels. Nine coefficient sets, one per filtered level, are Kaiser-windowed
// sincs with about 60 dB of stopband attenuation and a transition band
// 0.0125 cycles per sample wide; they are designed once, on first use, held
// in single precision and applied in double precision.
#pragma once

#include <cstdint>

constexpr int kFirTaps = 291;
constexpr int kFirSets = 9;

struct FirLowpass
{
    double coef[kFirTaps];    // coef[j] weighs the input j samples old
    double history[kFirTaps]; // circular buffer of the last kFirTaps inputs
    int32_t index = 0;        // where the next input is written

    FirLowpass(); // loads set 0

    // Copies coefficient set `set` (0 to 8) into coef and clears the history.
    void loadSet(int set);
    void clear();
    // One input in, one output out.
    double tick(double x);
};
