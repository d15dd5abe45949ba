#include "fx/FX_Phaser.h"

#include "dsp/HalfbandDecimator.h"
#include "dsp/SafeMath.h"
#include "dsp/Simd.h"

#include <algorithm>

namespace
{
// One phaser's stages and feedback in locals while a buffer runs, so that
// they need not pass through memory the buffer might share.
struct Stages
{
    float state[kPhaserStages];
    float minW, maxW, feedback, lastOutput;

    explicit Stages(const FX_Phaser& p)
        : minW(p.minW), maxW(p.maxW), feedback(p.feedback), lastOutput(p.lastOutput)
    {
        std::copy(p.stageState, p.stageState + kPhaserStages, state);
    }

    void keep(FX_Phaser& p) const
    {
        std::copy(state, state + kPhaserStages, p.stageState);
        p.lastOutput = lastOutput;
    }

    float run(float in, const float* modulation, int i, float mix)
    {
        // The offset keeps the stages away from denormal values.
        const float x = in + 1e-11f;
        // Not-a-number counts as 0: it would otherwise stay in the stages for good.
        const float p = modulation ? clampOrLow(modulation[i], 0.0f, 1.0f) : 0.0f;
        const float w = minW + (maxW - minW) * p;
        const float a = (1.0f - w) / (1.0f + w);
        float v = x + lastOutput * feedback;
        for (float& s : state)
        {
            const float y = s - a * v;
            s = v + a * y;
            v = y;
        }
        lastOutput = v;
        return x + v * mix;
    }
};
} // namespace

void FX_Phaser::process(float* buffer, int count, const float* modulation, float mix)
{
    Stages stages(*this);
    for (int i = 0; i < count; ++i)
        buffer[i] = stages.run(buffer[i], modulation, i, mix);
    stages.keep(*this);
}

void FX_Phaser::processPair(FX_Phaser& a, FX_Phaser& b, float* first, float* second, int count,
                            const float* firstMod, const float* secondMod, float mix)
{
    Stages left(a), right(b);
    for (int i = 0; i < count; ++i)
    {
        first[i] = left.run(first[i], firstMod, i, mix);
        second[i] = right.run(second[i], secondMod, i, mix);
    }
    left.keep(a);
    right.keep(b);
}

void FX_Phaser::processPairDecimated(FX_Phaser& forA, FX_Phaser& forB, HalfbandDecimator& high,
                                     HalfbandDecimator& low, int count, float* a, float* b,
                                     float* outA, float* outB, const float* modA,
                                     const float* modB, float mix)
{
    if (count < 1 || 4 * count > kHalfbandMaxFrames)
    {
        HalfbandDecimator::processTwice(high, low, 4 * count, a, b);
        for (int j = 0; j < count; ++j)
        {
            outA[j] = a[j];
            outB[j] = b[j];
        }
        processPair(forA, forB, outA, outB, count, modA, modB, mix);
        return;
    }
    HalfbandDecimator::Twice decimate(high, low);
    Stages left(forA), right(forB);
    for (int j = 0; j < count; ++j)
    {
        const Float4 frame = decimate.next(a, b, j);
        outA[j] = left.run(lane(frame, 0), modA, j, mix);
        outB[j] = right.run(lane(frame, 1), modB, j, mix);
    }
    decimate.keep(high, low);
    left.keep(forA);
    right.keep(forB);
}
