// The oscillator lane kernels built for AVX2: eight oscillators side by
// side, and four for the batches that fill no more than four lanes.
// Everything the kernels include comes first, compiled for the
// baseline (an inline function built here for AVX2 could stand in for the
// baseline copy elsewhere); only the code after the target switch uses AVX2,
// and no FMA, so that every product is rounded before it is added, as in
// the baseline.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "dsp/Oscillator.h"
#include "dsp/Simd.h"

#include <cmath>
#include <cstdint>
#include <immintrin.h>

#include "dsp/Avx2TargetBegin.h"

#define QM_OSCILLATOR_LANES_KERNELS
#include "dsp/OscillatorLanes.h"
#include "dsp/SimdAvx2.h"

// Four lanes in the AVX2 build: Lanes4's operations, inlined here, take
// their three-operand VEX forms (no register copies), so the sixteen
// registers hold the unrolled chunks' vectors as they do with eight lanes;
// a mask select is one instruction.
namespace
{
struct Lanes4Avx2 : Lanes4
{
    static constexpr bool unrolledChunks = true;
    // mask ? a : b, by each lane's sign bit: the same as Lanes4::select for
    // the masks the comparisons give (all bits set or none).
    static V select(V mask, V a, V b) { return _mm_blendv_ps(b, a, mask); }
    // std::floor(a) + 0.0f, as Lanes8::floorPositiveZero.
    static V floorPositiveZero(V a)
    {
        return _mm_add_ps(_mm_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                          _mm_setzero_ps());
    }
};

// Eight lanes, with a second form of the table read for the synced
// readers (see readAtStoredIndices).
struct Lanes8Kernel : Lanes8
{
    // readAt(), with the indices taken out of the vector through memory:
    // one store and four 8-byte loads of two indices each, instead of the
    // moves out of the register (vmovq, vpextrq, vextracti128), which share
    // the shuffle pipes with the pair loads (vmovhps) and their interleaving.
    // The same indices, loads and arithmetic, bit for bit. Measured: the
    // synced clone reader, which also keeps the shuffle pipes busy with its
    // sync steps, 4-6% faster; the plain clone reader, bound by its loads,
    // 5% slower, and FM the same.
    static V readAtStoredIndices(const Tables& tables, V at)
    {
        const __m256i whole = _mm256_cvttps_epi32(at);
        alignas(32) uint64_t stored[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(stored), whole);
        int32_t k[width];
        for (int i = 0; i < 4; ++i)
        {
            k[2 * i] = static_cast<int32_t>(stored[i]);
            k[2 * i + 1] = static_cast<int32_t>(stored[i] >> 32);
        }
        const float* const* t = tables.t;
        const __m256 low = _mm256_set_m128(Lanes4::pairs(t + 4, k + 4), Lanes4::pairs(t, k));
        const __m256 high =
            _mm256_set_m128(Lanes4::pairs(t + 6, k + 6), Lanes4::pairs(t + 2, k + 2));
        const __m256 a = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 b = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        return add(a, mul(sub(b, a), sub(at, _mm256_cvtepi32_ps(whole))));
    }
};
} // namespace

void renderOscillatorLanesAvx2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params, Oscillator::BlockPlan* plans,
                               int used)
{
    renderLanes<Lanes8Kernel>(oscillators, params, plans, used);
}

void renderOscillatorFourLanesAvx2(Oscillator* const* oscillators,
                                   const VoiceBlockParams* const* params,
                                   Oscillator::BlockPlan* plans, int used)
{
    renderLanes<Lanes4Avx2>(oscillators, params, plans, used);
}

#include "dsp/Avx2TargetEnd.h"
