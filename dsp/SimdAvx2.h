// Eight voice lanes on AVX2, the wide twin of Lanes4 in dsp/Simd.h with the
// same interface and meaning. Only code compiled for AVX2 includes this
// header (the lane kernels' AVX2 build, after its target switch), and only
// runs where activeSimdPath() is SimdPath::Avx2.
#pragma once

#include "dsp/Simd.h"
#include <cstdint>

#include <immintrin.h>

struct Lanes8
{
    static constexpr int width = 8;
    using V = __m256;

    static V set(float x) { return _mm256_set1_ps(x); }
    static V load(const float* p) { return _mm256_load_ps(p); } // 32-byte aligned
    static V loadUnaligned(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V a) { _mm256_store_ps(p, a); } // 32-byte aligned
    static void storeUnaligned(float* p, V a) { _mm256_storeu_ps(p, a); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V div(V a, V b) { return _mm256_div_ps(a, b); }
    static V max(V a, V b) { return _mm256_max_ps(a, b); } // a > b ? a : b
    static V lessThan(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static V lessEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
    static V greaterThan(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static V greaterEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OS); }
    // mask ? a : b, by each lane's sign bit: the same as Lanes4::select for
    // the masks the comparisons give (all bits set or none).
    static V select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
    static V truncate(V a) { return _mm256_cvtepi32_ps(_mm256_cvttps_epi32(a)); }
    // std::floor(a) + 0.0f: rounded down to a whole number in one
    // instruction, for every float (NaN and infinities pass through), a -0
    // given as +0, as the truncation above gives it.
    static V floorPositiveZero(V a)
    {
        return _mm256_add_ps(_mm256_round_ps(a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC),
                             _mm256_setzero_ps());
    }
    // The lanes' wave tables, one per lane, held for a run of reads.
    struct Tables
    {
        const float* const* t;
    };
    static Tables tables(const float* const* t) { return {t}; }
    // Linear interpolation in each lane's own table, as Lanes4::readAt,
    // with the indices and pairs moved the same way.
    static V readAt(const Tables& tables, V at)
    {
        const __m256i whole = _mm256_cvttps_epi32(at);
        int32_t k[width];
        Lanes4::indices(_mm256_castsi256_si128(whole), k);
        Lanes4::indices(_mm256_extracti128_si256(whole, 1), k + 4);
        const float* const* t = tables.t;
        const __m256 low = _mm256_set_m128(Lanes4::pairs(t + 4, k + 4), Lanes4::pairs(t, k));
        const __m256 high =
            _mm256_set_m128(Lanes4::pairs(t + 6, k + 6), Lanes4::pairs(t + 2, k + 2));
        const __m256 a = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 b = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        return add(a, mul(sub(b, a), sub(at, _mm256_cvtepi32_ps(whole))));
    }
    static void storeEvenSamples(float* o, V x)
    {
        constexpr int kOddFromOld = 0xAA;
        const __m256 low = _mm256_permutevar8x32_ps(x, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
        const __m256 high = _mm256_permutevar8x32_ps(x, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
        _mm256_storeu_ps(o, _mm256_blend_ps(low, _mm256_loadu_ps(o), kOddFromOld));
        _mm256_storeu_ps(o + 8, _mm256_blend_ps(high, _mm256_loadu_ps(o + 8), kOddFromOld));
    }
    static bool all(V mask) { return _mm256_movemask_ps(mask) == 0xFF; }
    static V both(V a, V b) { return _mm256_and_ps(a, b); }
    // r[j] = (rows[0][j], rows[1][j], ..., rows[7][j]): eight floats from
    // each of eight rows, loaded and transposed, as loadUnaligned() of each
    // row and transpose(). The halves cross over in the loads (a row's
    // 128-bit half broadcast and blended in), so only the in-lane steps
    // take shuffles.
    static void loadTransposed(const float* const* rows, V r[width])
    {
        for (int i = 0; i < 4; ++i)
        {
            r[i] = _mm256_blend_ps(
                _mm256_loadu_ps(rows[i]),
                _mm256_broadcast_ps(reinterpret_cast<const __m128*>(rows[i + 4])), 0xF0);
            r[i + 4] =
                _mm256_blend_ps(_mm256_broadcast_ps(reinterpret_cast<const __m128*>(rows[i] + 4)),
                                _mm256_loadu_ps(rows[i + 4]), 0xF0);
        }
        transposeHalves(r);
        transposeHalves(r + 4);
    }

private:
    // Each 128-bit half of r[0..3] transposed as a 4 x 4 block.
    static void transposeHalves(V* r)
    {
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
        r[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        r[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        r[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        r[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    }

public:
    static void transpose(V r[width])
    {
        const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
        const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
        const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]), t5 = _mm256_unpackhi_ps(r[4], r[5]);
        const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]), t7 = _mm256_unpackhi_ps(r[6], r[7]);
        const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
        r[0] = _mm256_permute2f128_ps(s0, s4, 0x20);
        r[1] = _mm256_permute2f128_ps(s1, s5, 0x20);
        r[2] = _mm256_permute2f128_ps(s2, s6, 0x20);
        r[3] = _mm256_permute2f128_ps(s3, s7, 0x20);
        r[4] = _mm256_permute2f128_ps(s0, s4, 0x31);
        r[5] = _mm256_permute2f128_ps(s1, s5, 0x31);
        r[6] = _mm256_permute2f128_ps(s2, s6, 0x31);
        r[7] = _mm256_permute2f128_ps(s3, s7, 0x31);
    }
};

// Four double lanes on AVX2, the wide twin of DoubleLanesSse2 in dsp/Simd.h
// with the same interface and meaning.
struct DoubleLanesAvx2
{
    static constexpr int width = 4;
    using V = __m256d;

    static V set(double x) { return _mm256_set1_pd(x); }
    static V loadUnaligned(const double* p) { return _mm256_loadu_pd(p); }
    static void storeUnaligned(double* p, V a) { _mm256_storeu_pd(p, a); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V both(V a, V b) { return _mm256_and_pd(a, b); }
    static V either(V a, V b) { return _mm256_or_pd(a, b); }
    static V andNot(V a, V b) { return _mm256_andnot_pd(a, b); } // b & ~a
    static V lessEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
    static V greaterEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
    // mask ? a : b, by each lane's sign bit (a comparison's mask sets all).
    static V select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
    static V roundToFloat(V a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static int maskBits(V mask) { return _mm256_movemask_pd(mask); }
    // (float) of the four lanes of v[0].
    static Float4 narrowFour(const V* v) { return {_mm256_cvtpd_ps(v[0])}; }
};
