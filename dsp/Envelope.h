// The exponential ADSR envelope of every voice (amplitude, filter and free
// envelope), rendered once per block at the host rate. Stage times follow
// 20 x^8 + 10 x^4 + 0.0002 seconds of a setting x in 0..1; the release aims
// below zero so that it reaches silence in finite time.
#pragma once

#include "dsp/Buffers.h"

#include <cstdint>

enum EnvStage : int32_t
{
    EnvAttack = 0,
    EnvDecay = 1,
    EnvSustain = 2,
    EnvRelease = 3,
    EnvOff = 4,
};

struct Envelope
{
    BlockBuffer output;
    EnvStage stage = EnvOff;
    float attackCoef;
    float decayCoef;
    float sustain = 0.1f; // fraction of peak, 0..1
    float releaseCoef;
    float level = 0.0f; // the value the next sample starts from
    float peak = 1.0f;
    // A held envelope (sustain or off) fills its whole block with one
    // value; while it stays so, the next blocks find that value in place.
    // The first heldSamples samples of output.out hold heldValue. Code that
    // gives output new storage (allocateFresh) calls outputReplaced().
    int32_t heldSamples = 0;
    float heldValue = 0.0f;

    Envelope();

    // Settings 0..1; the stage and level carry on with the new values.
    void set(float attack, float decay, float sustainLevel, float release, float peakLevel);
    void start();
    void release();
    // A 1 ms release until the next set(), for a stolen voice.
    void fastRelease();
    // Writes exactly count values into output.out (values already there
    // from a held block are left in place).
    void render(int count);
    void outputReplaced() { heldSamples = 0; }
    // Renders several envelopes (of several voices) exactly as render(count)
    // would, four side by side: their level sums, each a chain of rounded
    // steps that waits on the one before, then overlap.
    static void renderLanes(Envelope* const* envelopes, int number, int count);

private:
    // The value a held stage fills its block with; false for a moving stage.
    bool heldFill(float& value) const;
};
