#include "fx/FX_Phaser.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr double kNyquist = kRate / 2;

FX_Phaser phaser(float minHz, float maxHz, float feedback)
{
    FX_Phaser p;
    p.minW = static_cast<float>(minHz / kNyquist);
    p.maxW = static_cast<float>(maxHz / kNyquist);
    p.feedback = feedback;
    return p;
}

std::vector<float> impulseResponse(FX_Phaser p, float modulation, float mix, int count = 8192)
{
    std::vector<float> x = measure::impulse(count);
    const std::vector<float> mod(count, modulation);
    p.process(x.data(), count, mod.data(), mix);
    return x;
}

double magnitudeAt(const std::vector<float>& h, double hz)
{
    std::complex<double> sum = 0.0;
    for (size_t n = 0; n < h.size(); ++n)
        sum +=
            static_cast<double>(h[n]) * std::polar(1.0, -2.0 * std::numbers::pi * hz * n / kRate);
    return std::abs(sum);
}

// The lowest frequency, on a 2 Hz grid, where the response dips to a notch.
double firstNotchHz(const std::vector<float>& h)
{
    double previous = magnitudeAt(h, 10.0), current = magnitudeAt(h, 12.0);
    for (double hz = 14.0; hz < kNyquist; hz += 2.0)
    {
        const double next = magnitudeAt(h, hz);
        if (current < previous && current < next && current < 0.1) return hz - 2.0;
        previous = current;
        current = next;
    }
    return 0.0;
}

// Where the ten allpass stages (-a + z^-1) / (1 - a z^-1) together turn the
// phase by half a cycle, the wet signal cancels the dry one.
double expectedNotchHz(double w)
{
    const double a = (1 - w) / (1 + w);
    const auto phase = [&](double omega)
    {
        const std::complex<double> z1 = std::polar(1.0, -omega);
        return 10.0 * std::arg((-a + z1) / (1.0 - a * z1) / z1) - 10.0 * omega;
    };
    double low = 1e-6, high = std::numbers::pi / 2; // phase falls from 0
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (low + high);
        (phase(mid) > -std::numbers::pi ? low : high) = mid;
    }
    return low / (2 * std::numbers::pi) * kRate;
}
} // namespace

TEST(PhaserTest, NotchesFollowTheSweep)
{
    const FX_Phaser p = phaser(400.0f, 3000.0f, 0.0f);
    double lastNotch = 0.0;
    for (float modulation : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        const double w = p.minW + (p.maxW - p.minW) * modulation;
        const double notch = firstNotchHz(impulseResponse(p, modulation, 1.0f));
        EXPECT_NEAR(notch, expectedNotchHz(w), 3.0) << modulation;
        EXPECT_GT(notch, lastNotch * 1.3) << modulation;
        lastNotch = notch;
    }
}

TEST(PhaserTest, ModulationIsClampedToTheSweep)
{
    const FX_Phaser p = phaser(400.0f, 3000.0f, 0.5f);
    EXPECT_EQ(impulseResponse(p, 1.5f, 0.7f), impulseResponse(p, 1.0f, 0.7f));
    EXPECT_EQ(impulseResponse(p, -0.2f, 0.7f), impulseResponse(p, 0.0f, 0.7f));
    // Not a number stays at the lower limit instead of poisoning the stages.
    EXPECT_EQ(impulseResponse(p, NAN, 0.7f), impulseResponse(p, 0.0f, 0.7f));
    FX_Phaser unmodulated = p;
    std::vector<float> x = measure::impulse(8192);
    unmodulated.process(x.data(), 8192, nullptr, 0.7f);
    EXPECT_EQ(x, impulseResponse(p, 0.0f, 0.7f));
}

TEST(PhaserTest, LimitCoefficients)
{
    // w = 0: every stage inverts, ten of them pass the input: x * (1 + mix).
    const std::vector<float> inverted = impulseResponse(phaser(0.0f, 0.0f, 0.0f), 0.0f, 0.5f, 32);
    EXPECT_NEAR(inverted[0], 1.5f, 1e-6);
    // w = 1: every stage delays by one sample, the wet impulse arrives ten late.
    const std::vector<float> delayed =
        impulseResponse(phaser(kNyquist, kNyquist, 0.0f), 0.0f, 0.5f, 32);
    EXPECT_NEAR(delayed[0], 1.0f, 1e-6);
    EXPECT_NEAR(delayed[10], 0.5f, 1e-6);
    EXPECT_NEAR(measure::rms(delayed, 11, 32), 0.0, 1e-6);
}

TEST(PhaserTest, FeedbackSharpensAndMixZeroIsDry)
{
    std::vector<float> x = measure::sine(700.0, kRate, 4096, 0.5);
    const std::vector<float> input = x;
    FX_Phaser p = phaser(400.0f, 3000.0f, 0.9f);
    p.process(x.data(), 4096, nullptr, 0.0f);
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR(x[i], input[i], 1e-7) << i;
    // Feedback raises the peaks between the notches above the dry level.
    const std::vector<float> h = impulseResponse(phaser(400.0f, 3000.0f, 0.9f), 0.0f, 1.0f);
    double highest = 0.0;
    for (double hz = 20.0; hz < 2000.0; hz += 5.0)
        highest = std::max(highest, magnitudeAt(h, hz));
    EXPECT_GT(highest, 4.0);
}
