#include "fx/FX_Phaser.h"

#include "dsp/HalfbandDecimator.h"

#include <emmintrin.h>

namespace
{
// Up to two phasers side by side, one to a lane of a four-lane vector
// (lanes 2 and 3 idle): each lane adds, multiplies and divides exactly as
// one phaser's sample-by-sample loop would.
struct PhaserLanes
{
    __m128 state[kPhaserStages];
    __m128 minW, span, feedback, lastOutput; // span: maxW - minW

    // first in lane 0, second (or nothing: null) in lane 1.
    PhaserLanes(const FX_Phaser& first, const FX_Phaser* second)
    {
        const FX_Phaser idle;
        const FX_Phaser& other = second ? *second : idle;
        auto pair = [](float a, float b) { return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b)); };
        for (int k = 0; k < kPhaserStages; ++k)
            state[k] = pair(first.stageState[k], other.stageState[k]);
        minW = pair(first.minW, other.minW);
        // The same subtraction the loop makes at every sample.
        span = _mm_sub_ps(pair(first.maxW, other.maxW), minW);
        feedback = pair(first.feedback, other.feedback);
        lastOutput = pair(first.lastOutput, other.lastOutput);
    }

    void keep(FX_Phaser& first, FX_Phaser* second) const
    {
        for (int lane = 0; lane < (second ? 2 : 1); ++lane)
        {
            FX_Phaser& p = lane == 0 ? first : *second;
            for (int k = 0; k < kPhaserStages; ++k)
                p.stageState[k] = laneOf(state[k], lane);
            p.lastOutput = laneOf(lastOutput, lane);
        }
    }

    // Sample i of lane 0's and lane 1's modulation (null: none, which
    // counts as 0), as the loop clamps it: not-a-number counts as 0.
    static __m128 sweep(const float* first, const float* second, int i)
    {
        const __m128 m = _mm_unpacklo_ps(_mm_set_ss(first ? first[i] : 0.0f),
                                         _mm_set_ss(second ? second[i] : 0.0f));
        // max(m, 0) takes 0 for not-a-number; then min(., 1).
        return _mm_min_ps(_mm_max_ps(m, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    }

    // One sample of both lanes: in and p the inputs and sweeps; returns the
    // outputs.
    __m128 run(__m128 in, __m128 p, __m128 mix)
    {
        // The offset keeps the stages away from denormal values.
        const __m128 x = _mm_add_ps(in, _mm_set1_ps(1e-11f));
        const __m128 w = _mm_add_ps(minW, _mm_mul_ps(span, p));
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 a = _mm_div_ps(_mm_sub_ps(one, w), _mm_add_ps(one, w));
        __m128 v = _mm_add_ps(x, _mm_mul_ps(lastOutput, feedback));
        for (__m128& s : state)
        {
            const __m128 y = _mm_sub_ps(s, _mm_mul_ps(a, v));
            s = _mm_add_ps(v, _mm_mul_ps(a, y));
            v = y;
        }
        lastOutput = v;
        return _mm_add_ps(x, _mm_mul_ps(v, mix));
    }

    static float laneOf(__m128 v, int lane)
    {
        return _mm_cvtss_f32(lane == 0 ? v : _mm_shuffle_ps(v, v, 1));
    }
};
using Lanes = PhaserLanes;

// Sample i of first and second (or nothing: null) in lanes 0 and 1.
__m128 pairAt(const float* first, const float* second, int i)
{
    return _mm_unpacklo_ps(_mm_load_ss(first + i),
                           second ? _mm_load_ss(second + i) : _mm_setzero_ps());
}

void keepPair(__m128 v, float* first, float* second, int i)
{
    _mm_store_ss(first + i, v);
    if (second) _mm_store_ss(second + i, _mm_shuffle_ps(v, v, 1));
}
} // namespace

void FX_Phaser::process(float* buffer, int count, const float* modulation, float mix)
{
    Lanes lanes(*this, nullptr);
    const __m128 mixes = _mm_set1_ps(mix);
    for (int i = 0; i < count; ++i)
        keepPair(lanes.run(pairAt(buffer, nullptr, i), Lanes::sweep(modulation, nullptr, i), mixes),
                 buffer, nullptr, i);
    lanes.keep(*this, nullptr);
}

void FX_Phaser::processPair(FX_Phaser& a, FX_Phaser& b, float* first, float* second, int count,
                            const float* firstMod, const float* secondMod, float mix)
{
    Lanes lanes(a, &b);
    const __m128 mixes = _mm_set1_ps(mix);
    for (int i = 0; i < count; ++i)
        keepPair(lanes.run(pairAt(first, second, i), Lanes::sweep(firstMod, secondMod, i), mixes),
                 first, second, i);
    lanes.keep(a, &b);
}

void FX_Phaser::processPairDecimated(FX_Phaser& forA, FX_Phaser& forB, HalfbandDecimator& high,
                                     HalfbandDecimator& low, int count, float* a, float* b,
                                     float* outA, float* outB, const float* modA, const float* modB,
                                     float mix, const void* const* prefetch, int prefetchCount)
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
    Lanes lanes(forA, &forB);
    const __m128 mixes = _mm_set1_ps(mix);
    const int perSample = (prefetchCount + count - 1) / count;
    int fetched = 0;
    auto phase = [&](int j, __m128 in)
    {
        for (int k = 0; k < perSample && fetched < prefetchCount; ++k)
            _mm_prefetch(static_cast<const char*>(prefetch[fetched++]), _MM_HINT_T0);
        keepPair(lanes.run(in, Lanes::sweep(modA, modB, j), mixes), outA, outB, j);
    };
    // The decimators run two frames ahead of the phaser: their work then
    // comes before the phaser's waiting chain in the instruction stream
    // instead of behind it, and the machine reaches it sooner.
    __m128 now = decimate.next(a, b, 0).v;
    __m128 soon = count > 1 ? decimate.next(a, b, 1).v : _mm_setzero_ps();
    int j = 0;
    for (; j + 2 < count; ++j)
    {
        const __m128 later = decimate.next(a, b, j + 2).v;
        phase(j, now);
        now = soon;
        soon = later;
    }
    for (; j < count; ++j)
    {
        phase(j, now);
        now = soon;
    }
    decimate.keep(high, low);
    lanes.keep(forA, &forB);
}
