// The voice filter bank's batch kernels, written once against a lane type L
// (one voice per lane) and compiled by VoiceFilterLanesSse2.cpp (one lane,
// for a batch of one voice, and four) and VoiceFilterLanesAvx2.cpp (one,
// four and eight, in the three-operand AVX encoding), each for its
// instruction set. Every lane runs the single-voice filter's
// float operations in the same order, so each voice comes out bit for bit
// the same on every path and in every batch size.
//
// A batch reads each voice's input where the voice left it, W samples of all
// W lanes at a time turned into W vectors of one sample each, runs the
// family's loop with its states in registers, turns the results back into
// rows and adds them, shaped, amplified and panned, into the two mix
// buffers: four lanes at a time as ((l0 + l1) + (l2 + l3)), the groups of
// four one after another. Eight lanes add their results in sample order
// instead, with the same sums. Each state-variable combination of responses,
// routing and drive class has a loop of its own, so nothing unused is
// computed and no choice is made per sample.
//
// The kernels live in an unnamed namespace, so that each build keeps its own
// copy; only the entry points below are shared.
#pragma once

#include "dsp/VoiceFilterBank.h"

// The drive classes of the state-variable loops: which terms of the band's
// bend and of the output shaper can change a value.
enum FilterDriveClass : int
{
    kDriveClassPlain = 0,  // no bend (cubic 0), shaper v (a1 1, a3 = a5 = 0)
    kDriveClassBent = 1,   // the band bent, shaper v
    kDriveClassShaped = 2, // both as written: the bend and the whole odd polynomial
};
constexpr int kFilterDriveClasses = 3;
constexpr int kStateVariableVariants = 4 * 4 * 2 * kFilterDriveClasses;

// Runs the bank's current batch: lanes 1 (a lone voice) or 4 with SSE2; with
// AVX2 (only where activeSimdPath() is SimdPath::Avx2) 1, 4 or 8, by how
// many voices it holds.
void runFilterBatchSse2(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count,
                        float* outFirst, float* outSecond);
void runFilterBatchAvx2(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count,
                        float* outFirst, float* outSecond);

#ifdef QM_VOICE_FILTER_LANES_KERNELS

#include <array>
#include <utility>

