// Smooths a value that jumps (a parameter, a glide start) into a per-sample
// ramp: a one-pole approach, or a linear one with a fixed step. Settled when
// current equals target exactly, which render makes so once the distance is
// below 0.0001; owners test that equality to skip settled smoothers.
#pragma once

#include "dsp/Buffers.h"

#include <cstdint>

struct Interpolator
{
    BlockBuffer output;
    float current = 0.0f;
    float target = 0.0f;
    float coefficient = 0.001f; // one-pole: fraction of the distance per sample; linear: step
    uint8_t linear = 0;

    // Writes exactly count values into output.out; a count of 0 snaps to the target.
    void render(int count);
};
