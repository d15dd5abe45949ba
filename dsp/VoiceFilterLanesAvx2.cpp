// The voice filter bank's batch kernels built for AVX2: up to eight voices
// side by side, and the narrow batches (one voice, two to four) in the
// three-operand encoding, which needs no register copies. Everything the kernels include comes first, compiled for the
// baseline (an inline function built here for AVX2 could stand in for the
// baseline copy elsewhere); only the code after the target switch uses AVX2,
// and no FMA, so that every product is rounded before it is added, as in the
// baseline.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "dsp/VoiceFilterBank.h"

#include <array>
#include <cstdint>
#include <immintrin.h>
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
};
} // namespace

#define QM_VOICE_FILTER_LANES_KERNELS
#include "dsp/VoiceFilterLanes.h"

void runFilterBatchAvx2(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count,
                        float* outFirst, float* outSecond)
{
    if (bank.lanesFilled > 4)
        runLanes<FilterLanes8>(bank, setup, count, outFirst, outSecond);
    else if (bank.lanesFilled > 1)
        runLanes<FilterLanes4<Avx2Build>>(bank, setup, count, outFirst, outSecond);
    else
        runLanes<OneLane<Avx2Build>>(bank, setup, count, outFirst, outSecond);
    // Upper register halves left dirty slow down the SSE code after it (the
    // designs' and the library's pow measured twice as slow): cleared here,
    // whatever path the kernel's exits took.
    _mm256_zeroupper();
}

#include "dsp/Avx2TargetEnd.h"
