// The distortion's band limit and tone EQ of a stereo pair built for AVX2:
// the five stages of fx/FX_DistortLanes.h in three vectors of four doubles,
// a step at a time. Each lane adds and multiplies exactly as the section
// loops in dsp/Filter.h and fx/FX_EQ.h do, and there is no FMA, so every
// product is rounded before it is added. Also the shaper's kernel of
// fx/FX_DistortShaper.h on eight lanes. Only raw intrinsics, the eight-lane
// type (built only for AVX2) and this file's own functions and kernels
// follow the target switch: an inline function built here for AVX2 could
// otherwise stand in for its baseline copy elsewhere.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "dsp/Simd.h"
#include "fx/FX_DistortLanes.h"

#include <immintrin.h>

#include "dsp/Avx2TargetBegin.h"

#include "dsp/SimdAvx2.h"
#include "fx/FX_DistortShaper.h"

// The helpers' names carry Avx2 too (the baseline-CPU test tells the AVX2
// kernels by their names, and an unoptimised build keeps them apart).
namespace bandToneAvx2
{
namespace
{
// The band limit's two sections of both channels in one vector: y = x + s1
// and the new states, none rounded.
__m256d runLimit(const BandToneLanes& l, __m256d x, __m256d& s1, __m256d& s2)
{
    const __m256d y = _mm256_add_pd(x, s1);
    s1 = _mm256_sub_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_load_pd(l.b1), x), s2),
                       _mm256_mul_pd(_mm256_load_pd(l.a1), y));
    s2 = _mm256_sub_pd(_mm256_mul_pd(_mm256_load_pd(l.b2), x),
                       _mm256_mul_pd(_mm256_load_pd(l.a2), y));
    return y;
}

// One EQ band of both channels: y = b0 x + s1 and the new states, rounded
// to float. Two lanes, not four: the rounding of a four-lane vector takes
// almost twice as long, and it lies on the recursion.
__m128d runBand(const BandToneLanes& l, int band, __m128d x, __m128d& s1, __m128d& s2)
{
    const int lane = 4 + 2 * band;
    const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_load_pd(l.b0 + lane), x), s1);
    s1 = _mm_cvtps_pd(
        _mm_cvtpd_ps(_mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_load_pd(l.b1 + lane), x), s2),
                                _mm_mul_pd(_mm_load_pd(l.a1 + lane), y))));
    s2 = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_sub_pd(_mm_mul_pd(_mm_load_pd(l.b2 + lane), x),
                                              _mm_mul_pd(_mm_load_pd(l.a2 + lane), y))));
    return y;
}

constexpr int kBands = BandToneLanes::kStages - 2;

// Lanes 0 and 1 of v where active, else of old.
__m128d keepUnless(bool active, __m128d old, __m128d v)
{
    return active ? v : old;
}

// The five stages in registers while a run of steps goes through them.
struct Pipeline
{
    // The coefficients stay in memory, read where they are used: held in
    // registers they would push the states out to the stack, on the
    // recursions' path.
    const BandToneLanes* coefficients;
    __m256d s1Limit, s2Limit, yLimit;
    __m128d s1[kBands], s2[kBands], y[kBands - 1];
    double gain, gainStep;
    __m128d inputGain, outputScale;

    explicit Pipeline(const BandToneLanes& l)
        : coefficients(&l), s1Limit(_mm256_load_pd(l.s1)), s2Limit(_mm256_load_pd(l.s2)),
          yLimit(_mm256_load_pd(l.y)), gain(l.gain), gainStep(l.gainStep),
          inputGain(_mm_set1_pd(l.inputGain)), outputScale(_mm_set1_pd(l.outputScale))
    {
        for (int k = 0; k < kBands; ++k)
        {
            const int lane = 4 + 2 * k;
            s1[k] = _mm_load_pd(l.s1 + lane);
            s2[k] = _mm_load_pd(l.s2 + lane);
            if (k < kBands - 1) y[k] = _mm_load_pd(l.y + lane);
        }
    }

    void keep(BandToneLanes& l) const
    {
        _mm256_store_pd(l.s1, s1Limit);
        _mm256_store_pd(l.s2, s2Limit);
        _mm256_store_pd(l.y, yLimit);
        for (int k = 0; k < kBands; ++k)
        {
            const int lane = 4 + 2 * k;
            _mm_store_pd(l.s1 + lane, s1[k]);
            _mm_store_pd(l.s2 + lane, s2[k]);
            if (k < kBands - 1) _mm_store_pd(l.y + lane, y[k]);
        }
        l.gain = gain;
    }

