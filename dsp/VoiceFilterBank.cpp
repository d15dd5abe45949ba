#include "dsp/VoiceFilterBank.h"
#include "dsp/SafeMath.h"

#include "dsp/Globals.h"
#include "dsp/Tables.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace
{
constexpr int kStepSamples = kFilterBankRateFactor * kFilterBankControlStep; // per control step
constexpr int kPanGroupSamples = 16; // one pan value per group
constexpr int kSignalCapacity = 16448;
constexpr int kStepCapacity = 1024;
constexpr int kPanCapacity = 4096;
constexpr int kAmpCapacity = 4096;

struct DriveConstants
{
    double g1;    // stage-1 input gain
    double clip;  // band limit of both stages
    double k;     // cubic of the band
    double g3;    // output shaper gain
    double limit; // output shaper clip
    double a1, a3, a5;
};

DriveConstants driveConstants(int driveMode, double d)
{
    const double light = 0.1 * std::pow(10.0, 1.2 * (d - 0.5));
    const double boost = std::pow(10.0, d - 0.5);
    switch (driveMode)
    {
    case kDriveLight:
        return {light, 2.65, 0.05, 1.0, 10.0, 1.0, 0.0, 0.0};
    case kDriveMedium:
        return {light, 1.8, 0.1, 2.0 * boost, 2.65, 1.0, -0.05, 0.0};
    case kDriveTrashed:
        return {light, 0.25, -0.02, 4.0 * boost, 1.65, 0.3, -0.15, 0.1};
    case kDriveClipped:
        return {light, 0.25, 0.01, 2.0, 20.0, 1.0, 0.0, 0.0};
    case kDriveClipped2:
        return {2.0 * light, 0.25, 0.1, 2.0 * boost, 0.5, 1.0, -0.05, -0.02};
    default: // "None", and any unknown mode
    {
        const double g1 = d < 0.5 ? 0.1 * std::pow(10.0, 2.2 * (d - 0.5)) : 0.1;
        const double g3 = d < 0.5 ? std::pow(10.0, 1.5 * (d - 0.5)) : 1.0;
        return {g1, 70.07, 0.0, g3, 10.0, 1.0, 0.0, 0.0};
    }
    }
}

void fillLanes(AlignedBuffer& buffer, double value)
{
    store(buffer.data, splat(static_cast<float>(value)));
}

struct StageOutputs
{
    Float4 notch, low, high, band;
};

// One state-variable stage with the band limited and bent by a cubic.
inline StageOutputs drivenStage(Float4 in, Float4 gain, Float4 f, Float4 q, Float4 clipLow,
                                Float4 clipHigh, Float4 k, Float4& low, Float4& band)
{
    const Float4 u = in * gain - q * band;
    low += f * band;
    const Float4 high = u - low;
    band = min4(max4(band, clipLow), clipHigh);
    band = band - k * (band * band * band) + f * high;
    return {u, low, high, band};
}

inline Float4 response(int mode, const StageOutputs& s)
{
    switch (mode)
    {
    case kFilterHighpass:
        return s.high;
    case kFilterBandpass:
        return s.band;
    case kFilterNotch:
        return s.notch;
    default:
        return s.low;
    }
}
} // namespace

void tuneStateVariable(double fc, double r, float& f, float& q)
{
    const double sampleRate = gSampleRate;
    fc = fc < 0.4 * sampleRate ? fc : 0.4 * sampleRate;
    fc = fc > 24.0 ? fc : 24.0;
    const double ratio = fc / (4.0 * sampleRate);
    const double fd = 2.0 * std::sin(std::numbers::pi * (ratio < 0.25 ? ratio : 0.25));
    f = static_cast<float>(fd > 0.001 ? fd : 0.001);

    r = r > 0.005 ? (r < 0.99 ? r : 0.99) : 0.005;
    // Near the top of the range the resonance is eased so that q stays stable.
    if (f > 0.6f) r *= 0.6 + 0.4 * std::pow(1.0 - 1.0940918922424316 * (f - 0.6), 0.1);
    double qd = 1.8;
    qd = std::fmin(qd, 1.8 / f - f / 2.0);
    qd = std::fmin(qd, 1.8 * (1.0 - std::pow(r, 0.15)));
    q = static_cast<float>(qd);
}