namespace
{

constexpr int kStepSamples = kOversampling * kFilterBankControlStep;

// The narrow lane types both builds compile. Build is a tag of the
// instruction set the including file compiles for, so that each build's
// kernels carry a name of their own (the AVX2 build's names say "Avx2").

// One voice: the scalar meaning of each four-lane operation.
template <class Build> struct OneLane
{
    static constexpr int width = 1;
    using V = float;

    static V set(float x) { return x; }
    static V load(const float* p) { return p[0]; }
    static V loadUnaligned(const float* p) { return p[0]; }
    static void store(float* p, V a) { p[0] = a; }
    static void storeUnaligned(float* p, V a) { p[0] = a; }
    static V min(V a, V b) { return a < b ? a : b; }
    static V max(V a, V b) { return a > b ? a : b; }
    static void transpose(V*) {}
    // The amplitude of the piece's sample, from the host-rate row.
    static V ampAt(const float* p) { return p[0]; }
};

template <class Build> struct FilterLanes4 : Lanes4
{
    static V min(V a, V b) { return _mm_min_ps(a, b); } // a < b ? a : b
    // The four samples of a piece share one host sample's amplitude.
    static V ampAt(const float* p) { return _mm_set1_ps(p[0]); }
};

// The three sections' states of all lanes, moved between the voices' memory
// and these rows outside the loops (zero for an empty lane), once per batch.
template <class L> struct LaneStates
{
    alignas(32) float low[3][L::width];
    alignas(32) float band[3][L::width];
};

template <class L>
[[gnu::noinline]] void gatherStates(const VoiceFilterBank& bank, LaneStates<L>& s)
{
    for (int lane = 0; lane < L::width; ++lane)
    {
        const VoiceFilterState* state = lane < bank.lanesFilled ? bank.laneState[lane] : nullptr;
        for (int section = 0; section < 3; ++section)
        {
            s.low[section][lane] = state != nullptr ? state->section[section].low : 0.0f;
            s.band[section][lane] = state != nullptr ? state->section[section].band : 0.0f;
        }
    }
}

// Sections first .. end - 1 of each taken lane back to its voice.
template <class L>
[[gnu::noinline]] void scatterStates(VoiceFilterBank& bank, const LaneStates<L>& s, int first,
                                     int end)
{
    for (int lane = 0; lane < L::width && lane < bank.lanesFilled; ++lane)
    {
        VoiceFilterState* state = bank.laneState[lane];
        if (state == nullptr) continue;
        for (int section = first; section < end; ++section)
        {
            state->section[section].low = s.low[section][lane];
            state->section[section].band = s.band[section][lane];
        }
    }
}

// ---- the state-variable family ---------------------------------------------

// One batch of the state-variable family: the pre-filter (a fixed low-pass
// at 0.05 of the four-times rate ahead of the responses that pass the
// highs), stage 1, stage 2 in series or in parallel, the morph between
// them and the output shaper.
template <class L, int Mode, int Mode2, bool Series, int Drive> struct StateVariableLoop
{
    using V = typename L::V;
    static constexpr bool kPreFilter =
        Mode == kFilterHighpass || Mode == kFilterBandpass || Mode == kFilterNotch;
    static constexpr bool kBent = Drive != kDriveClassPlain;
    static constexpr bool kShaped = Drive == kDriveClassShaped;

    V preFreq, preDamp, gain1, gain2, clipLow, clipHigh, cubic, zero;
    V shapeGain, limitLow, limitHigh, a1, a3, a5;
    V preLow, preBand, low1, band1, low2, band2;
    V f1, q1, f2, q2, m1, m2;

    struct Outputs
    {
        V notch, low, high, band;
    };

    template <int Response> static V response(const Outputs& s)
    {
        if constexpr (Response == kFilterHighpass)
            return s.high;
        else if constexpr (Response == kFilterBandpass)
            return s.band;
        else if constexpr (Response == kFilterNotch)
            return s.notch;
        else
            return s.low;
    }

    StateVariableLoop(const LaneStates<L>& states, const FilterBatchSetup& c)
        : preFreq(L::set(c.preFreq)), preDamp(L::set(c.preDamp)), gain1(L::set(c.gain1)),
          gain2(L::set(c.gain2)), clipLow(L::set(-c.clip)), clipHigh(L::set(c.clip)),
          cubic(L::set(c.cubic)), zero(L::set(0.0f)), shapeGain(L::set(c.shapeGain)),
          limitLow(L::set(-c.shapeLimit)), limitHigh(L::set(c.shapeLimit)), a1(L::set(c.a1)),
          a3(L::set(c.a3)), a5(L::set(c.a5))
    {
        low1 = L::load(states.low[0]);
        band1 = L::load(states.band[0]);
        low2 = L::load(states.low[1]);
        band2 = L::load(states.band[1]);
        preLow = L::load(states.low[2]);
        preBand = L::load(states.band[2]);
    }

    // The sections run: the pre-filter's only where it is used.
    static constexpr int kSections = kPreFilter ? 3 : 2;
    void store(LaneStates<L>& states) const
    {
        L::store(states.low[0], low1);
        L::store(states.band[0], band1);
        L::store(states.low[1], low2);
        L::store(states.band[1], band2);
        L::store(states.low[2], preLow);
        L::store(states.band[2], preBand);
    }

    void beginStep(const VoiceFilterBank& bank, int k)
    {
        const int at = kFilterBankLanes * k;
        f1 = L::load(bank.stageFreq[0] + at);
        q1 = L::load(bank.stageDamp[0] + at);
        f2 = L::load(bank.stageFreq[1] + at);
        q2 = L::load(bank.stageDamp[1] + at);
        m1 = L::load(bank.mixFirst + at);
        m2 = L::load(bank.mixSecond + at);
    }

    // A state-variable section with the band limited and bent by a cubic.
    // Without the bend, b - 0 b^3 is b + 0 for every finite b (the limit
    // keeps it finite), the sign of a zero included.
    template <bool Gain> Outputs stage(V in, V gain, V f, V q, V& low, V& band) const
    {
        const V u = (Gain ? in * gain : in) - q * band;
        low = low + f * band;
        const V high = u - low;
        V b = L::min(L::max(band, clipLow), clipHigh);
        b = kBent ? b - cubic * (b * b * b) : b + zero;
        band = b + f * high;
        return {u, low, high, band};
    }

    // The odd polynomial a1 v + a3 v^3 + a5 v^5 of the clipped signal; with
    // a1 1 and a3 = a5 = 0 it is v itself, to the sign of a zero.
    V shape(V x) const
    {
        const V v = L::min(L::max(x * shapeGain, limitLow), limitHigh);
        if constexpr (!kShaped)
            return v;
        else
        {
            const V v2 = v * v;
            return a1 * v + a3 * (v * v2) + a5 * (v * v2 * v2);
        }
    }

    V operator()(V in)
    {
        if constexpr (kPreFilter)
        {
            const V u = in - preDamp * preBand;
            preLow = preLow + preFreq * preBand;
            const V high = u - preLow;
            preBand = preBand + preFreq * high;
            in = preLow;
        }
        const V s1 = response<Mode>(stage<true>(in, gain1, f1, q1, low1, band1));
        // In series stage 2 takes stage 1's output as it is (a gain of 1).
        const Outputs o2 = stage<!Series>(Series ? s1 : in, gain2, f2, q2, low2, band2);
        return shape(s1 * m1 + response<Mode2>(o2) * m2);
    }
};

// ---- the formant family ----------------------------------------------------

// Three parallel band-passes, each the state-variable step
//     low += f band;  band += f (in - q band - low),
// with the band update written as band (1 - f (q + f)) + f (in - old low):
// the same values up to float rounding, but the band feeds back through one
// multiply and one add instead of five operations in a row. Their weighted
// sum is shaped by z - 0.02 z^3, clipped just inside that curve's turning
// points (+-4.0825), where it stops rising.
// The formants' weights in the sum, the clip and the cubic of the shaper.
constexpr float kFormantWeight[3] = {0.9f, 0.6f, 0.2f};
constexpr float kFormantClip = 4.07f;
constexpr float kFormantCubic = 0.02f;

template <class L> struct FormantLoop
{
    using V = typename L::V;
    V gain, one, weight0, weight1, weight2, limitLow, limitHigh, cubic;
    V low0, band0, low1, band1, low2, band2;
    V f0, f1, f2, keep0, keep1, keep2;

    FormantLoop(const LaneStates<L>& states, const FilterBatchSetup& c)
        : gain(L::set(c.gain1)), one(L::set(1.0f)), weight0(L::set(kFormantWeight[0])),
          weight1(L::set(kFormantWeight[1])), weight2(L::set(kFormantWeight[2])),
          limitLow(L::set(-kFormantClip)), limitHigh(L::set(kFormantClip)),
          cubic(L::set(kFormantCubic))
    {
        low0 = L::load(states.low[0]);
        band0 = L::load(states.band[0]);
        low1 = L::load(states.low[1]);
        band1 = L::load(states.band[1]);
        low2 = L::load(states.low[2]);
        band2 = L::load(states.band[2]);
    }

    static constexpr int kSections = 3;
    void store(LaneStates<L>& states) const
    {
        L::store(states.low[0], low0);
        L::store(states.band[0], band0);
        L::store(states.low[1], low1);
        L::store(states.band[1], band1);
        L::store(states.low[2], low2);
        L::store(states.band[2], band2);
    }

    void beginStep(const VoiceFilterBank& bank, int k)
    {
        const int at = kFilterBankLanes * k;
        f0 = L::load(bank.stageFreq[0] + at);
        f1 = L::load(bank.stageFreq[1] + at);
        f2 = L::load(bank.stageFreq[2] + at);
        keep0 = one - f0 * (L::load(bank.stageDamp[0] + at) + f0);
        keep1 = one - f1 * (L::load(bank.stageDamp[1] + at) + f1);
        keep2 = one - f2 * (L::load(bank.stageDamp[2] + at) + f2);
    }

    V operator()(V x)
    {
        const V in = x * gain;
        const V drive0 = f0 * (in - low0), drive1 = f1 * (in - low1), drive2 = f2 * (in - low2);
        low0 = low0 + f0 * band0;
        low1 = low1 + f1 * band1;
        low2 = low2 + f2 * band2;
        band0 = band0 * keep0 + drive0;
        band1 = band1 * keep1 + drive1;
        band2 = band2 * keep2 + drive2;
        const V sum = weight0 * band0 + weight1 * band1 + weight2 * band2;
        const V z = L::min(L::max(sum, limitLow), limitHigh);
        return z - cubic * (z * z * z);
    }
};

// The formant loop for a lone voice: its three formants side by side in
// one four-lane register (the fourth lane idle), each with FormantLoop's
// operations in the same order.
template <class Build> struct FormantVoiceLoop
{
    using V = float;
    using Lane = OneLane<Build>;
    float gain;
    __m128 weights, one, f, keep, low, band;

    FormantVoiceLoop(const LaneStates<Lane>& states, const FilterBatchSetup& c)
        : gain(c.gain1),
          weights(_mm_setr_ps(kFormantWeight[0], kFormantWeight[1], kFormantWeight[2], 0.0f)),
          one(_mm_set1_ps(1.0f))
    {
        low = _mm_setr_ps(states.low[0][0], states.low[1][0], states.low[2][0], 0.0f);
        band = _mm_setr_ps(states.band[0][0], states.band[1][0], states.band[2][0], 0.0f);
    }

    static constexpr int kSections = 3;
    void store(LaneStates<Lane>& states) const
    {
        alignas(16) float lows[4], bands[4];
        _mm_store_ps(lows, low);
        _mm_store_ps(bands, band);
        for (int section = 0; section < 3; ++section)
        {
            states.low[section][0] = lows[section];
            states.band[section][0] = bands[section];
        }
    }

    void beginStep(const VoiceFilterBank& bank, int k)
    {
        const int at = kFilterBankLanes * k;
        f = _mm_setr_ps(bank.stageFreq[0][at], bank.stageFreq[1][at], bank.stageFreq[2][at], 0.0f);
        const __m128 q =
            _mm_setr_ps(bank.stageDamp[0][at], bank.stageDamp[1][at], bank.stageDamp[2][at], 0.0f);
        keep = one - f * (q + f);
    }

    V operator()(V x)
    {
        const float in = x * gain;
        const __m128 drive = f * (_mm_set1_ps(in) - low);
        low = low + f * band;
        band = band * keep + drive;
        const __m128 weighted = weights * band;
        const float sum =
            (_mm_cvtss_f32(weighted) + _mm_cvtss_f32(_mm_shuffle_ps(weighted, weighted, 1))) +
            _mm_cvtss_f32(_mm_movehl_ps(weighted, weighted));
        const float z = Lane::min(Lane::max(sum, -kFormantClip), kFormantClip);
        return z - kFormantCubic * (z * z * z);
    }
};

// The formant loop a lane type runs: FormantLoop, or one made for it.
template <class L> struct FormantLoopOf
{
    using Loop = FormantLoop<L>;
};
template <class Build> struct FormantLoopOf<OneLane<Build>>
{
    using Loop = FormantVoiceLoop<Build>;
};

// ---- the batch -------------------------------------------------------------

// Adds a piece's results into W samples of the mixes from first and second
// on: x[lane] holds the lane's W samples, amplified by the amplitude rows from
// host sample j (plus offset) and panned.
template <class L>
inline void mixPiece(const typename L::V* x, const float* const* amp, int j, typename L::V offset,
                     const float* pan, const float* other, float* first, float* second)
{
    constexpr int W = L::width;
    using V = typename L::V;
    V toFirst[W], toSecond[W];
    for (int lane = 0; lane < W; ++lane)
    {
        const V out = x[lane] * (L::ampAt(amp[lane] + j) + offset);
        toFirst[lane] = out * L::set(pan[lane]);
        toSecond[lane] = out * L::set(other[lane]);
    }
    V sumFirst = L::loadUnaligned(first), sumSecond = L::loadUnaligned(second);
    if constexpr (W == 1)
    {
        sumFirst = sumFirst + toFirst[0];
        sumSecond = sumSecond + toSecond[0];
    }
    else
        for (int g = 0; g < W; g += 4)
        {
            sumFirst =
                sumFirst + ((toFirst[g] + toFirst[g + 1]) + (toFirst[g + 2] + toFirst[g + 3]));
            sumSecond =
                sumSecond + ((toSecond[g] + toSecond[g + 1]) + (toSecond[g + 2] + toSecond[g + 3]));
        }
    L::storeUnaligned(first, sumFirst);
    L::storeUnaligned(second, sumSecond);
}

// The last piece of an odd block, once per batch and so kept out of line:
// only its valid samples of each row are read (and, below, written), into
// rows padded with zeros.
template <class L>
[[gnu::noinline]] void loadLastPiece(const float* const* input, int t, int valid, typename L::V* x)
{
    alignas(32) float tail[L::width][L::width] = {};
    for (int lane = 0; lane < L::width; ++lane)
    {
        for (int i = 0; i < valid; ++i)
            tail[lane][i] = input[lane][t + i];
        x[lane] = L::load(tail[lane]);
    }
}

template <class L>
[[gnu::noinline]] void mixLastPiece(const typename L::V* x, const float* const* amp, int j,
                                    typename L::V offset, const float* pan, const float* other,
                                    int valid, float* first, float* second)
{
    constexpr int W = L::width;
    // The host samples the valid samples span; a piece spans at most two.
    const int hostSamples = (valid + kOversampling - 1) / kOversampling;
    alignas(32) float ampTail[W][2] = {};
    const float* ampRows[W];
    for (int lane = 0; lane < W; ++lane)
    {
        for (int i = 0; i < hostSamples; ++i)
            ampTail[lane][i] = amp[lane][j + i];
        ampRows[lane] = ampTail[lane];
    }
    alignas(32) float headFirst[W] = {}, headSecond[W] = {};
    for (int i = 0; i < valid; ++i)
    {
        headFirst[i] = first[i];
        headSecond[i] = second[i];
    }
    mixPiece<L>(x, ampRows, 0, offset, pan, other, headFirst, headSecond);
    for (int i = 0; i < valid; ++i)
    {
        first[i] = headFirst[i];
        second[i] = headSecond[i];
    }
}

// W samples from t on (valid of them, the rest of a block's last piece left
// out) through the loop, then into the mixes.
template <class L, class Loop, bool Whole>
inline void runPiece(Loop& loop, const float* const* input, const float* const* amp,
                     typename L::V offset, const float* pan, const float* other, int t, int valid,
                     float* outFirst, float* outSecond)
{
    constexpr int W = L::width;
    using V = typename L::V;
    V x[W];
    if constexpr (Whole)
        for (int lane = 0; lane < W; ++lane)
            x[lane] = L::loadUnaligned(input[lane] + t);
    else
        loadLastPiece<L>(input, t, valid, x);
    L::transpose(x);
    if constexpr (Whole && requires { loop.twoSamples(x[0], x[1]); })
        for (int i = 0; i < W; i += 2)
            loop.twoSamples(x[i], x[i + 1]);
    else if constexpr (Whole)
        for (int i = 0; i < W; ++i)
            x[i] = loop(x[i]);
    else
    {
#pragma GCC unroll 1
        for (int i = 0; i < valid; ++i)
            x[i] = loop(x[i]);
        for (int i = valid; i < W; ++i)
            x[i] = L::set(0.0f);
    }
    L::transpose(x);
    if constexpr (Whole)
        mixPiece<L>(x, amp, t / kOversampling, offset, pan, other, outFirst + t, outSecond + t);
    else
        mixLastPiece<L>(x, amp, t / kOversampling, offset, pan, other, valid, outFirst + t,
                        outSecond + t);
}

template <class L, class Loop>
void runBatch(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count, float* outFirst,
              float* outSecond)
{
    constexpr int W = L::width;
    using V = typename L::V;
    const float* input[W];
    const float* amp[W];
    // Lanes past the batch's count read silence: a batch given up from
    // outside (its count set back before it ran) can have left its voices
    // there. The bank's reset after a run covers the other case, lanes below
    // a count raised from outside, which this test cannot tell apart.
    for (int lane = 0; lane < W; ++lane)
    {
        const bool used = lane < bank.lanesFilled;
        input[lane] = used ? bank.laneInput[lane] : bank.silentInput;
        amp[lane] = used ? bank.laneAmp[lane] : bank.silentAmp;
    }
    const typename L::V offset = L::set(setup.ampOffset);
    LaneStates<L> states;
    gatherStates(bank, states);
    Loop loop(states, setup);
    const int total = kOversampling * count;
    const int steps = (count + kFilterBankControlStep - 1) / kFilterBankControlStep;
    for (int k = 0; k < steps; ++k)
    {
        loop.beginStep(bank, k);
        float pan[W], other[W];
        for (int lane = 0; lane < W; ++lane)
        {
            pan[lane] = bank.panGain[kFilterBankLanes * k + lane];
            other[lane] = 2.0f - pan[lane];
        }
        const int end = total < kStepSamples * (k + 1) ? total : kStepSamples * (k + 1);
        int t = kStepSamples * k;
        if constexpr (requires { &L::mixSamples; })
        {
            // Lanes that mix in sample order (FilterLanes8) take four whole
            // pieces at a time: W host samples of amplitudes.
            constexpr int kGroup = W * kOversampling;
            const V panLanes = L::loadUnaligned(pan), otherLanes = L::loadUnaligned(other);
            for (; t + kGroup <= end; t += kGroup)
            {
                V amps[W];
                L::transposeAmps(amp, t / kOversampling, offset, amps);
                for (int piece = 0; piece < kOversampling; ++piece)
                {
                    const int at = t + W * piece;
                    V x[W];
                    for (int lane = 0; lane < W; ++lane)
                        x[lane] = L::loadUnaligned(input[lane] + at);
                    L::transpose(x);
                    for (int i = 0; i < W; ++i)
                        x[i] = loop(x[i]);
                    L::mixSamples(x, amps[2 * piece], amps[2 * piece + 1], panLanes, otherLanes,
                                  outFirst + at, outSecond + at);
                }
            }
        }
        for (; t + W <= end; t += W)
            runPiece<L, Loop, true>(loop, input, amp, offset, pan, other, t, W, outFirst,
                                    outSecond);
        if (t < end)
            runPiece<L, Loop, false>(loop, input, amp, offset, pan, other, t, end - t, outFirst,
                                     outSecond);
    }
    loop.store(states);
    scatterStates(bank, states, 0, Loop::kSections);
}

template <class L, int Variant>
void runStateVariableVariant(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count,
                             float* outFirst, float* outSecond)
{
    constexpr int mode = Variant / 24, mode2 = Variant / 6 % 4, parallel = Variant / 3 % 2;
    constexpr int drive = Variant % 3;
    runBatch<L, StateVariableLoop<L, mode, mode2, parallel == 0, drive>>(bank, setup, count,
                                                                         outFirst, outSecond);
}

template <class L>
using BatchKernel = void (*)(VoiceFilterBank&, const FilterBatchSetup&, int, float*, float*);

template <class L, size_t... Variant>
constexpr std::array<BatchKernel<L>, sizeof...(Variant)>
stateVariableKernels(std::index_sequence<Variant...>)
{
    return {&runStateVariableVariant<L, static_cast<int>(Variant)>...};
}

template <class L>
void runLanes(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count, float* outFirst,
              float* outSecond)
{
    static constexpr std::array<BatchKernel<L>, kStateVariableVariants> kernels =
        stateVariableKernels<L>(std::make_index_sequence<kStateVariableVariants>());
    if (setup.formants)
        runBatch<L, typename FormantLoopOf<L>::Loop>(bank, setup, count, outFirst, outSecond);
    else
        kernels[setup.variant](bank, setup, count, outFirst, outSecond);
}

} // namespace

#endif
