// A wave for the oscillator tests: one cycle of n samples holding the
// harmonics 1 to `harmonics` at amplitude 1/k, harmonic k started at phase
// k times `phaseStep` (so that the peaks of a saw need not line up),
// divided by `divisor`, with all its filtered levels built.
#pragma once

#include "dsp/WaveSlot.h"

#include <cmath>

inline void buildHarmonicWave(WaveSlot& slot, int n, float baseFrequency, int harmonics,
                              double divisor, double phaseStep = 0.0)
{
    const double pi = std::acos(-1.0);
    slot.baseFrequency = baseFrequency;
    slot.allocateSamples(n);
    for (int i = 0; i < n; ++i)
    {
        double x = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            x += std::sin(2.0 * pi * k * i / n + phaseStep * k) / k;
        slot.levelSamples(0)[i] = static_cast<float>(x / divisor);
    }
    slot.setGuards(0);
    slot.buildLevels();
}