VoiceFilterBank::VoiceFilterBank()
{
    for (AlignedBuffer* b : {&laneSignal, &notchOut, &lowOut, &highOut, &bandOut})
        b->allocate(kSignalCapacity);
    for (int s = 0; s < 3; ++s)
    {
        stageFreq[s].allocate(kStepCapacity);
        stageDamp[s].allocate(kStepCapacity);
    }
    mixFirst.allocate(kStepCapacity);
    mixSecond.allocate(kStepCapacity);
    panGain.allocate(kPanCapacity);
    ampGain.allocate(kAmpCapacity);
    for (AlignedBuffer* b : {&preFreq, &preDamp, &inputGain, &clipHigh, &clipLow, &satCoef,
                             &shapeCoef3, &shapeCoef5, &panComplement})
        b->allocate(kFilterBankLanes);
    fillLanes(panComplement, 2.0);
    // A fixed low-pass at 0.05 of the four-times rate ahead of the
    // high-pass, band-pass and notch responses.
    fillLanes(preFreq, 2.0 * std::sin(std::numbers::pi * 0.05));
    fillLanes(preDamp, 2.0 * (1.0 - std::pow(0.3, 0.25)));
}

void VoiceFilterBank::addVoice(int count, const float* input, VoiceFilterState* state,
                               ModInput cutoff, ModInput cutoff2, ModInput resonance,
                               ModInput resonance2, ModInput filterMix, ModInput pan,
                               const float* amp, float* outFirst, float* outSecond)
{
    count = count < 0 ? 0 : (count > kFilterBankMaxBlock ? kFilterBankMaxBlock : count);
    if (lanesFilled < 0 || lanesFilled >= kFilterBankLanes) lanesFilled = 0;
    const int lane = lanesFilled++;
    laneState[lane] = state;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;

    if (mode > kFilterNotch)
    {
        setFormantCoefficients(lane, steps, cutoff, cutoff2, resonance, resonance2);
    }
    else
    {
        for (int k = 0; k < steps; ++k)
        {
            const int at = kFilterBankControlStep * k;
            const float x = modInputAt(cutoff, at);
            const float y = modInputAt(cutoff2, at);
            const float above = x - 0.25f;
            const double fc1 = 16.384 * fastExp2(12.0f * (above > 0.0f ? above : 0.0f));
            const double fc2 = linked != 0 ? fc1 * fastExp2(12.0f * (y - 0.5f))
                                           : 16.384 * fastExp2(12.0f * (y - 0.25f));
            const int i = kFilterBankLanes * k + lane;
            tuneStateVariable(fc1, modInputAt(resonance, at), stageFreq[0].data[i],
                              stageDamp[0].data[i]);
            tuneStateVariable(fc2, modInputAt(resonance2, at), stageFreq[1].data[i],
                              stageDamp[1].data[i]);
        }
    }

    for (int k = 0; k < steps; ++k)
    {
        const int at = kFilterBankControlStep * k;
        const float m = filterMix.mod != nullptr ? clampOrLow(modInputAt(filterMix, at), 0.0f, 1.0f)
                                                 : filterMix.value;
        mixFirst.data[kFilterBankLanes * k + lane] = 1.0f - m;
        mixSecond.data[kFilterBankLanes * k + lane] = m;

        const float p = clampOrLow(modInputAt(pan, at), 0.01f, 0.99f);
        for (int n = 0; n < 4; ++n)
            panGain.data[16 * k + 4 * n + lane] = 2.0f * p;
    }

    // The offset keeps a silent voice's amplitude away from denormals.
    for (int j = 0; j < count; ++j)
        ampGain.data[kFilterBankLanes * j + lane] = amp[j] + 0.00001f;
    for (int t = 0; t < kFilterBankRateFactor * count; ++t)
        laneSignal.data[kFilterBankLanes * t + lane] = input[t];

    if (lanesFilled == kFilterBankLanes)
    {
        process(count, outFirst, outSecond);
        lanesFilled = 0;
    }
}

