// Decimation by two of a stereo pair of buffers, in place: a fourth-order
// polyphase half-band IIR low-pass (two branches of two allpass sections)
// followed by keeping every second frame. Both channels of both branches run
// as one four-lane vector per pair of frames: lanes {first A, second A,
// first B, second B}, branch A on the even frame and branch B on the odd one,
// the only frames each branch gives the output. The engine chains two of them
// to go from four times the host rate to the host rate. History carries
// across calls, so that the stages see one unbroken signal, until the owner
// clears it.
#pragma once

#include "dsp/Buffers.h"

// Largest frame count one call takes (the work buffer holds this many).
constexpr int kHalfbandMaxFrames = 1028;

struct HalfbandDecimator
{
    struct Stage
    {
        AlignedBuffer coef; // allpass coefficient per lane
        // Last input and output of each lane's chain: branch A's of the last
        // even frame, branch B's of the last odd frame.
        AlignedBuffer x1, y1;

        Stage();
    };

    Stage stages[2];
    AlignedBuffer work;  // kHalfbandMaxFrames / 2 pairs of four lanes
    AlignedBuffer carry; // lanes 0, 1: branch B of the previous call's last frame
    AlignedBuffer gain;  // {0.5, 0.5, 0, 0}

    HalfbandDecimator();
    HalfbandDecimator(const HalfbandDecimator&) = delete;
    HalfbandDecimator& operator=(const HalfbandDecimator&) = delete;

    // Reads count frames from first and second and writes count / 2 frames
    // back to their starts. count is even, 2 .. kHalfbandMaxFrames.
    void process(int count, float* first, float* second);
    // first.process(count, a, b) and then second.process(count / 2, a, b),
    // exactly, in one pass over the frames, so that the two decimators'
    // chains overlap: four frames in, one frame out. count is a multiple of
    // four (otherwise the two calls run one after the other).
    static void processTwice(HalfbandDecimator& first, HalfbandDecimator& second, int count,
                             float* a, float* b);
    // Forgets the signal so far: the next call starts as after construction.
    void clear();
};