    // The band limit's next input; the offset keeps the recursion away
    // from denormal values.
    __m128d input(const float* first, const float* second, int n)
    {
        const __m128 x = _mm_add_ps(
            _mm_unpacklo_ps(_mm_load_ss(first + n), _mm_load_ss(second + n)), _mm_set1_ps(1e-7f));
        gain += gainStep;
        return _mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(x), inputGain), _mm_set1_pd(gain));
    }

    // One step with in as the band limit's input: every stage takes the
    // output of the stage before it from the step before. Returns the last
    // stage's output as floats in lanes 0 and 1. Edge steps (at the ends of
    // a block) update only the stages that work on a sample of the block:
    // stage k works on sample n - k.
    template <bool Edge> __m128 step(__m128d in, int n, int count)
    {
        // The band limit's output as a float, into the EQ with its offset
        // (which keeps the EQ's states away from denormal values).
        const __m128 limited =
            _mm_cvtpd_ps(_mm_mul_pd(_mm256_extractf128_pd(yLimit, 1), outputScale));
        const __m128d x[kBands] = {_mm_sub_pd(_mm_cvtps_pd(limited), _mm_set1_pd(1e-8)), y[0],
                                   y[1]};
        const __m256d xLimit =
            _mm256_insertf128_pd(_mm256_castpd128_pd256(in), _mm256_castpd256_pd128(yLimit), 1);
        // The compiler cannot see that the coefficients stay where they
        // are, so it reads them at each step instead of holding them.
        const BandToneLanes* c = coefficients;
        asm("" : "+r"(c));
        if (!Edge)
        {
            // The stages from the last to the first, as a shift register
            // steps: in this order the machine runs the step about a tenth
            // faster (measured) than from the first to the last.
            const __m128d out = runBand(*c, 2, x[2], s1[2], s2[2]);
            y[1] = runBand(*c, 1, x[1], s1[1], s2[1]);
            y[0] = runBand(*c, 0, x[0], s1[0], s2[0]);
            yLimit = runLimit(*c, xLimit, s1Limit, s2Limit);
            return _mm_cvtpd_ps(out);
        }
        auto active = [&](int stage) { return stage <= n && stage > n - count; };
        __m256d t1 = s1Limit, t2 = s2Limit;
        yLimit = runLimit(*c, xLimit, t1, t2);
        const __m256d first = _mm256_castsi256_pd(_mm256_set1_epi64x(active(0) ? -1 : 0));
        const __m256d second = _mm256_castsi256_pd(_mm256_set1_epi64x(active(1) ? -1 : 0));
        const __m256d activeLimit = _mm256_blend_pd(first, second, 0xc);
        s1Limit = _mm256_blendv_pd(s1Limit, t1, activeLimit);
        s2Limit = _mm256_blendv_pd(s2Limit, t2, activeLimit);
        __m128d out = _mm_setzero_pd();
        for (int k = 0; k < kBands; ++k)
        {
            __m128d u1 = s1[k], u2 = s2[k];
            out = runBand(*c, k, x[k], u1, u2);
            if (k < kBands - 1) y[k] = out;
            s1[k] = keepUnless(active(2 + k), s1[k], u1);
            s2[k] = keepUnless(active(2 + k), s2[k], u2);
        }
        return _mm_cvtpd_ps(out);
    }
};
} // namespace
} // namespace bandToneAvx2

void runBandToneAvx2(BandToneLanes& lanes, const float* first, const float* second, float* outFirst,
                     float* outSecond, int from, int to, int count)
{
    constexpr int latency = BandToneLanes::kLatency;
    bandToneAvx2::Pipeline pipe(lanes);
    auto out = [&](int n, __m128 y)
    {
        if (n < latency) return;
        outFirst[n - latency] = _mm_cvtss_f32(y);
        outSecond[n - latency] = _mm_cvtss_f32(_mm_movehdup_ps(y));
    };
    int n = from;
    // The pipeline filling at the block's start.
    for (; n < to && n < latency && n < count; ++n)
        out(n, pipe.step<true>(pipe.input(first, second, n), n, count));
    // Every stage on a sample of the block.
    const int full = to < count ? to : count;
    for (; n < full; ++n)
    {
        const __m128 y = pipe.step<false>(pipe.input(first, second, n), n, count);
        outFirst[n - latency] = _mm_cvtss_f32(y);
        outSecond[n - latency] = _mm_cvtss_f32(_mm_movehdup_ps(y));
    }
    // The pipeline emptying at the block's end.
    for (; n < to; ++n)
        out(n, pipe.step<true>(_mm_setzero_pd(), n, count));
    pipe.keep(lanes);
}

namespace
{
struct ShaperLanesAvx2 : Lanes8
{
    static V min(V a, V b) { return _mm256_min_ps(a, b); } // a < b ? a : b
};
} // namespace

int shapeAvx2(const float* work, float* out, int count, float gain, float post, float clip)
{
    return shapeIn<ShaperLanesAvx2>(work, out, count, gain, post, clip);
}

#include "dsp/Avx2TargetEnd.h"
