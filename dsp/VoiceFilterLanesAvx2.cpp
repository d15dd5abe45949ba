// The voice filter bank's code built for AVX2: the batch kernels for up to
// eight voices side by side and for the narrow batches (one voice, two to
// four) in the three-operand encoding, which needs no register copies; and
// the per-step designs four lanes at a time. Everything the kernels include
// comes first, compiled for the baseline (an inline function built here for
// AVX2 could stand in for the baseline copy elsewhere); only the code after
// the target switch uses AVX2, and no FMA, so that every product is rounded
// before it is added, as in the baseline.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "dsp/FormantModes.h"
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "dsp/VoiceFilterBank.h"

#include <array>
#include <cstdint>
#include <immintrin.h>
#include <numbers>
#include <utility>

#include "dsp/Avx2TargetBegin.h"

#include "dsp/SimdAvx2.h"

namespace
{
struct Avx2Build
{
};

struct FilterLanes8 : Lanes8
{
    static V min(V a, V b) { return _mm256_min_ps(a, b); } // a < b ? a : b
    // Eight samples of a piece span two host samples: p[0] four times, then
    // p[1] four times.
    static V ampAt(const float* p)
    {
        const __m128 two = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
        return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two),
                                        _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
    }

    // The mix of whole pieces without turning the loop's results back into
    // rows (runBatch, four pieces at a time): the amplitudes of eight host
    // samples of all lanes turned into eight vectors (plus offset) once,
    // and each sample's lanes summed by pairs in the rows' order, so that
    // every sum comes out as mixPiece's. Fewer lane-crossing moves and no
    // amplitude spread or pan broadcast per lane.
    static void transposeAmps(const float* const* amp, int j, V offset, V* amps)
    {
        for (int lane = 0; lane < width; ++lane)
            amps[lane] = loadUnaligned(amp[lane] + j);
        transpose(amps);
        for (int h = 0; h < width; ++h)
            amps[h] = amps[h] + offset;
    }
    // Per 128-bit half: a0 + a1, a2 + a3, b0 + b1, b2 + b3.
    static V pairs(V a, V b)
    {
        return _mm256_add_ps(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)),
                             _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    // (sum + ((l0 + l1) + (l2 + l3))) + ((l4 + l5) + (l6 + l7)) of the lanes
    // l of each sample v[i], in sample order.
    static V addLaneGroups(V sum, const V* v)
    {
        // Lanes 0-3 of samples 0-3 summed in the low half, lanes 4-7 in the
        // high half; the same for samples 4-7.
        const V low = pairs(pairs(v[0], v[1]), pairs(v[2], v[3]));
        const V high = pairs(pairs(v[4], v[5]), pairs(v[6], v[7]));
        return (sum + _mm256_permute2f128_ps(low, high, 0x20)) +
               _mm256_permute2f128_ps(low, high, 0x31);
    }
    // Adds a piece's samples y[i] (one lane per voice), amplified by
    // ampFirst (samples 0-3, one host sample) and ampSecond (4-7), panned
    // by the lanes of pan and other, into the mixes.
    static void mixSamples(const V* y, V ampFirst, V ampSecond, V pan, V other, float* first,
                           float* second)
    {
        V toFirst[width], toSecond[width];
        for (int i = 0; i < width; ++i)
        {
            const V out = y[i] * (i < width / 2 ? ampFirst : ampSecond);
            toFirst[i] = out * pan;
            toSecond[i] = out * other;
        }
        storeUnaligned(first, addLaneGroups(loadUnaligned(first), toFirst));
        storeUnaligned(second, addLaneGroups(loadUnaligned(second), toSecond));
    }
};
} // namespace

#define QM_VOICE_FILTER_LANES_KERNELS
#include "dsp/VoiceFilterLanes.h"

namespace
{
using Lanes4Avx2 = FilterLanes4<Avx2Build>;

// The formant family's loop (FormantLoop) for a batch of up to four voices,
// with two formants in each eight-lane register: lanes 0-3 hold formant 1
// of the four voices, lanes 4-7 formant 2, a four-lane register formant 3.
// Each voice and formant gets FormantLoop's operations in the same order,
// in two thirds of the instructions; whole pieces go two samples at a time,
// so that the sum and the shaper fill a whole register.
struct FormantPairLoopAvx2
{
    using V = __m128;
    using Pair = __m256;
    V gain, weight2, limitLow, limitHigh, cubic, one;
    Pair weight01, one01;
    // The third formant's weight and the shaper's constants for two samples.
    Pair weight2Wide, limitLowWide, limitHighWide, cubicWide;
    Pair low01, band01, f01, keep01;
    V low2, band2, f2, keep2;

    static Pair pairOf(V first, V second) { return _mm256_set_m128(second, first); }
    static Pair loadPair(const float* first, const float* second)
    {
        return pairOf(_mm_load_ps(first), _mm_load_ps(second));
    }

    FormantPairLoopAvx2(const LaneStates<Lanes4Avx2>& states, const FilterBatchSetup& c)
        : gain(_mm_set1_ps(c.gain1)), weight2(_mm_set1_ps(kFormantWeight[2])),
          limitLow(_mm_set1_ps(-kFormantClip)), limitHigh(_mm_set1_ps(kFormantClip)),
          cubic(_mm_set1_ps(kFormantCubic)), one(_mm_set1_ps(1.0f)),
          weight01(pairOf(_mm_set1_ps(kFormantWeight[0]), _mm_set1_ps(kFormantWeight[1]))),
          one01(_mm256_set1_ps(1.0f)), weight2Wide(_mm256_set1_ps(kFormantWeight[2])),
          limitLowWide(_mm256_set1_ps(-kFormantClip)), limitHighWide(_mm256_set1_ps(kFormantClip)),
          cubicWide(_mm256_set1_ps(kFormantCubic))
    {
        low01 = loadPair(states.low[0], states.low[1]);
        band01 = loadPair(states.band[0], states.band[1]);
        low2 = _mm_load_ps(states.low[2]);
        band2 = _mm_load_ps(states.band[2]);
    }

