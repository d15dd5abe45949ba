#include "dsp/Filter.h"
#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr float kProbe = 0.1f;

struct FilterTest : ::testing::Test
{
    void SetUp() override
    {
        gSampleRate = 44100;
        buildExp2Table();
        buildSaturationCurve();
    }
};

// Level in dB, relative to the filter's fixed output scale of 0.025, of a
// settled sine through a freshly set filter.
double measuredDb(int code, float resonance, float cutoffHz, double hz)
{
    Filter filter;
    filter.setType(code, 0.5f, resonance);
    filter.fixedCutoffHz = cutoffHz;
    std::vector<float> x = measure::sine(hz, kRate, 16384, kProbe);
    filter.process(static_cast<int>(x.size()), x.data(), nullptr, nullptr, nullptr);
    return measure::dB(measure::amplitudeAt(x, hz, kRate, 8192, 8192) / kProbe / 0.025);
}

struct Prototype
{
    int family, sections;
    double factor;
};

// The analog prototype sections, as the filter is documented to build them,
// evaluated on the prewarped frequency axis: independent of the digital
// coefficients, the cascade and the gain ramp.
double expectedDb(const Prototype& p, float resonanceArg, double cutoffHz, double hz)
{
    static const double numerators[5][3] = {
        {1, 0.003, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 1}, {1, 10, 1}};
    static const double denominators[3][3][3] = {
        {{1, 1.4142, 1.4}},
        {{1, 0.765367, 1.0}, {1, 0.2, 1.4}},
        {{1, 0.5176387, 1.4}, {1, 1.414214, 1.4}, {1, 1.931852, 1.4}}};
    const double resonance = static_cast<float>(resonanceArg * static_cast<float>(p.factor));
    const std::complex<double> s(0.0, std::tan(std::numbers::pi * hz / kRate) /
                                          std::tan(std::numbers::pi * cutoffHz / kRate));
    std::complex<double> h = 1.0;
    double q = 0.0;
    for (int k = 0; k < p.sections; ++k)
    {
        const double rs = k == 0 ? resonance / (p.sections * p.sections) : 0.0;
        q = rs * (0.7 * (1 - 2 * cutoffHz / kRate) + 0.3);
        const double damp = 50.6227 * q + 0.1;
        const double* a = (p.family == 0 && k == 2) ? numerators[0] : numerators[p.family];
        const double a0 = a[0], a1 = (p.family == 0 && k == 2) ? 0.0 : a[1], a2 = a[2];
        const double* b = denominators[p.sections - 1][k];
        const double b1 = b[1] / (p.family == 4 ? 10.0 : 1.0);
        h *= (a0 + a1 / damp * s + a2 * s * s) / (b[0] + b1 / damp * s + b[2] * s * s);
    }
    const double gain = std::exp2(p.family == 2 ? 3 * q : -3 * q) * (p.family == 2 ? 4.0 : 1.0);
    return measure::dB(std::abs(h) * gain);
}

std::vector<float> run(Filter& filter, std::vector<float> x, int piece)
{
    for (size_t done = 0; done < x.size(); done += piece)
    {
        const int n = static_cast<int>(std::min<size_t>(piece, x.size() - done));
        filter.process(n, x.data() + done, nullptr, nullptr, nullptr);
    }
    return x;
}
} // namespace

TEST_F(FilterTest, MagnitudeResponseOfEveryType)
{
    const struct
    {
        int code;
        Prototype prototype;
    } types[] = {
        {kLowPass1, {0, 1, 0.99}},  {kLowPass2, {0, 2, 0.97}},  {kLowPass3, {0, 3, 0.94}},
        {kHighPass1, {1, 1, 0.99}}, {kHighPass2, {1, 2, 0.97}}, {kHighPass3, {1, 3, 0.94}},
        {kBandPass1, {2, 1, 0.99}}, {kBandPass2, {2, 2, 0.97}}, {kBandPass3, {2, 3, 0.94}},
        {kNotch1, {3, 1, 0.99}},    {kNotch2, {3, 2, 0.97}},    {kNotch3, {3, 3, 0.94}},
        {kPeak1, {4, 1, 0.99}},     {kPeak2, {4, 2, 0.97}},     {kPeak3, {4, 3, 0.94}},
        {7, {0, 2, 0.97}}, // unknown codes give the two-section low-pass
    };
    for (const auto& type : types)
        for (float resonance : {0.1f, 0.6f})
            for (double hz : {125.0, 700.0, 1000.0, 2000.0, 8000.0})
            {
                const double expected = expectedDb(type.prototype, resonance, 1000.0, hz);
                const double measured = measuredDb(type.code, resonance, 1000.0f, hz);
                if (expected < -60.0)
                    EXPECT_LT(measured, -55.0) << type.code << " at " << hz << " Hz";
                else
                    EXPECT_NEAR(measured, expected, 0.1) << type.code << " at " << hz << " Hz";
            }
}

