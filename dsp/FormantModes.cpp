#include "dsp/FormantModes.h"

#include "dsp/Tables.h"
#include "dsp/VoiceFilterBank.h"

const float formantTable[kFormantSets][kFormantsPerVowel][kFormantVowels] = {
    {
        {300, 375, 530, 620, 700, 610, 400, 350, 500, 400},
        {1950, 1810, 1500, 1490, 1200, 1000, 720, 640, 1200, 1150},
        {2750, 2500, 2500, 2250, 2600, 2600, 2500, 2550, 2675, 2500},
    },
    {
        {400, 475, 550, 600, 700, 625, 425, 400, 550, 550},
        {2250, 2100, 1750, 1650, 1300, 1240, 900, 800, 1300, 1350},
        {3300, 3450, 3250, 3000, 3250, 3250, 3375, 3250, 3250, 3050},
    },
};

const int formantVowelPairs[3][2] = {{0, 3}, {7, 9}, {1, 4}};

namespace
{
constexpr float kResonanceFactor[kFormantsPerVowel] = {0.5f, 0.72f, 0.8f};
constexpr float kOutputWeight[kFormantsPerVowel] = {0.9f, 0.6f, 0.2f};
// Just inside the turning points (+-4.0825) of z - 0.02 z^3.
constexpr float kSoftClipLimit = 4.07f;
} // namespace

void VoiceFilterBank::setFormantCoefficients(int lane, int steps, const ModInput& cutoff,
                                             const ModInput& cutoff2, const ModInput& resonance,
                                             const ModInput& resonance2)
{
    const int pairIndex = (mode < kFilterFormant1   ? kFilterFormant1
                           : mode > kFilterFormant3 ? kFilterFormant3
                                                    : mode) -
                          kFilterFormant1;
    const int a = formantVowelPairs[pairIndex][0];
    const int b = formantVowelPairs[pairIndex][1];
    const auto& set = formantTable[linked != 0 ? 1 : 0];
    for (int k = 0; k < steps; ++k)
    {
        const int at = kFilterBankControlStep * k;
        const float x0 = modInputAt(cutoff, at);
        const float y0 = modInputAt(cutoff2, at);
        const double x = x0 > 0.0f ? x0 : 0.0f;
        const float y = y0 > 0.0f ? y0 : 0.0f;
        const double r = modInputAt(resonance, at);
        const double scale = fastExp2(4.0f * y - 2.0f);
        const double shift = 800.0 * modInputAt(resonance2, at) - 400.0;
        for (int i = 0; i < kFormantsPerVowel; ++i)
        {
            const double lo = scale * set[i][a] + shift;
            const double hi = scale * set[i][b] + shift;
            const int index = kFilterBankLanes * k + lane;
            tuneStateVariable(lo + (hi - lo) * x, r * kResonanceFactor[i], stageFreq[i].data[index],
                              stageDamp[i].data[index]);
        }
    }
}

void VoiceFilterBank::processFormants(int count, float* outFirst, float* outSecond)
{
    const int total = kFilterBankRateFactor * count;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;
    const int stepSamples = kFilterBankRateFactor * kFilterBankControlStep;
    float* signal = laneSignal.data;
    float* sum = bandOut.data;
    for (int t = 0; t < total; ++t)
        store(sum + 4 * t, zero4());

    const Float4 gain = splat(drive);
    for (int i = 0; i < kFormantsPerVowel; ++i)
    {
        const Float4 weight = splat(kOutputWeight[i]);
        Float4 low, band;
        loadSection(i, low, band);
        for (int k = 0; k < steps; ++k)
        {
            const Float4 f = load(stageFreq[i].data + 4 * k), q = load(stageDamp[i].data + 4 * k);
            const int end = total < stepSamples * (k + 1) ? total : stepSamples * (k + 1);
            for (int t = stepSamples * k; t < end; ++t)
            {
                const Float4 u = load(signal + 4 * t) * gain - q * band;
                low += f * band;
                const Float4 high = u - low;
                band += f * high;
                store(sum + 4 * t, load(sum + 4 * t) + weight * band);
            }
        }
        storeSection(i, low, band);
    }

    const Float4 limitHi = splat(kSoftClipLimit), limitLo = splat(-kSoftClipLimit);
    const Float4 cubic = splat(0.02f);
    for (int t = 0; t < total; ++t)
    {
        const Float4 z = min4(max4(load(sum + 4 * t), limitLo), limitHi);
        const Float4 shaped = z - cubic * (z * z * z);
        store(signal + 4 * t, shaped * load(ampGain.data + 4 * (t / kFilterBankRateFactor)));
    }

    mixIntoOutputs(count, outFirst, outSecond);
}
