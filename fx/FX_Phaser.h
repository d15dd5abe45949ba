// A mono phaser: ten first-order allpass stages in series with feedback from
// the last stage to the input. Their common break frequency sweeps between
// minW and maxW (fractions of the Nyquist frequency) under a 0..1 modulation
// signal; the wet signal is added to the dry one.
#pragma once

struct HalfbandDecimator;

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
    // first through a under firstMod and second through b under secondMod,
    // each exactly as process() would, in one loop so that the two chains of
    // stages overlap.
    static void processPair(FX_Phaser& a, FX_Phaser& b, float* first, float* second, int count,
                            const float* firstMod, const float* secondMod, float mix);
    // HalfbandDecimator::processTwice(high, low, 4 * count, a, b), its output
    // frames into outA and outB (not back into a and b), and then
    // processPair(forA, forB, outA, outB, count, modA, modB, mix), exactly,
    // in one loop: the decimators' chains and the phasers' overlap. Falls
    // back to the calls one after the other where processTwice would. The
    // loop leaves the machine time to fetch memory that later work needs:
    // the prefetchCount cache lines at prefetch[0 ..] are asked for, spread
    // over the samples (none in the fall-back).
    static void processPairDecimated(FX_Phaser& forA, FX_Phaser& forB, HalfbandDecimator& high,
                                     HalfbandDecimator& low, int count, float* a, float* b,
                                     float* outA, float* outB, const float* modA, const float* modB,
                                     float mix, const void* const* prefetch = nullptr,
                                     int prefetchCount = 0);
};