void VoiceFilterBank::flush(int count, float* outFirst, float* outSecond)
{
    // A batch count written from outside the lanes' range holds no waiting
    // voice, only lanes that have already run: start the next batch afresh.
    if (lanesFilled <= 0 || lanesFilled > kFilterBankLanes)
    {
        lanesFilled = 0;
        return;
    }
    count = count < 0 ? 0 : (count > kFilterBankMaxBlock ? kFilterBankMaxBlock : count);
    for (int lane = lanesFilled; lane < kFilterBankLanes; ++lane)
    {
        for (int t = 0; t < kFilterBankRateFactor * count; ++t)
            laneSignal.data[kFilterBankLanes * t + lane] = 0.0f;
        laneState[lane] = nullptr;
    }
    process(count, outFirst, outSecond);
    lanesFilled = 0;
}

void VoiceFilterBank::loadSection(int section, Float4& low, Float4& band) const
{
    alignas(16) float lows[kFilterBankLanes];
    alignas(16) float bands[kFilterBankLanes];
    for (int lane = 0; lane < kFilterBankLanes; ++lane)
    {
        const VoiceFilterState* s = laneState[lane];
        lows[lane] = s != nullptr ? s->section[section].low : 0.0f;
        bands[lane] = s != nullptr ? s->section[section].band : 0.0f;
    }
    low = load(lows);
    band = load(bands);
}

void VoiceFilterBank::storeSection(int section, Float4 low, Float4 band)
{
    for (int lane = 0; lane < kFilterBankLanes; ++lane)
    {
        VoiceFilterState* s = laneState[lane];
        if (s == nullptr) continue;
        s->section[section].low = ::lane(low, lane);
        s->section[section].band = ::lane(band, lane);
    }
}

void VoiceFilterBank::mixIntoOutputs(int count, float* outFirst, float* outSecond)
{
    // Four samples at a time: transposed, the lane sums of four samples
    // become one vector sum, added in the same order as sum4.
    const Float4 complement = load(panComplement.data);
    for (int t = 0; t < kFilterBankRateFactor * count; t += 4)
    {
        const Float4 pan = load(panGain.data + kFilterBankLanes * (t / kPanGroupSamples));
        const Float4 other = complement - pan;
        Float4 first[4], second[4];
        for (int i = 0; i < 4; ++i)
        {
            const Float4 out = load(laneSignal.data + kFilterBankLanes * (t + i));
            first[i] = out * pan;
            second[i] = out * other;
        }
        transpose4(first);
        transpose4(second);
        storeUnaligned(outFirst + t, loadUnaligned(outFirst + t) +
                                         ((first[0] + first[1]) + (first[2] + first[3])));
        storeUnaligned(outSecond + t, loadUnaligned(outSecond + t) +
                                          ((second[0] + second[1]) + (second[2] + second[3])));
    }
}

