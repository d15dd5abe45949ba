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
} // namespace

void renderOscillatorLanesAvx2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params, Oscillator::BlockPlan* plans,
                               int used)
{
    renderLanes<Lanes8>(oscillators, params, plans, used);
}

void renderOscillatorFourLanesAvx2(Oscillator* const* oscillators,
                                   const VoiceBlockParams* const* params,
                                   Oscillator::BlockPlan* plans, int used)
{
    renderLanes<Lanes4Avx2>(oscillators, params, plans, used);
}

#include "dsp/Avx2TargetEnd.h"
