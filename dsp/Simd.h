// Four-lane single-precision arithmetic for the voice filter bank, the
// decimators and the reverb. Every helper has the scalar meaning given in its
// comment, applied to each lane on its own; x86-64 SSE is the only backend.
// Data loaded with load() must start on a 16-byte boundary (AlignedBuffer).
//
// Beside it, the lane types of the voice-lane kernels (one voice per lane):
// Lanes4 here on SSE2, which every x86-64 CPU has, and Lanes8 on AVX2 in
// dsp/SimdAvx2.h. The kernels are written once against the lane interface
// and compiled for both; the path is chosen once, by what the CPU offers.
#pragma once

#include <cstdint>
#include <cstring>
#include <emmintrin.h>

struct Float4
{
    __m128 v;
};

inline Float4 splat(float x) { return {_mm_set1_ps(x)}; }                    // (x, x, x, x)
inline Float4 make4(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
inline Float4 zero4() { return {_mm_setzero_ps()}; }
inline Float4 load(const float* p) { return {_mm_load_ps(p)}; }              // p[0..3], aligned
inline Float4 loadUnaligned(const float* p) { return {_mm_loadu_ps(p)}; }    // p[0..3]
inline void store(float* p, Float4 a) { _mm_store_ps(p, a.v); }              // aligned
inline void storeUnaligned(float* p, Float4 a) { _mm_storeu_ps(p, a.v); }

inline Float4 operator+(Float4 a, Float4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline Float4 operator-(Float4 a, Float4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Float4 operator*(Float4 a, Float4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Float4 operator/(Float4 a, Float4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline Float4& operator+=(Float4& a, Float4 b) { return a = a + b; }
inline Float4& operator-=(Float4& a, Float4 b) { return a = a - b; }
inline Float4& operator*=(Float4& a, Float4 b) { return a = a * b; }

inline Float4 min4(Float4 a, Float4 b) { return {_mm_min_ps(a.v, b.v)}; }    // a < b ? a : b
inline Float4 max4(Float4 a, Float4 b) { return {_mm_max_ps(a.v, b.v)}; }    // a > b ? a : b
inline Float4 sqrt4(Float4 a) { return {_mm_sqrt_ps(a.v)}; }
inline Float4 abs4(Float4 a) { return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)}; } // |a|

// Comparisons give a lane mask: all bits set where true, zero where false.
inline Float4 lessThan(Float4 a, Float4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline Float4 greaterThan(Float4 a, Float4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
// mask ? a : b, lane by lane.
inline Float4 select(Float4 mask, Float4 a, Float4 b)
{
    return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
}

// (float)(int32_t)a: truncation toward zero, for |a| below 2^31 (NaN and
// values out of that range give -2^31).
inline Float4 truncate4(Float4 a) { return {_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))}; }
// out[i] = (int32_t)a[i], truncated toward zero (-2^31 where a[i] is NaN
// or out of range); out is 16-byte aligned.
inline void storeTruncated(int32_t* out, Float4 a)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a.v));
}

// Two neighbouring samples at four places: first = (p[k0], p[k1], p[k2],
// p[k3]), second = (p[k0 + 1], p[k1 + 1], p[k2 + 1], p[k3 + 1]). Each pair
// comes in one 8-byte load.
inline void loadPairs(const float* p, const int32_t k[4], Float4& first, Float4& second)
{
    const auto pair = [p](int32_t at) { return reinterpret_cast<const __m64*>(p + at); };
    const __m128 low = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(k[0])), pair(k[1]));
    const __m128 high = _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(k[2])), pair(k[3]));
    first.v = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    second.v = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

// Rows become columns: afterwards rows[L] holds lane L of the four inputs.
inline void transpose4(Float4 rows[4])
{
    _MM_TRANSPOSE4_PS(rows[0].v, rows[1].v, rows[2].v, rows[3].v);
}

// (a[J], a[J], a[J], a[J]): lane J spread over all four.
template <int J> inline Float4 broadcast(Float4 a)
{
    static_assert(J >= 0 && J < 4);
    return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(J, J, J, J))};
}

inline float lane(Float4 a, int i)
{
    alignas(16) float tmp[4];
    _mm_store_ps(tmp, a.v);
    return tmp[i];
}
// (a[0] + a[1]) + (a[2] + a[3]): the pairs are added first.
inline float sum4(Float4 a)
{
    alignas(16) float tmp[4];
    _mm_store_ps(tmp, a.v);
    return (tmp[0] + tmp[1]) + (tmp[2] + tmp[3]);
}

// The instruction set of the voice-lane kernels.
enum class SimdPath
{
    Sse2, // four lanes, on every x86-64 CPU
    Avx2, // eight lanes
};

