#include "dsp/HalfbandDecimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
constexpr double kPi = std::numbers::pi;

// The design: 0.5 (A(z^2) + z^-1 B(z^2)), A and B two allpass sections each.
double designMagnitude(double cyclesPerSample)
{
    const std::complex<double> z = std::polar(1.0, 2.0 * kPi * cyclesPerSample);
    auto allpass = [&](double c) { return (c + 1.0 / (z * z)) / (1.0 + c / (z * z)); };
    const auto a = allpass(0.12073212) * allpass(0.66320205);
    const auto b = allpass(0.39036217) * allpass(0.89078683);
    return std::abs(0.5 * (a + b / z));
}

// Amplitude of the component at an integer number of cycles over the buffer.
double amplitudeAt(const std::vector<float>& x, size_t from, size_t n, double cycles)
{
    std::complex<double> acc = 0.0;
    for (size_t i = 0; i < n; ++i)
        acc += double(x[from + i]) * std::polar(1.0, -2.0 * kPi * cycles * double(i) / double(n));
    return 2.0 * std::abs(acc) / double(n);
}

// Runs first and second through one decimator in blocks of the given size.
void decimate(HalfbandDecimator& d, std::vector<float>& first, std::vector<float>& second,
              int block)
{
    std::vector<float> outFirst, outSecond;
    for (size_t at = 0; at < first.size(); at += block)
    {
        d.process(block, first.data() + at, second.data() + at);
        outFirst.insert(outFirst.end(), first.begin() + at, first.begin() + at + block / 2);
        outSecond.insert(outSecond.end(), second.begin() + at, second.begin() + at + block / 2);
    }
    first = outFirst;
    second = outSecond;
}

constexpr size_t kSettle = 2048; // output frames dropped while the filter settles
constexpr size_t kWindow = 4096; // output frames measured
constexpr size_t kInputFrames = 2 * (kSettle + kWindow);
} // namespace

// A sine at m / 8192 cycles per input frame lands on m cycles (folded about
// the output rate) in the 4096-frame output window: no leakage.
TEST(HalfbandDecimator, MagnitudeResponseFollowsTheDesign)
{
    struct Case
    {
        int m;         // input frequency m / 8192 of the input rate
        bool passband; // must pass at unit gain
    };
    const Case cases[] = {{410, true},    // 0.05
                          {1229, true},   // 0.15
                          {1720, true},   // 0.21
                          {2458, false},  // 0.30: an alias of 0.20 at the output
                          {2867, false},  // 0.35
                          {3686, false},  // 0.45
                          {4014, false}}; // 0.49
    for (const Case& c : cases)
    {
        const double fr = c.m / 8192.0;
        std::vector<float> first(kInputFrames), second(kInputFrames);
        for (size_t k = 0; k < kInputFrames; ++k)
        {
            first[k] = float(std::sin(2.0 * kPi * fr * double(k)));
            second[k] = 0.5f * first[k];
        }
        HalfbandDecimator d;
        decimate(d, first, second, 1024);
        const double folded = c.m <= 2048 ? c.m : 4096 - c.m;
        const double measured = amplitudeAt(first, kSettle, kWindow, folded);
        const double design = designMagnitude(fr);
        if (c.passband)
            EXPECT_NEAR(measured, 1.0, 1e-3) << fr;
        else
            EXPECT_LT(20.0 * std::log10(measured), -53.0) << fr;
        EXPECT_NEAR(measured, design, 2e-4) << fr;
        EXPECT_NEAR(amplitudeAt(second, kSettle, kWindow, folded), 0.5 * design, 2e-4) << fr;
    }
}

// An oscillator writing only every second sample of its fourfold block (the
// voice mix doubles those and zeros the others) leaves an image at
// half the rate minus f; decimating back must give the plain sine at unit
// amplitude, not the doubled one that keeping the even samples would.
TEST(HalfbandDecimator, RemovesTheImagesOfAZeroStuffedSignal)
{
    for (int m : {64, 300, 900})
    {
        const double fr = m / 4096.0; // cycles per sample of the halved rate
        std::vector<float> first(kInputFrames), second(kInputFrames, 0.0f);
        for (size_t k = 0; k < kInputFrames; k += 2)
            first[k] = 2.0f * float(std::sin(2.0 * kPi * fr * double(k / 2)));
        HalfbandDecimator d;
        decimate(d, first, second, 512);
        EXPECT_NEAR(amplitudeAt(first, kSettle, kWindow, m), 1.0, 3e-3) << m;
        // Nothing else sounds: the residual beside the sine is the stopband leak.
        double power = 0.0;
        for (size_t i = 0; i < kWindow; ++i)
            power += double(first[kSettle + i]) * first[kSettle + i];
        EXPECT_NEAR(std::sqrt(2.0 * power / kWindow), 1.0, 3e-3) << m;
    }
}

