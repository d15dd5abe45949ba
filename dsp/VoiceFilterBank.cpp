#include "dsp/VoiceFilterBank.h"
#include "dsp/SafeMath.h"
#include "dsp/VoiceFilterLanes.h"

#include "dsp/Globals.h"
#include "dsp/Tables.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace
{
constexpr int kStepSamples = kOversampling * kFilterBankControlStep; // per control step
constexpr int kPanGroupSamples = 16;                                 // one pan value per group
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

// sin x for the angles a design meets, 0 .. pi / 10 (a cutoff up to 0.4 of
// the host rate at four times that rate), by its Taylor series to x^13: the
// first term left out, x^15 / 15!, stays below 1e-19 there, far inside the
// rounding of a double, so the coefficients, rounded to float, come out as
// std::sin gives them. Other angles go to std::sin.
double sineOfSmallAngle(double x)
{
    if (!(x >= 0.0 && x <= 0.32)) return std::sin(x);
    const double x2 = x * x;
    constexpr double c3 = -1.0 / 6.0, c5 = 1.0 / 120.0, c7 = -1.0 / 5040.0, c9 = 1.0 / 362880.0,
                     c11 = -1.0 / 39916800.0, c13 = 1.0 / 6227020800.0;
    return x + x * x2 * (c3 + x2 * (c5 + x2 * (c7 + x2 * (c9 + x2 * (c11 + x2 * c13)))));
}

// The pre-filter's frequency coefficient and damping.
const float kPreFilterFreq = static_cast<float>(2.0 * std::sin(std::numbers::pi * 0.05));
const float kPreFilterDamp = static_cast<float>(2.0 * (1.0 - std::pow(0.3, 0.25)));

// The four steps of one sample of the state-variable family, for four lanes
// (Float4) or one (Float1).
//
// Step 1, the pre-filter: a fixed low-pass at 0.05 of the four-times rate
// ahead of the responses that pass the highs.
template <class V> inline V preFilterStep(V in, V f, V q, V& low, V& band)
{
    const V u = in - q * band;
    low += f * band;
    const V high = u - low;
    band += f * high;
    return low;
}

template <class V> struct Outputs
{
    V notch, low, high, band;
};

// Steps 2 and 3, stage 1 and stage 2: a state-variable section with the band
// limited and bent by a cubic.
template <class V>
inline Outputs<V> drivenStage(V in, V gain, V f, V q, V clipLow, V clipHigh, V k, V& low, V& band)
{
    const V u = in * gain - q * band;
    low += f * band;
    const V high = u - low;
    band = min4(max4(band, clipLow), clipHigh);
    band = band - k * (band * band * band) + f * high;
    return {u, low, high, band};
}

template <class V> inline V response(int mode, const Outputs<V>& s)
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

// Step 4, the output shaper: the signal scaled, clipped and bent by an odd
// polynomial.
template <class V> struct Shaper
{
    V gain, limitLow, limitHigh, a1, a3, a5;

    V operator()(V x) const
    {
        const V v = min4(max4(x * gain, limitLow), limitHigh);
        const V v2 = v * v;
        return a1 * v + a3 * (v * v2) + a5 * (v * v2 * v2);
    }
};

template <class V>
void runStateVariable(VoiceFilterBank& bank, int count, const DriveConstants& c, float* outFirst,
                      float* outSecond)
{
    using L = Lanes<V>;
    constexpr int n = kFilterBankLanes; // the arrays' stride, whatever the lanes run
    const int total = kOversampling * count;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;
    const int mode = bank.mode, mode2 = bank.mode2;
    const bool preFilter =
        mode == kFilterHighpass || mode == kFilterBandpass || mode == kFilterNotch;
    const bool series = bank.routing == 0;
    const V preFreq = L::all(kPreFilterFreq), preDamp = L::all(kPreFilterDamp);
    const V g1 = L::all(static_cast<float>(c.g1));
    const V g2 = series
                     ? L::all(1.0f)
                     : L::all(static_cast<float>(0.1 * std::pow(10.0, 1.2 * (bank.drive - 0.5))));
    const V clipHi = L::all(static_cast<float>(c.clip)),
            clipLo = L::all(static_cast<float>(-c.clip));
    const V k3 = L::all(static_cast<float>(c.k));
    const Shaper<V> shape{L::all(static_cast<float>(c.g3)),    L::all(static_cast<float>(-c.limit)),
                          L::all(static_cast<float>(c.limit)), L::all(static_cast<float>(c.a1)),
                          L::all(static_cast<float>(c.a3)),    L::all(static_cast<float>(c.a5))};
    float* signal = bank.laneSignal.data;
    const float* amp = bank.ampGain.data;

    V preLow, preBand, low1, band1, low2, band2;
    L::loadSection(bank, 2, preLow, preBand);
    L::loadSection(bank, 0, low1, band1);
    L::loadSection(bank, 1, low2, band2);
    for (int k = 0; k < steps; ++k)
    {
        const V f1 = L::at(bank.stageFreq[0].data + n * k),
                q1 = L::at(bank.stageDamp[0].data + n * k);
        const V f2 = L::at(bank.stageFreq[1].data + n * k),
                q2 = L::at(bank.stageDamp[1].data + n * k);
        const V m1 = L::at(bank.mixFirst.data + n * k), m2 = L::at(bank.mixSecond.data + n * k);
        const int end = std::min(total, kStepSamples * (k + 1));
        for (int t = kStepSamples * k; t < end; ++t)
        {
            V in = L::at(signal + n * t);
            if (preFilter) in = preFilterStep(in, preFreq, preDamp, preLow, preBand);
            const V s1 =
                response(mode, drivenStage(in, g1, f1, q1, clipLo, clipHi, k3, low1, band1));
            const Outputs<V> o2 =
                drivenStage(series ? s1 : in, g2, f2, q2, clipLo, clipHi, k3, low2, band2);
            const V mixed = s1 * m1 + response(mode2, o2) * m2;
            L::put(signal + n * t, shape(mixed) * L::at(amp + n * (t / kOversampling)));
        }
    }
    if (preFilter) L::storeSection(bank, 2, preLow, preBand);
    L::storeSection(bank, 0, low1, band1);
    L::storeSection(bank, 1, low2, band2);
    L::mix(bank, count, outFirst, outSecond);
}
} // namespace

