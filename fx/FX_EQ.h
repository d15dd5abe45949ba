// A mono three-band equaliser: a low shelf at 400 Hz, a two-octave peak at
// 800 Hz and a high shelf at 800 Hz, run in that order in place. Each band is
// a second-order section in transposed direct form II; its setter turns a gain
// in dB into coefficients for gSampleRate * rateMultiplier. A band's full
// gain is twice the dB handed to its setter.
#pragma once

#include <cstdint>
#include <emmintrin.h>

class FX_EQ
{
public:
    float peakState[2] = {}; // s1, s2
    float lowState[2] = {};
    float highState[2] = {};
    float low[5] = {}; // a1, a2, b0, b1, b2 (a0 = 1)
    float high[5] = {};
    float peak[5] = {};
    int32_t rateMultiplier = 1; // the owner writes it before calling the setters
    // The dB last handed to each setter, so that retune can redesign the
    // bands for a new sample rate.
    float lowGain = 0.0f;
    float midGain = 0.0f;
    float highGain = 0.0f;

    FX_EQ();

    // Gains outside -24..+24 dB (or not numbers) count as 0 dB.
    void setLow(float gainDb);
    void setMid(float gainDb);
    void setHigh(float gainDb);
    // Redesigns all three bands with their current gains for the current
    // gSampleRate and rateMultiplier; the states are kept.
    void retune();

    void process(float* buffer, int count);
    // first through a and second through b, each exactly as process() would,
    // in one loop so that the two recursions overlap.
    static void processPair(FX_EQ& a, FX_EQ& b, float* first, float* second, int count);
    // Forgets the signal so far; gains and coefficients stay.
    void clearHistory();

    // The three bands of two equalisers side by side, one per lane of
    // two-lane double vectors, a sample at a time (processPair's loop, and
    // the distortion's, which runs its band limit in the same loop). Each
    // lane runs exactly process()'s operations. A band's four float states
    // share one vector, so that they stay in registers beside the caller's.
    class Pair
    {
    public:
        Pair(const FX_EQ& a, const FX_EQ& b);
        // Lanes 0 and 1: a's and b's next sample, in and out.
        __m128 run(__m128 in);
        // count samples of first and second in place, each band a sample
        // behind the band before it (which it takes its input from), so
        // that the three recursions overlap instead of waiting on each
        // other; the same results as run() on each sample.
        void runStaggered(float* first, float* second, int count);
        void keepStates(FX_EQ& a, FX_EQ& b) const;

    private:
        __m128d c[3][5]; // per band a1, a2, b0, b1, b2
        __m128d s[3][2]; // per band s1, s2; each a float, held widened

        static __m128d roundedToFloat(__m128d v) { return _mm_cvtps_pd(_mm_cvtpd_ps(v)); }
        // One band's section of both channels: x in, the output back, the
        // states s1 and s2 stepped (each rounded to the float it is).
        static __m128d section(const __m128d k[5], __m128d x, __m128d& s1, __m128d& s2);
    };
};

inline __m128d FX_EQ::Pair::section(const __m128d k[5], __m128d x, __m128d& s1, __m128d& s2)
{
    const __m128d y = _mm_add_pd(_mm_mul_pd(k[2], x), s1);
    s1 = roundedToFloat(_mm_sub_pd(_mm_add_pd(_mm_mul_pd(k[3], x), s2), _mm_mul_pd(k[0], y)));
    s2 = roundedToFloat(_mm_sub_pd(_mm_mul_pd(k[4], x), _mm_mul_pd(k[1], y)));
    return y;
}

inline __m128 FX_EQ::Pair::run(__m128 in)
{
    // The offset keeps the states away from denormal values.
    __m128d x = _mm_sub_pd(_mm_cvtps_pd(in), _mm_set1_pd(1e-8));
    for (int band = 0; band < 3; ++band)
        x = section(c[band], x, s[band][0], s[band][1]);
    return _mm_cvtpd_ps(x);
}

// Inline, like run(): an object whose address never leaves the caller keeps
// its states in registers.
inline FX_EQ::Pair::Pair(const FX_EQ& a, const FX_EQ& b)
{
    const float* coefA[3] = {a.low, a.peak, a.high};
    const float* coefB[3] = {b.low, b.peak, b.high};
    const float* stateA[3] = {a.lowState, a.peakState, a.highState};
    const float* stateB[3] = {b.lowState, b.peakState, b.highState};
    for (int band = 0; band < 3; ++band)
    {
        for (int k = 0; k < 5; ++k)
            c[band][k] = _mm_cvtps_pd(_mm_setr_ps(coefA[band][k], coefB[band][k], 0.0f, 0.0f));
        for (int k = 0; k < 2; ++k)
            s[band][k] = _mm_cvtps_pd(_mm_setr_ps(stateA[band][k], stateB[band][k], 0.0f, 0.0f));
    }
}

inline void FX_EQ::Pair::keepStates(FX_EQ& a, FX_EQ& b) const
{
    float* stateA[3] = {a.lowState, a.peakState, a.highState};
    float* stateB[3] = {b.lowState, b.peakState, b.highState};
    for (int band = 0; band < 3; ++band)
    {
        for (int k = 0; k < 2; ++k)
        {
            const __m128 v = _mm_cvtpd_ps(s[band][k]);
            stateA[band][k] = _mm_cvtss_f32(v);
            stateB[band][k] = _mm_cvtss_f32(_mm_shuffle_ps(v, v, 1));
        }
    }
}
