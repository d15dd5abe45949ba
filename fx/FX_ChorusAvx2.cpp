// The chorus plan's read weights and quadratics built for AVX2: the kernel
// of fx/FX_ChorusQuadratics.h on eight lanes, eight samples at a time
// instead of four, with no FMA, so that every product is rounded before it
// is added. Everything the kernel includes from elsewhere comes before the
// target switch; only its own header and the eight-lane type follow it.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "dsp/Simd.h"
#include "fx/FX_ChorusDelay.h"
#include "fx/FX_ChorusPlan.h"

#include <cstdint>
#include <immintrin.h>

#include "dsp/Avx2TargetBegin.h"

#include "dsp/SimdAvx2.h"

namespace
{
struct ChorusLanesAvx2 : Lanes8
{
    // Eight ints of a plan (32-byte aligned) as floats.
    static V floatsOf(const int32_t* p)
    {
        return _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(p)));
    }
};
} // namespace

#include "fx/FX_ChorusQuadratics.h"

void chorusQuadraticsAvx2(ChorusPlan& plan, int count, const ChorusBefore& before, float cellCount)
{
    chorusQuadraticsIn<ChorusLanesAvx2>(plan, count, before, cellCount);
}

#include "dsp/Avx2TargetEnd.h"