    static constexpr int kSections = 3;
    void store(LaneStates<Lanes4Avx2>& states) const
    {
        _mm_store_ps(states.low[0], _mm256_castps256_ps128(low01));
        _mm_store_ps(states.low[1], _mm256_extractf128_ps(low01, 1));
        _mm_store_ps(states.band[0], _mm256_castps256_ps128(band01));
        _mm_store_ps(states.band[1], _mm256_extractf128_ps(band01, 1));
        _mm_store_ps(states.low[2], low2);
        _mm_store_ps(states.band[2], band2);
    }

    void beginStep(const VoiceFilterBank& bank, int k)
    {
        const int at = kFilterBankLanes * k;
        f01 = pairOf(_mm_loadu_ps(bank.stageFreq[0] + at), _mm_loadu_ps(bank.stageFreq[1] + at));
        f2 = _mm_loadu_ps(bank.stageFreq[2] + at);
        const Pair q01 =
            pairOf(_mm_loadu_ps(bank.stageDamp[0] + at), _mm_loadu_ps(bank.stageDamp[1] + at));
        keep01 = one01 - f01 * (q01 + f01);
        keep2 = one - f2 * (_mm_loadu_ps(bank.stageDamp[2] + at) + f2);
    }

    // One sample through the three formants: the weighted first and second
    // formants side by side, and the third.
    void step(V x, Pair& weighted01, V& band2Out)
    {
        const V in = x * gain;
        const Pair drive01 = f01 * (pairOf(in, in) - low01);
        const V drive2 = f2 * (in - low2);
        low01 = low01 + f01 * band01;
        low2 = low2 + f2 * band2;
        band01 = band01 * keep01 + drive01;
        band2 = band2 * keep2 + drive2;
        weighted01 = weight01 * band01;
        band2Out = band2;
    }

    V operator()(V x)
    {
        Pair weighted01;
        V band;
        step(x, weighted01, band);
        const V sum = (_mm256_castps256_ps128(weighted01) + _mm256_extractf128_ps(weighted01, 1)) +
                      weight2 * band;
        const V z = _mm_min_ps(_mm_max_ps(sum, limitLow), limitHigh);
        return z - cubic * (z * z * z);
    }

    // Two samples, x0 then x1: the sum and the shaper, which the states do
    // not wait for, run on both at once in the two halves of a register.
    void twoSamples(V& x0, V& x1)
    {
        Pair weighted0, weighted1;
        V band0, band1;
        step(x0, weighted0, band0);
        step(x1, weighted1, band1);
        const Pair first = _mm256_permute2f128_ps(weighted0, weighted1, 0x20);
        const Pair second = _mm256_permute2f128_ps(weighted0, weighted1, 0x31);
        const Pair sum = (first + second) + weight2Wide * pairOf(band0, band1);
        const Pair z = _mm256_min_ps(_mm256_max_ps(sum, limitLowWide), limitHighWide);
        const Pair y = z - cubicWide * (z * z * z);
        x0 = _mm256_castps256_ps128(y);
        x1 = _mm256_extractf128_ps(y, 1);
    }
};

template <> struct FormantLoopOf<Lanes4Avx2>
{
    using Loop = FormantPairLoopAvx2;
};

// Four designs side by side, as DesignPairs in VoiceFilterBank.cpp: the
// double lanes of dsp/SimdAvx2.h with what the designs add.
struct DesignLanesAvx2 : DoubleLanesAvx2
{
    static V load(const double* p) { return loadUnaligned(p); }
    static void store(double* p, V a) { storeUnaligned(p, a); }
    static V loadFloats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }
    static void storeFloats(float* p, V a) { _mm_storeu_ps(p, _mm256_cvtpd_ps(a)); }
    static V min(V a, V b) { return _mm256_min_pd(a, b); } // a < b ? a : b
    static V max(V a, V b) { return _mm256_max_pd(a, b); } // a > b ? a : b
    static V greaterThan(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
    static V notEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
};
} // namespace

#define QM_VOICE_FILTER_DESIGN_KERNELS
#include "dsp/VoiceFilterBankDesign.h"

void designFilterStepsAvx2(VoiceFilterBank& bank, int steps)
{
    designSteps<DesignLanesAvx2>(bank, steps);
    _mm256_zeroupper(); // as below
}

void runFilterBatchAvx2(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count,
                        float* outFirst, float* outSecond)
{
    if (bank.lanesFilled > 4)
        runLanes<FilterLanes8>(bank, setup, count, outFirst, outSecond);
    else if (bank.lanesFilled > 1)
        runLanes<Lanes4Avx2>(bank, setup, count, outFirst, outSecond);
    else
        runLanes<OneLane<Avx2Build>>(bank, setup, count, outFirst, outSecond);
    // Upper register halves left dirty slow down the SSE code after it (the
    // designs' and the library's pow measured twice as slow): cleared here,
    // whatever path the kernel's exits took.
    _mm256_zeroupper();
}

#include "dsp/Avx2TargetEnd.h"
