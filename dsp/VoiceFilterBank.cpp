// The voice filter bank's batches and control steps: voices join a batch,
// their per-step coefficients are designed, and the batch runs on the lane
// kernels of the path in use (dsp/VoiceFilterLanes.h).
#include "dsp/VoiceFilterBank.h"
#include "dsp/SafeMath.h"
#include "dsp/VoiceFilterLanes.h"
#define QM_VOICE_FILTER_DESIGN_KERNELS
#include "dsp/VoiceFilterBankDesign.h"

#include "dsp/Globals.h"
#include "dsp/Tables.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <numbers>

namespace
{
// The rows of an empty lane and the per-step arrays, in floats, each a whole
// number of 32-byte pieces.
constexpr int kSilentRow = kOversampling * kFilterBankMaxBlock;
constexpr int kStepArray = kFilterBankLanes * ((kFilterBankMaxBlock + kFilterBankControlStep - 1) /
                                               kFilterBankControlStep);
constexpr int kStepArrays = 9; // f and q of three sections, the morph twice, the pan
constexpr int kStorage =
    2 * kSilentRow + kStepArrays * kStepArray + 8; // 8: room to reach a 32-byte boundary

// An empty lane's amplitude: with the offset every amplitude gets, exactly 0.
constexpr float kAmpOffset = 0.00001f;

// Lanes a batch holds on the path in use.
int pathLanes()
{
    return activeSimdPath() == SimdPath::Avx2 ? kFilterBankLanes : 4;
}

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

// One design: the scalar meaning of the lane operations the designs use.
struct OneDesign
{
    using V = double;
    static V set(double x) { return x; }
    static V min(V a, V b) { return a < b ? a : b; }
    static V max(V a, V b) { return a > b ? a : b; }
};

// Two designs side by side on SSE2: the double lanes of the envelopes, and
// what the designs need besides.
struct DesignPairs : DoubleLanesSse2
{
    static V load(const double* p) { return loadUnaligned(p); }
    static void store(double* p, V a) { storeUnaligned(p, a); }
    static V loadFloats(const float* p) // (double) p[0], p[1]
    {
        return {
            _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))))};
    }
    static void storeFloats(float* p, V a) // (float) of each lane
    {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), _mm_cvtpd_ps(a.v));
    }
    static V min(V a, V b) { return {_mm_min_pd(a.v, b.v)}; } // a < b ? a : b
    static V max(V a, V b) { return {_mm_max_pd(a.v, b.v)}; } // a > b ? a : b
    static V greaterThan(V a, V b) { return {_mm_cmpgt_pd(a.v, b.v)}; }
    static V notEqual(V a, V b) { return {_mm_cmpneq_pd(a.v, b.v)}; }
};

// The pre-filter's frequency coefficient and damping.
const float kPreFilterFreq = static_cast<float>(2.0 * std::sin(std::numbers::pi * 0.05));
const float kPreFilterDamp = static_cast<float>(2.0 * (1.0 - std::pow(0.3, 0.25)));
} // namespace

void tuneStateVariable(double fc, double r, float& f, float& q)
{
    StateVariableTuner().tune(fc, r, f, q);
}

double designSine(double x)
{
    return x >= 0.0 && x <= kSeriesTop ? sineSeries<OneDesign>(x) : std::sin(x);
}

void StateVariableTuner::tune(double fc, double r, float& f, float& q)
{
    f = static_cast<float>(
        frequencyCoefficient<OneDesign>(designSine(cutoffAngle<OneDesign>(fc, gSampleRate))));
    q = static_cast<float>(dampingOf<OneDesign>(static_cast<double>(f), limit(resonance(r, f))));
}

double StateVariableTuner::resonance(double r, float f)
{
    r = r > 0.005 ? (r < 0.99 ? r : 0.99) : 0.005;
    return f > 0.6f ? r * easing(f, lastEasedFreq, lastEase) : r;
}

double StateVariableTuner::limit(double r)
{
    return dampingLimit(r, lastResonance, lastLimit);
}

double StateVariableTuner::easing(float f, float& lastFreq, double& lastEase)
{
    // Near the top of the range the resonance is eased so that q stays stable.
    if (f != lastFreq)
    {
        lastFreq = f;
        lastEase = 0.6 + 0.4 * std::pow(1.0 - 1.0940918922424316 * (f - 0.6), 0.1);
    }
    return lastEase;
}

double StateVariableTuner::dampingLimit(double r, double& lastR, double& lastLimit)
{
    if (r != lastR)
    {
        lastR = r;
        lastLimit = 1.8 * (1.0 - std::pow(r, 0.15));
    }
    return lastLimit;
}

double easedLaneResonance(VoiceFilterBank& bank, int section, int lane, double r, float f)
{
    if (!(f > 0.6f)) return r;
    VoiceFilterBank::LaneTuning& t = bank.tuning[section];
    return r * StateVariableTuner::easing(f, t.lastEasedFreq[lane], t.lastEase[lane]);
}

