// The oscillator lane kernels built for AVX2: eight oscillators side by
// side. Everything the kernels include comes first, compiled for the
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

void renderOscillatorLanesAvx2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params, Oscillator::BlockPlan* plans,
                               int used)
{
    renderLanes<Lanes8>(oscillators, params, plans, used);
}

#include "dsp/Avx2TargetEnd.h"