// The widest path this CPU runs.
SimdPath bestSimdPath();
// The path in use: bestSimdPath() from load on.
SimdPath activeSimdPath();
// Switches the path (tests compare them); false, with nothing changed, when
// the CPU cannot run it.
bool setSimdPath(SimdPath path);

// Four voice lanes on SSE2. Every function applies the scalar operation its
// comment names to each lane on its own, with the same IEEE rounding.
struct Lanes4
{
    static constexpr int width = 4;
    using V = __m128;

    static V set(float x) { return _mm_set1_ps(x); }
    static V load(const float* p) { return _mm_load_ps(p); } // aligned
    static V loadUnaligned(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V a) { _mm_store_ps(p, a); } // aligned
    static void storeUnaligned(float* p, V a) { _mm_storeu_ps(p, a); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V div(V a, V b) { return _mm_div_ps(a, b); }
    static V max(V a, V b) { return _mm_max_ps(a, b); } // a > b ? a : b
    // Masks: all bits set where the comparison holds.
    static V lessThan(V a, V b) { return _mm_cmplt_ps(a, b); }
    static V lessEqual(V a, V b) { return _mm_cmple_ps(a, b); }
    static V greaterThan(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V greaterEqual(V a, V b) { return _mm_cmpge_ps(a, b); }
    static V select(V mask, V a, V b) // mask ? a : b
    {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }
    // (float)(int32_t)a, for |a| below 2^31.
    static V truncate(V a) { return _mm_cvtepi32_ps(_mm_cvttps_epi32(a)); }
    // The lanes' wave tables, one per lane, held for a run of reads.
    struct Tables
    {
        const float* const* t;
    };
    static Tables tables(const float* const* t) { return {t}; }
    // Linear interpolation in each lane's own table: t[k] + (t[k + 1] -
    // t[k]) (at - k) with k = (int32_t)at, for at from 0 to below 2^31.
    static V readAt(const Tables& tables, V at)
    {
        const __m128i whole = _mm_cvttps_epi32(at);
        int32_t k[width];
        indices(whole, k);
        const __m128 low = pairs(tables.t, k), high = pairs(tables.t + 2, k + 2);
        const __m128 a = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 b = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        return add(a, mul(sub(b, a), sub(at, _mm_cvtepi32_ps(whole))));
    }
    // The four indices out of the register two at a time (measured faster
    // than a store and four loads, or four extracts).
    static void indices(__m128i whole, int32_t* k)
    {
        const auto low = static_cast<uint64_t>(_mm_cvtsi128_si64(whole));
        const auto high = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(whole, whole)));
        k[0] = static_cast<int32_t>(low);
        k[1] = static_cast<int32_t>(low >> 32);
        k[2] = static_cast<int32_t>(high);
        k[3] = static_cast<int32_t>(high >> 32);
    }
    // (t[0][k[0]], t[0][k[0] + 1], t[1][k[1]], t[1][k[1] + 1]): each pair in
    // one 8-byte load.
    static __m128 pairs(const float* const* t, const int32_t* k)
    {
        // The pairs start on any float, so they are moved as bytes (still one
        // load each) rather than read through a double pointer.
        double first;
        std::memcpy(&first, t[0] + k[0], sizeof first);
        return _mm_loadh_pi(_mm_castpd_ps(_mm_set_sd(first)),
                            reinterpret_cast<const __m64*>(t[1] + k[1]));
    }
    // Writes the lanes into o[0], o[2], o[4], o[6]; o[1], o[3], ... keep
    // what they hold.
    static void storeEvenSamples(float* o, V x)
    {
        const __m128 low = _mm_loadu_ps(o), high = _mm_loadu_ps(o + 4);
        const auto odd = [](__m128 y) { return _mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 1, 3, 1)); };
        _mm_storeu_ps(o, _mm_unpacklo_ps(x, odd(low)));
        _mm_storeu_ps(o + 4, _mm_unpackhi_ps(x, odd(high)));
    }
    // True when every lane of the mask is set.
    static bool all(V mask) { return _mm_movemask_ps(mask) == 0xF; }
    static V both(V a, V b) { return _mm_and_ps(a, b); } // mask and mask
    // Rows become columns: afterwards rows[L] holds lane L of the inputs.
    static void transpose(V rows[width]) { _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]); }
};

// Where neither a nor b is NaN: all bits set, else zero.
inline Float4 ordered4(Float4 a, Float4 b) { return {_mm_cmpord_ps(a.v, b.v)}; }
// True when every lane of the mask has all bits set (a comparison's mask).
inline bool allSet4(Float4 mask) { return _mm_movemask_ps(mask.v) == 0xF; }