void updateLaneLimit(VoiceFilterBank& bank, int section, int lane, double r)
{
    VoiceFilterBank::LaneTuning& t = bank.tuning[section];
    if (r == t.lastResonance[lane]) return;
    // Voices that started together often share a modulated resonance: a
    // lane that misses its own cache takes its neighbour's power when the
    // two resonances are equal.
    if (lane > 0 && r == t.lastResonance[lane - 1])
    {
        t.lastResonance[lane] = r;
        t.lastLimit[lane] = t.lastLimit[lane - 1];
        return;
    }
    StateVariableTuner::dampingLimit(r, t.lastResonance[lane], t.lastLimit[lane]);
}

void fastExp2Run(float* x, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m128 v = _mm_loadu_ps(x + i);
        v = _mm_and_ps(v, _mm_cmpord_ps(v, v)); // not-a-number counts as 0
        v = _mm_max_ps(_mm_min_ps(v, _mm_set1_ps(64.0f)), _mm_set1_ps(-64.0f));
        const __m128i octave = _mm_cvttps_epi32(v);
        const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(octave));
        const __m128i step = _mm_cvttps_epi32(_mm_mul_ps(fraction, _mm_set1_ps(2048.0f)));
        alignas(16) int32_t index[4];
        _mm_store_si128(
            reinterpret_cast<__m128i*>(index),
            _mm_and_si128(_mm_add_epi32(step, _mm_set1_epi32(2048)), _mm_set1_epi32(4095)));
        const __m128 table = _mm_setr_ps(exp2Table[index[0]], exp2Table[index[1]],
                                         exp2Table[index[2]], exp2Table[index[3]]);
        const __m128i bits = _mm_add_epi32(_mm_castps_si128(table), _mm_slli_epi32(octave, 23));
        _mm_storeu_ps(x + i, _mm_castsi128_ps(bits));
    }
    for (; i < n; ++i)
        x[i] = fastExp2(x[i]);
}

VoiceFilterBank::VoiceFilterBank() : batchLanes(pathLanes())
{
    storage.allocate(kStorage);
    float* at = storage.data;
    while (reinterpret_cast<uintptr_t>(at) % 32 != 0)
        ++at;
    const auto take = [&at](int floats)
    {
        float* row = at;
        at += floats;
        return row;
    };
    silentInput = take(kSilentRow);
    float* amp = take(kSilentRow);
    for (int j = 0; j < kSilentRow; ++j)
        amp[j] = -kAmpOffset;
    silentAmp = amp;
    for (int lane = 0; lane < kFilterBankLanes; ++lane)
    {
        laneInput[lane] = silentInput;
        laneAmp[lane] = silentAmp;
        for (LaneTuning& t : tuning)
        {
            const StateVariableTuner fresh;
            t.lastResonance[lane] = fresh.lastResonance;
            t.lastLimit[lane] = fresh.lastLimit;
            t.lastEase[lane] = fresh.lastEase;
            t.lastEasedFreq[lane] = fresh.lastEasedFreq;
        }
    }
    for (int s = 0; s < 3; ++s)
    {
        stageFreq[s] = take(kStepArray);
        stageDamp[s] = take(kStepArray);
    }
    mixFirst = take(kStepArray);
    mixSecond = take(kStepArray);
    panGain = take(kStepArray);
}

void VoiceFilterBank::addVoice(int count, const float* input, VoiceFilterState* state,
                               ModInput cutoff, ModInput cutoff2, ModInput resonance,
                               ModInput resonance2, ModInput filterMix, ModInput pan,
                               const float* amp, float* outFirst, float* outSecond)
{
    count = count < 0 ? 0 : (count > kFilterBankMaxBlock ? kFilterBankMaxBlock : count);
    if (lanesFilled < 0 || lanesFilled >= batchLanes) lanesFilled = 0;
    if (lanesFilled == 0) batchLanes = pathLanes();
    const int lane = lanesFilled++;
    laneState[lane] = state;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;

    if (mode > kFilterNotch)
    {
        setFormantCoefficients(lane, steps, cutoff, cutoff2, resonance, resonance2);
    }
    else
    {
        // The powers of two of both cutoffs, all steps at once; an input
        // without modulation needs one.
        float first[kMaxSteps], second[kMaxSteps];
        const int firstSteps = cutoff.mod != nullptr ? steps : 1;
        const int secondSteps = cutoff2.mod != nullptr ? steps : 1;
        for (int k = 0; k < firstSteps; ++k)
        {
            const float above = modInputAt(cutoff, kFilterBankControlStep * k) - 0.25f;
            first[k] = 12.0f * (above > 0.0f ? above : 0.0f);
        }
        for (int k = 0; k < secondSteps; ++k)
        {
            const float y = modInputAt(cutoff2, kFilterBankControlStep * k);
            second[k] = linked != 0 ? 12.0f * (y - 0.5f) : 12.0f * (y - 0.25f);
        }
        fastExp2Run(first, firstSteps);
        fastExp2Run(second, secondSteps);
        for (int k = 0; k < steps; ++k)
        {
            const int at = kFilterBankControlStep * k;
            const double fc1 = 16.384 * first[cutoff.mod != nullptr ? k : 0];
            const float y = second[cutoff2.mod != nullptr ? k : 0];
            const double fc2 = linked != 0 ? fc1 * y : 16.384 * y;
            const int i = kFilterBankLanes * k + lane;
            designCutoff[0][i] = fc1;
            designCutoff[1][i] = fc2;
            designResonance[0][i] = modInputAt(resonance, at);
            designResonance[1][i] = modInputAt(resonance2, at);
        }
    }

    for (int k = 0; k < steps; ++k)
    {
        const int at = kFilterBankControlStep * k;
        const float m = filterMix.mod != nullptr ? clampOrLow(modInputAt(filterMix, at), 0.0f, 1.0f)
                                                 : filterMix.value;
        mixFirst[kFilterBankLanes * k + lane] = 1.0f - m;
        mixSecond[kFilterBankLanes * k + lane] = m;
        panGain[kFilterBankLanes * k + lane] = 2.0f * clampOrLow(modInputAt(pan, at), 0.01f, 0.99f);
    }

    laneInput[lane] = input;
    laneAmp[lane] = amp;

    if (lanesFilled == batchLanes)
    {
        process(count, outFirst, outSecond);
        lanesFilled = 0;
    }
}

