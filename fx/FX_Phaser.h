// A mono phaser: ten first-order allpass stages in series with feedback from
// the last stage to the input. Their common break frequency sweeps between
// minW and maxW (fractions of the Nyquist frequency) under a 0..1 modulation
// signal; the wet signal is added to the dry one.
#pragma once

constexpr int kPhaserStages = 10;

class FX_Phaser
{
public:
    float stageState[kPhaserStages] = {};
    float minW = 0.0f; // the owner writes both limits and feedback before each call
    float maxW = 0.0f;
    float feedback = 0.87f;
    float lastOutput = 0.0f;

    // In place; modulation (null: stay at minW) holds count values.
    void process(float* buffer, int count, const float* modulation, float mix);
};
