// A general-purpose filter of one to three second-order sections in series,
// each designed in double precision from an analog prototype by a prewarped
// bilinear transform. The design is refreshed every 64 samples and the
// overall gain glides linearly to each new value over those 64 samples. With
// the 0..1 cutoff parameter (fixedCutoffHz 0) the first section's output is
// soft-saturated; a fixed cutoff in Hz turns the saturation off.
#pragma once

#include <cstdint>
#include <emmintrin.h>

// setType codes: family and number of sections (the last digit of a group).
enum FilterType : int32_t
{
    kLowPass1 = 1,
    kLowPass2 = 2,
    kLowPass3 = 3,
    kHighPass1 = 10,
    kHighPass2 = 11,
    kHighPass3 = 12,
    kBandPass1 = 14,
    kBandPass2 = 15,
    kBandPass3 = 16,
    kNotch1 = 20,
    kNotch2 = 21,
    kNotch3 = 22,
    kPeak1 = 23,
    kPeak2 = 24,
    kPeak3 = 25,
};

// Values of Filter::family.
enum FilterFamily : int32_t
{
    kFamilyLowPass = 0,
    kFamilyHighPass = 1,
    kFamilyBandPass = 2,
    kFamilyNotch = 3,
    kFamilyPeak = 4,
};

constexpr int kFilterMaxSections = 3;
constexpr int kFilterDesignInterval = 64; // samples between designs, also the gain ramp

class Filter
{
public:
    float cutoff = 0.0f;  // 0..1, 16.384 * 2^(12 * value) Hz
    float cutoff2 = 0.0f; // sections 2 and 3
    float resonance = 0.01f;
    float resonance2 = 0.0f;
    uint8_t cutoff2Relative = 0; // cutoff2 is an offset from the first cutoff
    float drive = 1.0f;          // input gain, compensated at the output
    float fixedCutoffHz = 0.0f;  // 0: use cutoff; else every section's frequency
    int32_t family = kFamilyLowPass;
    int32_t samplesToDesign = 1;
    int32_t sections = 2;

    double history[kFilterMaxSections][2] = {}; // w1, w2 per section
    double gain = 0.0;
    double coefficients[kFilterMaxSections][4] = {}; // fb1, fb2, ff1, ff2 per section
    double gainStep = 0.0;
    double prototype[kFilterMaxSections][6] = {}; // a0, a1, a2, b0, b1, b2 per section

    Filter();

    // Picks family and sections from a FilterType code (unknown codes give a
    // two-section low-pass) and restarts the filter.
    void setType(int code, float cutoffValue, float resonanceValue);
    // Loads the prototypes of the current family for 1..3 sections and
    // restarts the filter: history and gain cleared, design on the next sample.
    void setOrder(int sectionCount);
    // Filters buffer[0 .. count-1] in place. Each modulation buffer may be
    // null; when given it holds count values, read where a design falls.
    void process(int count, float* buffer, const float* cutoffMod, const float* cutoff2Mod,
                 const float* resonanceMod);
    // Filters first through a and second through b, each exactly as process()
    // without modulation would. When both are at the same fixed cutoff in the
    // same design state (a stereo pair), they run in lock step, one design for
    // both and the two recursions overlapping; otherwise one after the other.
    static void processPair(Filter& a, Filter& b, int count, float* first, float* second);
    // Whether processPair runs a and b in lock step (or one after the other).
    static bool pairsInLockStep(const Filter& a, const Filter& b);

    // processPair's lock step one sample at a time, for a loop that does
    // more with each sample (the distortion runs its tone EQ in the same
    // loop, so that the recursions of both overlap). a and b must pair in
    // lock step and have Sections sections. The histories and the gain ramp
    // stay in the object from construction to finish().
    template <int Sections> class LockStep
    {
    public:
        LockStep(Filter& first, Filter& second);
        // Lanes 0 and 1: the next sample of a and of b, in and out.
        __m128 step(int index, __m128 in);
        // Hands the state back: b ends up designed as a.
        void finish();

    private:
        Filter &a, &b;
        __m128d scale, gainIn;
        __m128d w[Sections][2]; // w1, w2 per section, lane 0 a's, lane 1 b's
        __m128d c[Sections][4]; // a's coefficients in both lanes, as of the last design
        double gain;
        void loadCoefficients();
        int32_t samplesToDesign;
    };
    // Forgets the signal so far (the section memories); design, gain and
    // settings stay.
    void clearHistory();

