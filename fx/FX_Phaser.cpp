#include "fx/FX_Phaser.h"

#include "dsp/HalfbandDecimator.h"
#include "fx/FX_PhaserLanes.h"

#include <xmmintrin.h>

namespace
{
struct BaselineBuild
{
};
using Lanes = PhaserLanes<BaselineBuild>;

// Sample i of first and second (or nothing: null) in lanes 0 and 1.
__m128 pairAt(const float* first, const float* second, int i)
{
    return _mm_unpacklo_ps(_mm_load_ss(first + i), second ? _mm_load_ss(second + i) : _mm_setzero_ps());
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
                                     float* outA, float* outB, const float* modA,
                                     const float* modB, float mix, const void* const* prefetch,
                                     int prefetchCount)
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
    for (int j = 0, fetched = 0; j < count; ++j)
    {
        for (int k = 0; k < perSample && fetched < prefetchCount; ++k)
            _mm_prefetch(static_cast<const char*>(prefetch[fetched++]), _MM_HINT_T0);
        keepPair(lanes.run(decimate.next(a, b, j).v, Lanes::sweep(modA, modB, j), mixes), outA,
                 outB, j);
    }
    decimate.keep(high, low);
    lanes.keep(forA, &forB);
}