TEST(HalfbandDecimator, SettlesToTheInputsSteadyValue)
{
    struct Case
    {
        const char* name;
        float (*input)(size_t);
        float settled;
    };
    const Case cases[] = {
        {"constant", [](size_t) { return 0.75f; }, 0.75f},
        {"alternating", [](size_t k) { return k % 2 ? -1.0f : 1.0f; }, 0.0f},
    };
    for (const Case& c : cases)
    {
        std::vector<float> first(4096), second(4096);
        for (size_t k = 0; k < first.size(); ++k)
            second[k] = -(first[k] = c.input(k));
        HalfbandDecimator d;
        decimate(d, first, second, 256);
        for (size_t j = 1024; j < first.size(); ++j)
        {
            ASSERT_NEAR(first[j], c.settled, 1e-5f) << c.name << " " << j;
            ASSERT_NEAR(second[j], -c.settled, 1e-5f) << c.name << " " << j;
        }
    }
}

TEST(HalfbandDecimator, ASilentChannelStaysExactlySilent)
{
    for (int loud = 0; loud < 2; ++loud)
    {
        std::vector<float> channel[2] = {std::vector<float>(4096), std::vector<float>(4096)};
        for (size_t k = 0; k < 4096; ++k)
            channel[loud][k] = float(std::sin(0.3 * double(k)));
        HalfbandDecimator d;
        decimate(d, channel[0], channel[1], 256);
        for (float v : channel[1 - loud])
            ASSERT_EQ(v, 0.0f) << loud;
    }
}

