#include "dsp/Filter.h"

#include "dsp/Globals.h"
#include "dsp/Tables.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <iterator>
#include <numbers>

namespace
{
struct TypeEntry
{
    int32_t code;
    int32_t family;
    int32_t sections;
    float resonanceFactor;
};

constexpr TypeEntry kTypeTable[] = {
    {kLowPass1, kFamilyLowPass, 1, 0.99f},   {kLowPass2, kFamilyLowPass, 2, 0.97f},
    {kLowPass3, kFamilyLowPass, 3, 0.94f},   {kHighPass1, kFamilyHighPass, 1, 0.99f},
    {kHighPass2, kFamilyHighPass, 2, 0.97f}, {kHighPass3, kFamilyHighPass, 3, 0.94f},
    {kBandPass1, kFamilyBandPass, 1, 0.99f}, {kBandPass2, kFamilyBandPass, 2, 0.97f},
    {kBandPass3, kFamilyBandPass, 3, 0.94f}, {kNotch1, kFamilyNotch, 1, 0.99f},
    {kNotch2, kFamilyNotch, 2, 0.97f},       {kNotch3, kFamilyNotch, 3, 0.94f},
    {kPeak1, kFamilyPeak, 1, 0.99f},         {kPeak2, kFamilyPeak, 2, 0.97f},
    {kPeak3, kFamilyPeak, 3, 0.94f},
};
constexpr TypeEntry kDefaultType = {kLowPass2, kFamilyLowPass, 2, 0.97f};

// Analog numerators (a0, a1, a2) by family; the low-pass's third section has
// no s term.
constexpr double kNumerators[5][3] = {
    {1.0, 0.003, 0.0}, {0.0, 0.0, 1.0}, {0.0, 1.0, 0.0}, {1.0, 0.0, 1.0}, {1.0, 10.0, 1.0}};
constexpr double kThirdLowPassNumerator[3] = {1.0, 0.0, 0.0};

// Analog denominators (b0, b1, b2) by number of sections, then section.
constexpr double kDenominators[3][3][3] = {
    {{1.0, 1.4142, 1.4}, {}, {}},
    {{1.0, 0.765367, 1.0}, {1.0, 0.2, 1.4}, {}},
    {{1.0, 0.5176387, 1.4}, {1.0, 1.414214, 1.4}, {1.0, 1.931852, 1.4}},
};

double cutoffToHz(double value)
{
    return 16.384 * std::exp2(12.0 * value);
}

// 0..1; not-a-number counts as 0, so that a bad modulation value cannot
// leave the sections' history stuck at not-a-number.
double unitOrZero(double v)
{
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

double prewarp(double frequency, double sampleRate)
{
    return 2.0 * sampleRate * std::tan(std::numbers::pi * frequency / sampleRate);
}
} // namespace

Filter::Filter()
{
    setOrder(2);
}

void Filter::setType(int code, float cutoffValue, float resonanceValue)
{
    TypeEntry type = kDefaultType;
    for (const TypeEntry& entry : kTypeTable)
        if (entry.code == code) type = entry;
    family = type.family;
    setOrder(type.sections);
    cutoff = cutoffValue;
    const float scaled = resonanceValue * type.resonanceFactor;
    resonance = std::clamp(scaled, 0.001f, 0.999f);
    if (!(scaled == scaled)) resonance = 0.001f;
    samplesToDesign = 1;
}

void Filter::setOrder(int sectionCount)
{
    sectionCount = std::clamp(sectionCount, 1, kFilterMaxSections);
    const int familyIndex = std::clamp(static_cast<int>(family), 0, 4);
    for (int s = 0; s < kFilterMaxSections; ++s)
    {
        double* p = prototype[s];
        std::fill(p, p + 6, 0.0);
        if (s >= sectionCount) continue;
        const bool thirdLowPass = familyIndex == kFamilyLowPass && s == 2;
        const double* numerator = thirdLowPass ? kThirdLowPassNumerator : kNumerators[familyIndex];
        std::copy(numerator, numerator + 3, p);
        std::copy(kDenominators[sectionCount - 1][s], kDenominators[sectionCount - 1][s] + 3,
                  p + 3);
        if (familyIndex == kFamilyPeak) p[4] /= 10.0;
    }
    sections = sectionCount;
    lastFixed.valid = false;
    for (auto& c : coefficients)
        std::fill(c, c + 4, 0.0);
    for (auto& h : history)
        h[0] = h[1] = 0.0;
    gain = 0.0;
    gainStep = 0.0;
    samplesToDesign = 1;
    fixedCutoffHz = 0.0f;
    drive = 1.0f;
    resonance = 0.01f;
}

double Filter::bilinear(const double analog[6], double sampleRate, double digital[4])
{
    const double a0 = analog[0], a1 = analog[1], a2 = analog[2];
    const double b0 = analog[3], b1 = analog[4], b2 = analog[5];
    const double t = sampleRate;
    const double n = a0 + 2.0 * a1 * t + 4.0 * a2 * t * t;
    const double m = b0 + 2.0 * b1 * t + 4.0 * b2 * t * t;
    digital[0] = (2.0 * b0 - 8.0 * b2 * t * t) / m;
    digital[1] = (b0 - 2.0 * b1 * t + 4.0 * b2 * t * t) / m;
    digital[2] = (2.0 * a0 - 8.0 * a2 * t * t) / n;
    digital[3] = (a0 - 2.0 * a1 * t + 4.0 * a2 * t * t) / n;
    return n / m;
}

void Filter::design(int index, const float* cutoffMod, const float* cutoff2Mod,
                    const float* resonanceMod)
{
    const double fs = gSampleRate > 0 ? gSampleRate : 44100.0;
    if (fixedCutoffHz != 0.0f && lastFixed.matches(*this, fs))
    {
        gainStep = (lastFixed.target - gain) / kFilterDesignInterval;
        samplesToDesign = kFilterDesignInterval;
        return;
    }
    const double e1 = cutoff + (cutoffMod ? cutoffMod[index] - 0.25 : 0.0);
    const double e2 = cutoff2 - 0.25 + (cutoff2Mod ? cutoff2Mod[index] : 0.0);
    double f1, f2;
    if (fixedCutoffHz != 0.0f)
        f1 = f2 = fixedCutoffHz;
    else
    {
        f1 = cutoffToHz(e1);
        f2 = cutoff2Relative ? f1 * std::exp2(12.0 * (e2 - 0.25)) : cutoffToHz(e2);
    }

    const double n2 = static_cast<double>(sections) * sections;
    double overall = 1.0;
    double q = 0.0;
    for (int s = 0; s < sections; ++s)
    {
        double rs;
        if (s == 0)
            rs = resonanceMod
                     ? unitOrZero((static_cast<double>(resonance) + resonanceMod[index]) / n2)
                     : resonance / n2;
        else
            rs = resonance2 / n2;

        double f = s == 0 ? f1 : f2;
        f = std::min(f, 0.4 * fs);
        f = std::max(f, 50.0);
        if (!(f == f)) f = 50.0;
        // Low cutoffs lose resonance gradually, so the bass does not boom.
        if (f < 150.0) rs *= 0.9 * std::pow(f / 150.0, 1.1) + 0.1;
        q = rs * (0.7 * (1.0 - 2.0 * f / fs) + 0.3);

        double analog[6];
        std::copy(prototype[s], prototype[s] + 6, analog);
        const double damping = 50.6227 * q + 0.1;
        analog[1] /= damping;
        analog[4] /= damping;
        const double wp = prewarp(f, fs);
        analog[1] /= wp;
        analog[2] /= wp * wp;
        analog[4] /= wp;
        analog[5] /= wp * wp;
        overall *= bilinear(analog, fs, coefficients[s]);
    }

    const double target = overall * std::exp2(family == kFamilyBandPass ? 3.0 * q : -3.0 * q);
    gainStep = (target - gain) / kFilterDesignInterval;
    samplesToDesign = kFilterDesignInterval;
    lastFixed = {
        fixedCutoffHz != 0.0f, fs, fixedCutoffHz, resonance, resonance2, family, sections, target};
}

bool Filter::FixedDesign::matches(const Filter& f, double fs) const
{
    return valid && sampleRate == fs && hz == f.fixedCutoffHz && resonance == f.resonance &&
           resonance2 == f.resonance2 && family == f.family && sections == f.sections;
}

namespace
{
// One sample through the sections in series; the first section's output is
// saturated when asked.
inline double runSections(int sections, const double (*coefficients)[4], double (*history)[2],
                          double v, bool saturated)
{
    for (int s = 0; s < sections; ++s)
    {
        const double* c = coefficients[s];
        double* w = history[s];
        double y = w[0] + v;
        w[0] = w[1] + c[2] * v - c[0] * y;
        w[1] = c[3] * v - c[1] * y;
        if (saturated && s == 0) y = saturate(static_cast<float>(y));
        v = y;
    }
    return v;
}
} // namespace

double Filter::outputScale() const
{
    return drive <= 1.0f ? 0.025 / drive : 0.025 / std::sqrt(static_cast<double>(drive));
}

double Filter::inputGain() const
{
    return family == kFamilyBandPass ? 4.0 * drive : drive;
}

void Filter::process(int count, float* buffer, const float* cutoffMod, const float* cutoff2Mod,
                     const float* resonanceMod)
{
    if (drive == 0.0f) drive = 0.001f;
    const double scale = outputScale();
    const double gainIn = inputGain();
    const bool saturated = fixedCutoffHz == 0.0f;
    // The history in a local, which the designs cannot touch, so that it
    // stays in registers.
    double w[kFilterMaxSections][2];
    std::copy(&history[0][0], &history[0][0] + 2 * kFilterMaxSections, &w[0][0]);
    for (int i = 0; i < count; ++i)
    {
        // The offset keeps the recursion away from denormal values.
        const float x = buffer[i] + 1e-7f;
        if (--samplesToDesign <= 0) design(i, cutoffMod, cutoff2Mod, resonanceMod);
        gain += gainStep;
        const double v = runSections(sections, coefficients, w, x * gainIn * gain, saturated);
        buffer[i] = static_cast<float>(v * scale);
    }
    std::copy(&w[0][0], &w[0][0] + 2 * kFilterMaxSections, &history[0][0]);
}

bool Filter::designsAlike(const Filter& o) const
{
    auto same = [](const auto& x, const auto& y)
    { return std::equal(std::begin(x), std::end(x), std::begin(y)); };
    bool alike = cutoff == o.cutoff && cutoff2 == o.cutoff2 && resonance == o.resonance &&
                 resonance2 == o.resonance2 && cutoff2Relative == o.cutoff2Relative &&
                 drive == o.drive && fixedCutoffHz == o.fixedCutoffHz && family == o.family &&
                 samplesToDesign == o.samplesToDesign && sections == o.sections && gain == o.gain &&
                 gainStep == o.gainStep;
    for (int s = 0; s < kFilterMaxSections && alike; ++s)
        alike = same(coefficients[s], o.coefficients[s]) && same(prototype[s], o.prototype[s]);
    return alike;
}

template <int Sections>
void Filter::runPair(Filter& a, Filter& b, int count, float* first, float* second)
{
    LockStep<Sections> pair(a, b);
    for (int i = 0; i < count; ++i)
    {
        const __m128 out =
            pair.step(i, _mm_unpacklo_ps(_mm_set_ss(first[i]), _mm_set_ss(second[i])));
        first[i] = _mm_cvtss_f32(out);
        second[i] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    }
    pair.finish();
}

bool Filter::pairsInLockStep(const Filter& a, const Filter& b)
{
    // Only a fixed cutoff skips the saturation, which has no lock-step form.
    return a.fixedCutoffHz != 0.0f && a.designsAlike(b) && a.sections >= 1 &&
           a.sections <= kFilterMaxSections;
}

void Filter::processPair(Filter& a, Filter& b, int count, float* first, float* second)
{
    if (!pairsInLockStep(a, b))
    {
        a.process(count, first, nullptr, nullptr, nullptr);
        b.process(count, second, nullptr, nullptr, nullptr);
        return;
    }
    if (a.sections == 1)
        runPair<1>(a, b, count, first, second);
    else if (a.sections == 2)
        runPair<2>(a, b, count, first, second);
    else
        runPair<3>(a, b, count, first, second);
}

void Filter::clearHistory()
{
    for (auto& section : history)
        section[0] = section[1] = 0.0;
}
