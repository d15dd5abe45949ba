// The chorus plan's read weights and quadratics built for AVX2: eight
// samples at a time instead of four. Each lane adds, multiplies and divides
// exactly as the four-lane loop in FX_ChorusDelay::process does, and there
// is no FMA, so every product is rounded before it is added. Only raw
// intrinsics follow the target switch: an inline function built here for
// AVX2 could otherwise stand in for its baseline copy elsewhere.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "fx/FX_ChorusDelay.h"
#include "fx/FX_ChorusPlan.h"

#include <immintrin.h>

#include "dsp/Avx2TargetBegin.h"

void chorusQuadraticsAvx2(ChorusPlan& plan, int count, const ChorusBefore& before, float cellCount)
{
    // Inputs, speeds and heads with the sample before the plan in front:
    // element 8 + i is sample i's, so that the samples one and two back
    // are plain loads.
    alignas(32) float x[kPlanSamples + 8], speed[kPlanSamples + 8], head[kPlanSamples + 8];
    x[6] = before.input2;
    x[7] = before.input;
    speed[7] = before.speed;
    head[7] = before.head;
    for (int i = 0; i < count; i += 8)
    {
        _mm256_store_ps(x + 8 + i, _mm256_load_ps(plan.x + i));
        _mm256_store_ps(speed + 8 + i, _mm256_load_ps(plan.speed + i));
        _mm256_store_ps(head + 8 + i, _mm256_load_ps(plan.head + i));
    }
    const __m256 ahead = _mm256_set1_ps(kChorusReadAhead), one = _mm256_set1_ps(1.0f);
    const __m256 two = _mm256_set1_ps(2.0f);
    for (int i = 0; i < count; i += 8)
    {
        const __m256 h = _mm256_load_ps(plan.head + i);
        const __m256 p =
            _mm256_cvtepi32_ps(_mm256_load_si256(reinterpret_cast<const __m256i*>(plan.index + i)));
        const __m256 t = _mm256_max_ps(ahead, _mm256_add_ps(_mm256_sub_ps(h, p), ahead));
        const __m256 g = _mm256_sub_ps(one, t);
        _mm256_store_ps(plan.w1 + i, _mm256_mul_ps(_mm256_add_ps(one, g), t));
        _mm256_store_ps(plan.w0 + i, _mm256_mul_ps(g, _mm256_add_ps(one, g)));
        _mm256_store_ps(plan.w2 + i, _mm256_mul_ps(g, t));

        const __m256 xi = _mm256_load_ps(plan.x + i), b = _mm256_load_ps(plan.speed + i);
        const __m256 x1 = _mm256_loadu_ps(x + 7 + i), x2 = _mm256_loadu_ps(x + 6 + i);
        const __m256 a = _mm256_loadu_ps(speed + 7 + i);
        const __m256 previousHead = _mm256_loadu_ps(head + 7 + i);
        __m256 f0 =
            _mm256_sub_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_load_si256(
                                            reinterpret_cast<const __m256i*>(plan.first + i))),
                                        previousHead),
                          ahead);
        f0 = _mm256_blendv_ps(f0, _mm256_add_ps(f0, _mm256_set1_ps(cellCount)),
                              _mm256_cmp_ps(f0, _mm256_set1_ps(-kChorusReadAhead), _CMP_LT_OQ));
        const __m256 ab = _mm256_mul_ps(a, b), bab = _mm256_mul_ps(b, _mm256_add_ps(a, b));
        auto w = [&](__m256 f)
        {
            const __m256 af = _mm256_add_ps(a, f), bf = _mm256_sub_ps(b, f);
            const __m256 first = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(x1, af), bf), ab);
            const __m256 second = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(xi, f), af), bab);
            const __m256 third = _mm256_div_ps(_mm256_mul_ps(_mm256_mul_ps(x2, f), bf), bab);
            return _mm256_sub_ps(_mm256_add_ps(first, second), third);
        };
        const __m256 v = w(f0);
        _mm256_store_ps(plan.v + i, v);
        _mm256_store_ps(plan.d + i, _mm256_sub_ps(w(_mm256_add_ps(f0, one)), v));
        _mm256_store_ps(plan.e + i,
                        _mm256_sub_ps(_mm256_div_ps(_mm256_mul_ps(two, _mm256_add_ps(xi, x2)), bab),
                                      _mm256_div_ps(_mm256_mul_ps(two, x1), ab)));
    }
}

#include "dsp/Avx2TargetEnd.h"