void tuneStateVariable(double fc, double r, float& f, float& q)
{
    StateVariableTuner().tune(fc, r, f, q);
}

void StateVariableTuner::tune(double fc, double r, float& f, float& q)
{
    const double sampleRate = gSampleRate;
    fc = fc < 0.4 * sampleRate ? fc : 0.4 * sampleRate;
    fc = fc > 24.0 ? fc : 24.0;
    const double ratio = fc / (4.0 * sampleRate);
    const double fd = 2.0 * sineOfSmallAngle(std::numbers::pi * (ratio < 0.25 ? ratio : 0.25));
    f = static_cast<float>(fd > 0.001 ? fd : 0.001);

    r = r > 0.005 ? (r < 0.99 ? r : 0.99) : 0.005;
    // Near the top of the range the resonance is eased so that q stays stable.
    if (f > 0.6f) r *= 0.6 + 0.4 * std::pow(1.0 - 1.0940918922424316 * (f - 0.6), 0.1);
    if (r != lastResonance)
    {
        lastResonance = r;
        lastLimit = 1.8 * (1.0 - std::pow(r, 0.15));
    }
    // Neither limit can be not-a-number (f is at least 0.001, r within its
    // range), so plain compares give what std::fmin gives.
    double qd = 1.8;
    const double stability = 1.8 / f - f / 2.0;
    qd = stability < qd ? stability : qd;
    qd = lastLimit < qd ? lastLimit : qd;
    q = static_cast<float>(qd);
}

VoiceFilterBank::VoiceFilterBank()
{
    laneSignal.allocate(kSignalCapacity);
    for (int s = 0; s < 3; ++s)
    {
        stageFreq[s].allocate(kStepCapacity);
        stageDamp[s].allocate(kStepCapacity);
    }
    mixFirst.allocate(kStepCapacity);
    mixSecond.allocate(kStepCapacity);
    panGain.allocate(kPanCapacity);
    ampGain.allocate(kAmpCapacity);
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
            tuner[0].tune(fc1, modInputAt(resonance, at), stageFreq[0].data[i],
                          stageDamp[0].data[i]);
            tuner[1].tune(fc2, modInputAt(resonance2, at), stageFreq[1].data[i],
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
    for (int t = 0; t < kOversampling * count; ++t)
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
        // A single voice runs on a path of its own that reads no other lane.
        if (lanesFilled > 1)
            for (int t = 0; t < kOversampling * count; ++t)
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
    const Float4 complement = splat(2.0f);
    for (int t = 0; t < kOversampling * count; t += 4)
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

void VoiceFilterBank::mixFirstLane(int count, float* outFirst, float* outSecond)
{
    for (int t = 0; t < kOversampling * count; ++t)
    {
        const float pan = panGain.data[kFilterBankLanes * (t / kPanGroupSamples)];
        const float out = laneSignal.data[kFilterBankLanes * t];
        outFirst[t] += out * pan;
        outSecond[t] += out * (2.0f - pan);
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
    const DriveConstants c = driveConstants(driveMode, drive);
    if (lanesFilled == 1)
        runStateVariable<Float1>(*this, count, c, outFirst, outSecond);
    else
        runStateVariable<Float4>(*this, count, c, outFirst, outSecond);
}