// Two double lanes beside the four float ones, for chains that work in
// double and store floats (the envelopes' levels, table positions). Every
// helper has the scalar meaning in its comment, per lane, rounded as the
// scalar double operation rounds.
struct Double2
{
    __m128d v;
};

inline Double2 splat2(double x) { return {_mm_set1_pd(x)}; }                 // (x, x)
inline Double2 make2(double a, double b) { return {_mm_setr_pd(a, b)}; }     // (a, b)
inline Double2 loadUnaligned2(const double* p) { return {_mm_loadu_pd(p)}; } // p[0..1]
inline void storeUnaligned2(double* p, Double2 a) { _mm_storeu_pd(p, a.v); }

inline Double2 operator+(Double2 a, Double2 b) { return {_mm_add_pd(a.v, b.v)}; }
inline Double2 operator-(Double2 a, Double2 b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Double2 operator*(Double2 a, Double2 b) { return {_mm_mul_pd(a.v, b.v)}; }
inline Double2 operator/(Double2 a, Double2 b) { return {_mm_div_pd(a.v, b.v)}; }

// Masks: all bits set where the comparison holds, zero where not (NaN
// never compares).
inline Double2 lessEqual2(Double2 a, Double2 b) { return {_mm_cmple_pd(a.v, b.v)}; }
inline Double2 greaterEqual2(Double2 a, Double2 b) { return {_mm_cmpge_pd(a.v, b.v)}; }
// Bit by bit: a & b, a | b, and b & ~a.
inline Double2 operator&(Double2 a, Double2 b) { return {_mm_and_pd(a.v, b.v)}; }
inline Double2 operator|(Double2 a, Double2 b) { return {_mm_or_pd(a.v, b.v)}; }
inline Double2 andNot(Double2 a, Double2 b) { return {_mm_andnot_pd(a.v, b.v)}; }
// mask ? a : b, lane by lane.
inline Double2 select2(Double2 mask, Double2 a, Double2 b)
{
    return {_mm_or_pd(_mm_and_pd(mask.v, a.v), _mm_andnot_pd(mask.v, b.v))};
}
// One bit per lane, lane 0 the lowest: the lane's sign bit (set in a mask
// lane with all bits set).
inline int maskBits2(Double2 mask) { return _mm_movemask_pd(mask.v); }

// (double)(float)a: rounded to float (to nearest, ties to even) and back.
inline Double2 roundToFloat2(Double2 a) { return {_mm_cvtps_pd(_mm_cvtpd_ps(a.v))}; }
// ((float)low[0], (float)low[1], (float)high[0], (float)high[1]).
inline Float4 narrow4(Double2 low, Double2 high)
{
    return {_mm_movelh_ps(_mm_cvtpd_ps(low.v), _mm_cvtpd_ps(high.v))};
}
// (double)(int32_t)a: truncation toward zero, for |a| below 2^31 (NaN and
// values out of that range give -2^31).
inline Double2 truncate2(Double2 a) { return {_mm_cvtepi32_pd(_mm_cvttpd_epi32(a.v))}; }
// k = ((int32_t)low[0], (int32_t)low[1], (int32_t)high[0],
// (int32_t)high[1]), truncated as truncate2 truncates.
inline void truncateToInts(Double2 low, Double2 high, int32_t k[4])
{
    Lanes4::indices(_mm_unpacklo_epi64(_mm_cvttpd_epi32(low.v), _mm_cvttpd_epi32(high.v)), k);
}

// Two double lanes in the interface of the double-lane kernels (the
// envelopes), which DoubleLanesAvx2 in dsp/SimdAvx2.h shares: the Double2
// helpers above, each with the scalar meaning given there.
struct DoubleLanesSse2
{
    static constexpr int width = 2;
    using V = Double2;

    static V set(double x) { return splat2(x); }
    static V loadUnaligned(const double* p) { return loadUnaligned2(p); }
    static void storeUnaligned(double* p, V a) { storeUnaligned2(p, a); }
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V both(V a, V b) { return a & b; }             // a & b
    static V either(V a, V b) { return a | b; }           // a | b
    static V andNot(V a, V b) { return ::andNot(a, b); } // b & ~a
    static V lessEqual(V a, V b) { return lessEqual2(a, b); }
    static V greaterEqual(V a, V b) { return greaterEqual2(a, b); }
    static V select(V mask, V a, V b) { return select2(mask, a, b); } // mask ? a : b
    static V roundToFloat(V a) { return roundToFloat2(a); }          // (double)(float)a
    static int maskBits(V mask) { return maskBits2(mask); }
    // (float) of the four lanes of v[0] and v[1], in that order.
    static Float4 narrowFour(const V* v) { return narrow4(v[0], v[1]); }
};
