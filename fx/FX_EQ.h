// A mono three-band equaliser: a low shelf at 400 Hz, a two-octave peak at
// 800 Hz and a high shelf at 800 Hz, run in that order in place. Each band is
// a second-order section in transposed direct form II; its setter turns a gain
// in dB into coefficients for gSampleRate * rateMultiplier. A band's full
// gain is twice the dB handed to its setter.
#pragma once

#include <cstdint>

class FX_EQ
{
public:
    float peakState[2] = {}; // s1, s2
    float lowState[2] = {};
    float highState[2] = {};
    float low[5] = {}; // a1, a2, b0, b1, b2 (a0 = 1)
    float high[5] = {};
    float peak[5] = {};
    int32_t rateMultiplier = 1; // the owner writes it before calling the setters
    // The dB last handed to each setter, so that retune can redesign the
    // bands for a new sample rate.
    float lowGain = 0.0f;
    float midGain = 0.0f;
    float highGain = 0.0f;

    FX_EQ();

    // Gains outside -24..+24 dB (or not numbers) count as 0 dB.
    void setLow(float gainDb);
    void setMid(float gainDb);
    void setHigh(float gainDb);
    // Redesigns all three bands with their current gains for the current
    // gSampleRate and rateMultiplier; the states are kept.
    void retune();

    void process(float* buffer, int count);
    // first through a and second through b, each exactly as process() would,
    // in one loop so that the two recursions overlap.
    static void processPair(FX_EQ& a, FX_EQ& b, float* first, float* second, int count);
    // Forgets the signal so far; gains and coefficients stay.
    void clearHistory();
};
