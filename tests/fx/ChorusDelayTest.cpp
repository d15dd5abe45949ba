#include "fx/FX_ChorusDelay.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kCells = 2205; // 50 ms at 44.1 kHz

struct Settings
{
    float base = 0.0f, depth = 0.0f, feedback = 0.0f, mix = 1.0f;
};

std::vector<float> run(FX_ChorusDelay& chorus, std::vector<float> x, const Settings& s,
                       const std::vector<float>* modulation = nullptr)
{
    const int piece = 256;
    for (size_t done = 0; done < x.size(); done += piece)
    {
        const int n = static_cast<int>(std::min<size_t>(piece, x.size() - done));
        chorus.process(x.data() + done, x.data() + done, n, s.base, s.depth,
                       modulation ? modulation->data() + done : nullptr, s.feedback, s.mix);
    }
    return x;
}

// Samples from an impulse to the peak of its echo, after a silent run-in.
int echoDelay(const Settings& s, float modulationValue, bool modulated)
{
    FX_ChorusDelay chorus(kCells);
    std::vector<float> x(2 * kCells + 8192, 0.0f);
    const int at = 2 * kCells;
    x[at] = 1.0f;
    const std::vector<float> mod(x.size(), modulationValue);
    const std::vector<float> y = run(chorus, x, s, modulated ? &mod : nullptr);
    return measure::peakIndex(y, at + 1, static_cast<int>(y.size())) - at;
}

// Frequency from the positive-going zero crossings of y[begin .. end-1].
double zeroCrossingHz(const std::vector<float>& y, int begin, int end)
{
    return measure::crossingsPerSample(y, begin, end) * kRate;
}
} // namespace

TEST(ChorusDelayTest, FixedDelayFromTheBase)
{
    const struct
    {
        float base;
        double expected;
    } cases[] = {
        {0.0f, 40.0},                // the lower limit without modulation
        {0.5f, 0.5 * kCells + 40},   // 1142.5
        {0.97f, 0.97 * kCells + 40}, // 2178.85
        {2.0f, kCells - 1.0},        // at most N - 1
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.base = c.base;
        EXPECT_NEAR(echoDelay(s, 0.0f, false), c.expected, 1.5) << c.base;
    }
}

TEST(ChorusDelayTest, ModulationSetsTheDelayWithinItsDepth)
{
    const struct
    {
        float modulation;
        double expected;
    } cases[] = {
        {0.0f, 0.1 * kCells + 20}, // base plus the lower limit of 20
        {0.5f, 0.3 * kCells + 20}, // half the depth of 0.4
        {1.0f, 0.5 * kCells + 20}, // the full depth
        {-1.0f, 20.0},             // never below 20 samples
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.base = 0.1f;
        s.depth = 0.4f;
        EXPECT_NEAR(echoDelay(s, c.modulation, true), c.expected, 1.5) << c.modulation;
    }
}

TEST(ChorusDelayTest, SweepingTheDelayBendsThePitchByTheDepth)
{
    // A delay that grows by depth * N over one second lowers a tone by that
    // many samples per second (to first order: the tape loop adds a little).
    const int count = static_cast<int>(kRate);
    std::vector<float> ramp(count);
    for (int i = 0; i < count; ++i)
        ramp[i] = static_cast<float>(i) / count;
    for (float depth : {0.25f, 0.5f, 0.9f})
    {
        FX_ChorusDelay chorus(kCells);
        Settings s;
        s.base = 0.05f;
        s.depth = depth;
        const std::vector<float> y =
            run(chorus, measure::sine(1000.0, kRate, count, 0.5), s, &ramp);
        const double expected = 1000.0 * (1.0 - depth * kCells / kRate);
        EXPECT_NEAR(zeroCrossingHz(y, 8000, count - 1000), expected, 1.5) << depth;
    }
}

TEST(ChorusDelayTest, FeedbackLowersEachRevolution)
{
    for (float feedback : {0.5f, 0.95f})
    {
        FX_ChorusDelay chorus(kCells);
        Settings s;
        s.base = 0.5f; // 1142.5 samples
        s.feedback = feedback;
        std::vector<float> x(6000, 0.0f);
        const std::vector<float> tone = measure::sine(200.0, kRate, 1000, 0.05);
        std::copy(tone.begin(), tone.end(), x.begin());
        const std::vector<float> y = run(chorus, x, s);
        const double first = measure::amplitudeAt(y, 200.0, kRate, 1143, 1000);
        const double second = measure::amplitudeAt(y, 200.0, kRate, 2286, 1000);
        EXPECT_NEAR(first, 0.05, 0.002) << feedback;
        EXPECT_NEAR(second / first, feedback, 0.02) << feedback;
    }
}

TEST(ChorusDelayTest, ConstantInputPassesFlat)
{
    FX_ChorusDelay chorus(kCells);
    Settings s;
    s.base = 0.3f;
    const std::vector<float> y = run(chorus, std::vector<float>(8000, 0.4f), s);
    EXPECT_NEAR(y.back(), 0.4f, 1e-4);
}

TEST(ChorusDelayTest, DryMixAndBusyRing)
{
    FX_ChorusDelay chorus(kCells);
    const std::vector<float> x = measure::sine(500.0, kRate, 4000, 0.5);
    Settings dry;
    dry.mix = 0.0f;
    EXPECT_EQ(run(chorus, x, dry), x);

    std::vector<float> out(4000, 7.0f);
    chorus.busy = 1;
    chorus.process(x.data(), out.data(), 4000, 0.2f, 0.0f, nullptr, 0.0f, 1.0f);
    EXPECT_EQ(out, std::vector<float>(4000, 7.0f));
}

TEST(ChorusDelayTest, SetLengthRefusesShortRings)
{
    FX_ChorusDelay chorus(kCells);
    chorus.setLength(50);
    EXPECT_EQ(chorus.length, kCells);
    chorus.setLength(51);
    EXPECT_EQ(chorus.length, 51);
    EXPECT_EQ(chorus.headPos, 0.0f);
    EXPECT_EQ(chorus.prevSpeed, 1.0f);
    // The tiny ring still runs: its delay is held at N - 1.
    Settings s;
    s.base = 0.5f;
    const std::vector<float> y = run(chorus, measure::sine(300.0, kRate, 2000, 0.5), s);
    EXPECT_GT(measure::rms(y, 1000, 2000), 0.3);
}