TEST_F(FilterTest, ShapesOfTheMainFamilies)
{
    // Plain statements about the responses, at 1 kHz with little resonance.
    EXPECT_GT(measuredDb(kLowPass2, 0.1f, 1000.0f, 125.0),
              measuredDb(kLowPass2, 0.1f, 1000.0f, 8000.0) + 60.0);
    EXPECT_GT(measuredDb(kHighPass2, 0.1f, 1000.0f, 8000.0),
              measuredDb(kHighPass2, 0.1f, 1000.0f, 125.0) + 60.0);
    EXPECT_GT(measuredDb(kBandPass1, 0.1f, 1000.0f, 1000.0),
              measuredDb(kBandPass1, 0.1f, 1000.0f, 125.0) + 10.0);
    EXPECT_GT(measuredDb(kBandPass1, 0.1f, 1000.0f, 1000.0),
              measuredDb(kBandPass1, 0.1f, 1000.0f, 8000.0) + 10.0);
    EXPECT_LT(measuredDb(kNotch1, 0.1f, 1000.0f, 1000.0), -60.0);
    EXPECT_GT(measuredDb(kPeak1, 0.1f, 1000.0f, 1000.0),
              measuredDb(kPeak1, 0.1f, 1000.0f, 125.0) + 6.0);
}

TEST_F(FilterTest, DistortionSetUpPassesDcAtTheOutputScale)
{
    Filter filter;
    filter.setType(kLowPass2, 0.5f, 0.1f);
    EXPECT_FLOAT_EQ(filter.resonance, 0.1f * 0.97f);
    filter.fixedCutoffHz = 44100 * 1.51f / 8.0f;
    std::vector<float> x = run(filter, std::vector<float>(2048, 0.5f), 256);
    EXPECT_NEAR(x.back(), 0.025f * 0.5f, 1e-6);
    // Right after setType the gain ramps up from zero over the first design.
    EXPECT_LT(std::fabs(x[0]), 1e-4);
    EXPECT_LT(x[20], x[40]);
    EXPECT_LT(x[40], x[63]);
}

TEST_F(FilterTest, DesignsFallEvery64SamplesAcrossCalls)
{
    Filter whole, pieces;
    for (Filter* f : {&whole, &pieces})
    {
        f->setType(kBandPass2, 0.5f, 0.7f);
        f->fixedCutoffHz = 3000.0f;
    }
    const std::vector<float> input = measure::sine(440.0, kRate, 3000, 0.5);
    EXPECT_EQ(run(whole, input, 3000), run(pieces, input, 37));
}

TEST_F(FilterTest, DesignFrequencyIsLimited)
{
    const std::vector<float> input = measure::sine(440.0, kRate, 2000, 0.5);
    const auto with = [&](float hz)
    {
        Filter f;
        f.setType(kLowPass2, 0.5f, 0.3f);
        f.fixedCutoffHz = hz;
        return run(f, input, 2000);
    };
    EXPECT_EQ(with(30000.0f), with(0.4f * 44100.0f));
    EXPECT_EQ(with(10.0f), with(50.0f));
}

TEST_F(FilterTest, ResonanceArgumentIsClamped)
{
    Filter f;
    f.setType(kLowPass1, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(f.resonance, 0.999f);
    f.setType(kLowPass1, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(f.resonance, 0.001f);
}

TEST_F(FilterTest, ParameterCutoffFollowsItsModulation)
{
    const std::vector<float> input = measure::sine(4000.0, kRate, 8192, 0.05);
    const auto render = [&](float cutoff, const float* cutoffMod)
    {
        Filter f;
        f.setType(kLowPass2, cutoff, 0.2f);
        std::vector<float> x = input;
        f.process(static_cast<int>(x.size()), x.data(), cutoffMod, nullptr, nullptr);
        return x;
    };
    // The modulation is centred on 0.25: a value of 0.5 adds 0.25 to the cutoff.
    const std::vector<float> mod(input.size(), 0.5f);
    EXPECT_EQ(render(0.5f, mod.data()), render(0.75f, nullptr));
    // A higher cutoff (0.5 is about 1049 Hz, 0.7 about 5.5 kHz) lets 4 kHz through.
    const double closed = measure::amplitudeAt(render(0.5f, nullptr), 4000.0, kRate, 4096, 4096);
    const double open = measure::amplitudeAt(render(0.7f, nullptr), 4000.0, kRate, 4096, 4096);
    EXPECT_GT(measure::dB(open / closed), 25.0);
}

TEST_F(FilterTest, ModulatedResonanceIsHeldWithinItsRange)
{
    const std::vector<float> input = measure::sine(700.0, kRate, 2048, 0.1);
    const auto render = [&](float resonanceMod)
    {
        Filter f;
        f.setType(kLowPass2, 0.5f, 0.5f);
        std::vector<float> x = input;
        const std::vector<float> mod(x.size(), resonanceMod);
        f.process(static_cast<int>(x.size()), x.data(), nullptr, nullptr, mod.data());
        return x;
    };
    // Below 0 the resonance stops at 0, and so does a value that is not a
    // number, which leaves the filter running.
    const std::vector<float> none = render(-1.0f);
    EXPECT_EQ(render(NAN), none);
    EXPECT_GT(measure::rms(none, 1024, 2048), 1e-6);
    EXPECT_NE(render(0.4f), none);
}

TEST_F(FilterTest, EmptyCallOnlyRepairsAZeroDrive)
{
    Filter f;
    f.drive = 0.0f;
    f.process(0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(f.drive, 0.001f);
    EXPECT_EQ(f.samplesToDesign, 1);
}
