#include "dsp/FormantModes.h"

#include "dsp/Tables.h"
#include "dsp/VoiceFilterBank.h"
#include "dsp/VoiceFilterLanes.h"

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
constexpr double kResonanceFactor[kFormantsPerVowel] = {0.5, 0.72, 0.8};
constexpr float kOutputWeight[kFormantsPerVowel] = {0.9f, 0.6f, 0.2f};
// The weighted sum is shaped by z - kSoftClipCubic z^3, clipped just inside
// that curve's turning points (+-4.0825), where it stops rising.
constexpr float kSoftClipCubic = 0.02f;
constexpr float kSoftClipLimit = 4.07f;

// The three band-passes run side by side in one loop: each is a chain of
// dependent operations from one sample to the next, and three independent
// chains let the processor overlap them. Their weighted sum is then shaped
// and scaled in the same pass.
//
// Each band-pass is the state-variable step
//     low += f band;  band += f (in - q band - low),
// with the band update written as band (1 - f (q + f)) + f (in - old low):
// the same values up to float rounding, but the band feeds back through one
// multiply and one add instead of five operations in a row.
template <class V>
void runFormants(VoiceFilterBank& bank, int count, float* outFirst, float* outSecond)
{
    using L = Lanes<V>;
    constexpr int n = kFilterBankLanes; // the arrays' stride, whatever the lanes run
    const int total = kOversampling * count;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;
    const int stepSamples = kOversampling * kFilterBankControlStep;
    float* signal = bank.laneSignal.data;
    const float* amp = bank.ampGain.data;

    const V gain = L::all(bank.drive);
    const V one = L::all(1.0f);
    const V weight0 = L::all(kOutputWeight[0]), weight1 = L::all(kOutputWeight[1]),
            weight2 = L::all(kOutputWeight[2]);
    const V limitHi = L::all(kSoftClipLimit), limitLo = L::all(-kSoftClipLimit);
    const V cubic = L::all(kSoftClipCubic);
    V low0, band0, low1, band1, low2, band2;
    L::loadSection(bank, 0, low0, band0);
    L::loadSection(bank, 1, low1, band1);
    L::loadSection(bank, 2, low2, band2);
    for (int k = 0; k < steps; ++k)
    {
        const V f0 = L::at(bank.stageFreq[0].data + n * k),
                q0 = L::at(bank.stageDamp[0].data + n * k);
        const V f1 = L::at(bank.stageFreq[1].data + n * k),
                q1 = L::at(bank.stageDamp[1].data + n * k);
        const V f2 = L::at(bank.stageFreq[2].data + n * k),
                q2 = L::at(bank.stageDamp[2].data + n * k);
        const V keep0 = one - f0 * (q0 + f0), keep1 = one - f1 * (q1 + f1),
                keep2 = one - f2 * (q2 + f2);
        const int end = total < stepSamples * (k + 1) ? total : stepSamples * (k + 1);
        for (int t = stepSamples * k; t < end; ++t)
        {
            const V in = L::at(signal + n * t) * gain;
            const V drive0 = f0 * (in - low0), drive1 = f1 * (in - low1), drive2 = f2 * (in - low2);
            low0 += f0 * band0;
            low1 += f1 * band1;
            low2 += f2 * band2;
            band0 = band0 * keep0 + drive0;
            band1 = band1 * keep1 + drive1;
            band2 = band2 * keep2 + drive2;
            const V sum = weight0 * band0 + weight1 * band1 + weight2 * band2;
            const V z = min4(max4(sum, limitLo), limitHi);
            const V shaped = z - cubic * (z * z * z);
            L::put(signal + n * t, shaped * L::at(amp + n * (t / kOversampling)));
        }
    }
    L::storeSection(bank, 0, low0, band0);
    L::storeSection(bank, 1, low1, band1);
    L::storeSection(bank, 2, low2, band2);
    L::mix(bank, count, outFirst, outSecond);
}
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
            tuner[i].tune(lo + (hi - lo) * x, r * kResonanceFactor[i], stageFreq[i].data[index],
                          stageDamp[i].data[index]);
        }
    }
}

void VoiceFilterBank::processFormants(int count, float* outFirst, float* outSecond)
{
    if (lanesFilled == 1)
        runFormants<Float1>(*this, count, outFirst, outSecond);
    else
        runFormants<Float4>(*this, count, outFirst, outSecond);
}