ModInput VoiceFilterBank::heldFilterMix(ModInput filterMix, float held)
{
    return {nullptr, clampOrLow(filterMix.value + held, 0.0f, 1.0f)};
}

void VoiceFilterBank::flush(int count, float* outFirst, float* outSecond)
{
    // A batch count written from outside the lanes' range holds no waiting
    // voice, only lanes that have already run: start the next batch afresh.
    if (lanesFilled <= 0 || lanesFilled > batchLanes)
    {
        lanesFilled = 0;
        return;
    }
    count = count < 0 ? 0 : (count > kFilterBankMaxBlock ? kFilterBankMaxBlock : count);
    for (int lane = lanesFilled; lane < kFilterBankLanes; ++lane)
        laneState[lane] = nullptr;
    process(count, outFirst, outSecond);
    lanesFilled = 0;
}

void VoiceFilterBank::process(int count, float* outFirst, float* outSecond)
{
    if (lanesFilled <= 0 || lanesFilled > batchLanes) return;
    count = count < 0 ? 0 : (count > kFilterBankMaxBlock ? kFilterBankMaxBlock : count);
    if (driveMode != setupDriveMode || drive != setupDrive)
    {
        const DriveConstants c = driveConstants(driveMode, drive);
        setup.preFreq = kPreFilterFreq;
        setup.preDamp = kPreFilterDamp;
        setup.gain1 = static_cast<float>(c.g1);
        setup.gain2 = static_cast<float>(0.1 * std::pow(10.0, 1.2 * (drive - 0.5)));
        setup.clip = static_cast<float>(c.clip);
        setup.cubic = static_cast<float>(c.k);
        setup.shapeGain = static_cast<float>(c.g3);
        setup.shapeLimit = static_cast<float>(c.limit);
        setup.a1 = static_cast<float>(c.a1);
        setup.a3 = static_cast<float>(c.a3);
        setup.a5 = static_cast<float>(c.a5);
        setupDriveMode = driveMode;
        setupDrive = drive;
    }
    FilterBatchSetup batch = setup;
    batch.ampOffset = kAmpOffset;
    batch.formants = mode > kFilterNotch;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;
    if (batchLanes == kFilterBankLanes)
        designFilterStepsAvx2(*this, steps);
    else
        designSteps<DesignPairs>(*this, steps);
    if (batch.formants)
        batch.gain1 = drive;
    else
    {
        const auto stageMode = [](int32_t m)
        { return m >= kFilterHighpass && m <= kFilterNotch ? m : 0; };
        const bool parallel = routing != 0;
        if (!parallel) batch.gain2 = 1.0f;
        // A term drops out only where its factor is +0 (and a1 is 1): then
        // it changes no value, the sign of a zero included.
        const auto plusZero = [](float x) { return x == 0.0f && !std::signbit(x); };
        const bool bent = !plusZero(batch.cubic);
        const bool shaped = !(batch.a1 == 1.0f && plusZero(batch.a3) && plusZero(batch.a5));
        const int driveClass = !bent && !shaped ? kDriveClassPlain
                               : shaped         ? kDriveClassShaped
                                                : kDriveClassBent;
        batch.variant =
            24 * stageMode(mode) + 6 * stageMode(mode2) + 3 * (parallel ? 1 : 0) + driveClass;
    }
    if (batchLanes == kFilterBankLanes)
        runFilterBatchAvx2(*this, batch, count, outFirst, outSecond);
    else
        runFilterBatchSse2(*this, batch, count, outFirst, outSecond);
    // The voices' buffers are theirs again: a batch count raised from
    // outside afterwards reads silence, never a buffer that may have gone
    // (runBatch keeps the lanes past the count silent, the other case).
    for (int lane = 0; lane < lanesFilled; ++lane)
    {
        laneInput[lane] = silentInput;
        laneAmp[lane] = silentAmp;
    }
}