void VoiceFilterBank::process(int count, float* outFirst, float* outSecond)
{
    count = count < 0 ? 0 : (count > kFilterBankMaxBlock ? kFilterBankMaxBlock : count);
    if (mode > kFilterNotch)
    {
        processFormants(count, outFirst, outSecond);
        return;
    }

    const int total = kFilterBankRateFactor * count;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;
    const DriveConstants c = driveConstants(driveMode, drive);
    fillLanes(inputGain, c.g1);
    fillLanes(clipHigh, c.clip);
    fillLanes(clipLow, -c.clip);
    fillLanes(satCoef, c.k);
    fillLanes(shapeCoef3, c.a3);
    fillLanes(shapeCoef5, c.a5);
    const Float4 g1 = load(inputGain.data), clipHi = load(clipHigh.data),
                 clipLo = load(clipLow.data), k3 = load(satCoef.data);
    float* signal = laneSignal.data;

    // Pre-filter, in place, ahead of the responses that pass the highs.
    const bool preFilter =
        mode == kFilterHighpass || mode == kFilterBandpass || mode == kFilterNotch;
    if (preFilter)
    {
        const Float4 f = load(preFreq.data), q = load(preDamp.data);
        Float4 low, band;
        loadSection(2, low, band);
        for (int t = 0; t < total; ++t)
        {
            const Float4 u = load(signal + 4 * t) - q * band;
            low += f * band;
            const Float4 high = u - low;
            band += f * high;
            store(signal + 4 * t, low);
        }
        storeSection(2, low, band);
    }

    // Stage 1 into the four response arrays.
    {
        Float4 low, band;
        loadSection(0, low, band);
        for (int k = 0; k < steps; ++k)
        {
            const Float4 f = load(stageFreq[0].data + 4 * k), q = load(stageDamp[0].data + 4 * k);
            const int end = std::min(total, kStepSamples * (k + 1));
            for (int t = kStepSamples * k; t < end; ++t)
            {
                const StageOutputs o =
                    drivenStage(load(signal + 4 * t), g1, f, q, clipLo, clipHi, k3, low, band);
                store(notchOut.data + 4 * t, o.notch);
                store(lowOut.data + 4 * t, o.low);
                store(highOut.data + 4 * t, o.high);
                store(bandOut.data + 4 * t, o.band);
            }
        }
        storeSection(0, low, band);
    }

    // Stage 2, in series on stage 1's response or in parallel on the input,
    // and the morph between the two responses.
    {
        const float* first = lowOut.data;
        if (mode == kFilterHighpass)
            first = highOut.data;
        else if (mode == kFilterBandpass)
            first = bandOut.data;
        else if (mode == kFilterNotch)
            first = notchOut.data;
        const bool series = routing == 0;
        const Float4 g2 =
            series ? splat(1.0f)
                   : splat(static_cast<float>(0.1 * std::pow(10.0, 1.2 * (drive - 0.5))));
        Float4 low, band;
        loadSection(1, low, band);
        for (int k = 0; k < steps; ++k)
        {
            const Float4 f = load(stageFreq[1].data + 4 * k), q = load(stageDamp[1].data + 4 * k);
            const Float4 m1 = load(mixFirst.data + 4 * k), m2 = load(mixSecond.data + 4 * k);
            const int end = std::min(total, kStepSamples * (k + 1));
            for (int t = kStepSamples * k; t < end; ++t)
            {
                const Float4 s1 = load(first + 4 * t);
                const Float4 in = series ? s1 : load(signal + 4 * t);
                const StageOutputs o = drivenStage(in, g2, f, q, clipLo, clipHi, k3, low, band);
                store(notchOut.data + 4 * t, o.notch);
                store(lowOut.data + 4 * t, o.low);
                store(highOut.data + 4 * t, o.high);
                store(bandOut.data + 4 * t, o.band);
                store(signal + 4 * t, s1 * m1 + response(mode2, o) * m2);
            }
        }
        storeSection(1, low, band);
    }

    // Output shaper and amplitude.
    {
        const Float4 g3 = splat(static_cast<float>(c.g3));
        const Float4 limitHi = splat(static_cast<float>(c.limit));
        const Float4 limitLo = splat(static_cast<float>(-c.limit));
        const Float4 a1 = splat(static_cast<float>(c.a1));
        const Float4 a3 = load(shapeCoef3.data), a5 = load(shapeCoef5.data);
        for (int t = 0; t < total; ++t)
        {
            const Float4 v = min4(max4(load(signal + 4 * t) * g3, limitLo), limitHi);
            const Float4 v2 = v * v;
            const Float4 shaped = a1 * v + a3 * (v * v2) + a5 * (v * v2 * v2);
            store(signal + 4 * t, shaped * load(ampGain.data + 4 * (t / kFilterBankRateFactor)));
        }
    }

    mixIntoOutputs(count, outFirst, outSecond);
}
