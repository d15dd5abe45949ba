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

void VoiceFilterBank::setFormantCoefficients(int lane, int steps, const ModInput& cutoff,
                                             const ModInput& cutoff2, const ModInput& resonance,
                                             const ModInput& resonance2)
{
    const int pairIndex = (mode < kFilterFormant1   ? kFilterFormant1
                           : mode > kFilterFormant3 ? kFilterFormant3
                                                    : mode) -
                          kFilterFormant1;
    const auto& set = formantTable[linked != 0 ? 1 : 0];
    for (int i = 0; i < kFormantsPerVowel; ++i)
    {
        formantFirst[i][lane] = set[i][formantVowelPairs[pairIndex][0]];
        formantSecond[i][lane] = set[i][formantVowelPairs[pairIndex][1]];
    }
    // One pass reads every modulation (their values lie a cache line apart,
    // and the loads overlap best side by side); the frequency scales' powers
    // of two then go all at once (without modulation, one).
    float scales[kMaxSteps];
    const int scaleSteps = cutoff2.mod != nullptr || steps == 0 ? steps : 1;
    for (int k = 0; k < steps; ++k)
    {
        const int at = kFilterBankControlStep * k;
        const int index = kFilterBankLanes * k + lane;
        if (k < scaleSteps)
        {
            const float y0 = modInputAt(cutoff2, at);
            const float y = y0 > 0.0f ? y0 : 0.0f;
            scales[k] = 4.0f * y - 2.0f;
        }
        const float x = modInputAt(cutoff, at);
        formantMorph[index] = x > 0.0f ? x : 0.0f;
        formantShift[index] = modInputAt(resonance2, at);
        formantSharpness[index] = modInputAt(resonance, at);
    }
    fastExp2Run(scales, scaleSteps);
    // The cutoffs (lo + (hi - lo) morph with lo and hi the two vowels'
    // frequencies, scaled and shifted) and resonances are worked out with
    // the designs (dsp/VoiceFilterBankDesign.h).
    for (int k = 0; k < steps; ++k)
        formantScale[kFilterBankLanes * k + lane] = scales[cutoff2.mod != nullptr ? k : 0];
}