TEST(HalfbandDecimator, ImpulseAnswersAtOnceWithTheBranchACoefficients)
{
    HalfbandDecimator d;
    float first[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float second[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    d.process(4, first, second);
    const float expected = 0.5f * (0.12073212f * 0.66320205f);
    EXPECT_EQ(first[0], expected);
    EXPECT_EQ(second[0], 0.0f);
}

TEST(HalfbandDecimator, BlockSplitDoesNotChangeTheOutput)
{
    std::vector<float> source(2048);
    for (size_t k = 0; k < source.size(); ++k)
        source[k] = float(std::sin(0.01 * double(k * k % 5000)));

    HalfbandDecimator whole;
    std::vector<float> a = source, b = source;
    whole.process(1024, a.data(), b.data());
    whole.process(1024, a.data() + 1024, b.data() + 1024);

    HalfbandDecimator split;
    std::vector<float> c = source, e = source;
    const int sizes[] = {2, 6, 1016, 1024};
    size_t at = 0;
    std::vector<float> outC, outE;
    for (int n : sizes)
    {
        split.process(n, c.data() + at, e.data() + at);
        outC.insert(outC.end(), c.begin() + at, c.begin() + at + n / 2);
        outE.insert(outE.end(), e.begin() + at, e.begin() + at + n / 2);
        at += n;
    }
    std::vector<float> outA(a.begin(), a.begin() + 512), outB(b.begin(), b.begin() + 512);
    outA.insert(outA.end(), a.begin() + 1024, a.begin() + 1536);
    outB.insert(outB.end(), b.begin() + 1024, b.begin() + 1536);
    EXPECT_EQ(outA, outC);
    EXPECT_EQ(outB, outE);
}

// After clear() the decimator answers as a new one: nothing of the signal
// before comes back.
TEST(HalfbandDecimator, ClearForgetsTheSignalSoFar)
{
    constexpr int kFrames = 512;
    auto loudThenImpulse = [](HalfbandDecimator& d, bool clearBetween)
    {
        std::vector<float> first(kFrames), second(kFrames);
        for (int k = 0; k < kFrames; ++k)
            first[k] = second[k] = std::sin(0.3f * static_cast<float>(k));
        d.process(kFrames, first.data(), second.data());
        if (clearBetween) d.clear();
        std::vector<float> impulseFirst(kFrames, 0.0f), impulseSecond(kFrames, 0.0f);
        impulseFirst[0] = 1.0f;
        d.process(kFrames, impulseFirst.data(), impulseSecond.data());
        impulseFirst.resize(kFrames / 2);
        impulseSecond.resize(kFrames / 2);
        impulseFirst.insert(impulseFirst.end(), impulseSecond.begin(), impulseSecond.end());
        return impulseFirst;
    };
    HalfbandDecimator fresh;
    std::vector<float> first(kFrames, 0.0f), second(kFrames, 0.0f);
    first[0] = 1.0f;
    fresh.process(kFrames, first.data(), second.data());
    first.resize(kFrames / 2);
    second.resize(kFrames / 2);
    first.insert(first.end(), second.begin(), second.end());

    HalfbandDecimator cleared, kept;
    EXPECT_EQ(loudThenImpulse(cleared, true), first);
    EXPECT_NE(loudThenImpulse(kept, false), first) << "the loud signal left nothing to forget";
}

// Against the filter written out at the full input rate, one channel at a
// time: both branches' allpass sections in z^-2 over every input frame,
// output j from branch A at frame 2j and branch B at frame 2j - 1. The
// decimator must give the same values bit for bit, across calls.
TEST(HalfbandDecimator, MatchesTheFullRateFilterBitForBit)
{
    struct Allpass
    {
        float c, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        float run(float x)
        {
            const float y = (x - y2) * c + x2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    };
    const int sizes[] = {1024, 2, 514, 1028, 256};
    std::vector<float> source[2];
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 2824; ++k)
            source[c].push_back(float(std::sin(0.003 * k * (c + 1)) + 0.2 * std::sin(1.9 * k)));

    HalfbandDecimator d;
    std::vector<float> got[2] = {source[0], source[1]}, out[2];
    size_t at = 0;
    for (int n : sizes)
    {
        d.process(n, got[0].data() + at, got[1].data() + at);
        for (int c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), got[c].begin() + at, got[c].begin() + at + n / 2);
        at += n;
    }
    for (int c = 0; c < 2; ++c)
    {
        Allpass a0{0.12073212f}, a1{0.66320205f}, b0{0.39036217f}, b1{0.89078683f};
        float previousB = 0.0f;
        for (size_t k = 0; k < source[c].size(); ++k)
        {
            const float a = a1.run(a0.run(source[c][k]));
            const float b = b1.run(b0.run(source[c][k]));
            if (k % 2 == 0)
                ASSERT_EQ(out[c][k / 2], (a + previousB) * 0.5f) << "channel " << c << " " << k;
            else
                previousB = b;
        }
    }
}

// The engine's two decimators in one pass must give what the two calls in a
// row give, bit for bit, with the history of both carried across calls of
// any length the pass takes, and a length it does not take (not a multiple
// of four) handed to the two calls.
TEST(HalfbandDecimator, BothStagesInOnePassMatchTheTwoCalls)
{
    const int sizes[] = {1024, 4, 516, 1028, 6, 256, 1000};
    int total = 0;
    for (int n : sizes)
        total += n;
    std::vector<float> first(total), second(total);
    for (int k = 0; k < total; ++k)
    {
        first[k] = float(std::sin(0.002 * k) + 0.3 * std::sin(2.3 * k));
        second[k] = float(0.5 * std::cos(0.007 * k) - 0.2 * std::sin(1.1 * k));
    }
    std::vector<float> wantFirst = first, wantSecond = second;
    HalfbandDecimator high, low, fusedHigh, fusedLow;
    int at = 0;
    for (int n : sizes)
    {
        high.process(n, wantFirst.data() + at, wantSecond.data() + at);
        low.process(n / 2, wantFirst.data() + at, wantSecond.data() + at);
        HalfbandDecimator::processTwice(fusedHigh, fusedLow, n, first.data() + at,
                                        second.data() + at);
        for (int j = 0; j < n / 4; ++j)
        {
            ASSERT_EQ(first[at + j], wantFirst[at + j]) << "call of " << n << ", frame " << j;
            ASSERT_EQ(second[at + j], wantSecond[at + j]) << "call of " << n << ", frame " << j;
        }
        at += n;
    }
}