    // Turns one (prewarped) analog section into the digital section's
    // fb1, fb2, ff1, ff2 and returns the section's gain share N / M.
    static double bilinear(const double analog[6], double sampleRate, double digital[4]);

    // For a loop that runs the sections of a fixed cutoff itself (the
    // distortion's AVX2 kernel): the design process() makes where
    // samplesToDesign runs out at sample index, from the running gain in
    // gain, and the gains process() applies before and after the sections.
    void designFixed(int index) { design(index, nullptr, nullptr, nullptr); }
    double outputScale() const;
    double inputGain() const;
    // Hands this filter's running gain, its count to the next design and
    // the design itself to other, the second channel of a pair that ran
    // on this one's designs.
    void shareDesignWith(Filter& other) const;

private:
    // The settings of the last design of a fixed cutoff and its gain target:
    // while they stay, the next design repeats it, so it only sets the ramp.
    struct FixedDesign
    {
        bool valid = false;
        double sampleRate = 0.0;
        float hz = 0.0f, resonance = 0.0f, resonance2 = 0.0f;
        int32_t family = 0, sections = 0;
        double target = 0.0;
        bool matches(const Filter& f, double fs) const;
    } lastFixed;

    // Everything but the history equal: the two filters design alike.
    bool designsAlike(const Filter& other) const;
    // The lock-step loop of processPair for a known number of sections, so
    // that the sections unroll and both histories stay in registers.
    template <int Sections>
    static void runPair(Filter& a, Filter& b, int count, float* first, float* second);
    void design(int index, const float* cutoffMod, const float* cutoff2Mod,
                const float* resonanceMod);
};

template <int Sections>
Filter::LockStep<Sections>::LockStep(Filter& first, Filter& second) : a(first), b(second)
{
    if (a.drive == 0.0f) a.drive = b.drive = 0.001f;
    scale = _mm_set1_pd(a.outputScale());
    gainIn = _mm_set1_pd(a.inputGain());
    for (int s = 0; s < Sections; ++s)
        for (int k = 0; k < 2; ++k)
            w[s][k] = _mm_set_pd(b.history[s][k], a.history[s][k]);
    gain = a.gain;
    samplesToDesign = a.samplesToDesign;
    loadCoefficients();
}

template <int Sections> void Filter::LockStep<Sections>::loadCoefficients()
{
    for (int s = 0; s < Sections; ++s)
        for (int k = 0; k < 4; ++k)
            c[s][k] = _mm_set1_pd(a.coefficients[s][k]);
}

// Each lane runs process()'s operations without the saturation: the offset
// in float, the two gains, every section, the output scale.
template <int Sections> inline __m128 Filter::LockStep<Sections>::step(int index, __m128 in)
{
    // The offset keeps the recursion away from denormal values.
    const __m128 x = _mm_add_ps(in, _mm_set1_ps(1e-7f));
    if (--samplesToDesign <= 0)
    {
        a.gain = gain;
        a.design(index, nullptr, nullptr, nullptr);
        samplesToDesign = a.samplesToDesign;
        loadCoefficients();
    }
    gain += a.gainStep;
    __m128d v = _mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(x), gainIn), _mm_set1_pd(gain));
    for (int s = 0; s < Sections; ++s)
    {
        const __m128d y = _mm_add_pd(w[s][0], v);
        w[s][0] = _mm_sub_pd(_mm_add_pd(w[s][1], _mm_mul_pd(c[s][2], v)), _mm_mul_pd(c[s][0], y));
        w[s][1] = _mm_sub_pd(_mm_mul_pd(c[s][3], v), _mm_mul_pd(c[s][1], y));
        v = y;
    }
    return _mm_cvtpd_ps(_mm_mul_pd(v, scale));
}

template <int Sections> void Filter::LockStep<Sections>::finish()
{
    for (int s = 0; s < Sections; ++s)
        for (int k = 0; k < 2; ++k)
        {
            _mm_storel_pd(&a.history[s][k], w[s][k]);
            _mm_storeh_pd(&b.history[s][k], w[s][k]);
        }
    a.gain = gain;
    a.samplesToDesign = samplesToDesign;
    a.shareDesignWith(b);
}

inline void Filter::shareDesignWith(Filter& other) const
{
    other.gain = gain;
    other.samplesToDesign = samplesToDesign;
    other.gainStep = gainStep;
    for (int s = 0; s < kFilterMaxSections; ++s)
        for (int k = 0; k < 4; ++k)
            other.coefficients[s][k] = coefficients[s][k];
}
