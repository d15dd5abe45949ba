// What the oscillator tests feed their oscillators: a wave of chosen
// harmonics, and one voice's modulation buffers with the record the
// oscillator reads.
#pragma once

#include "dsp/Globals.h"
#include "dsp/VoiceBlockParams.h"
#include "dsp/WaveSlot.h"

#include <cmath>
#include <vector>

// One cycle of n samples holding the harmonics 1 to `harmonics` at
// amplitude 1/k, harmonic k started at phase k times `phaseStep` (so that
// the peaks of a saw need not line up), divided by `divisor`, with all its
// filtered levels built.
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

// One voice's oscillator inputs for blocks of up to MostCount host samples:
// the modulation buffers, the FM modulator at the four-times rate (with
// room past its end) and the record that points at them.
template <int MostCount> struct OscillatorInputs
{
    std::vector<float> pitch = std::vector<float>(MostCount);
    std::vector<float> oscPitch = std::vector<float>(MostCount);
    std::vector<float> clone = std::vector<float>(MostCount);
    std::vector<float> depth = std::vector<float>(MostCount);
    std::vector<float> modulator = std::vector<float>(kOversampling * MostCount + 16);
    VoiceBlockParams params;
};
