#include "dsp/Globals.h"
#include "fx/FX_Reverb.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kPrimes[kReverbLines] = {839, 919, 997, 1061, 1129, 1151, 1171, 1187, 691, 773, 601};

struct ReverbTest : ::testing::Test
{
    void SetUp() override { gSampleRate = kRate; }
    void TearDown() override { gSampleRate = kRate; }
};

struct Stereo
{
    std::vector<float> first, second;
};

// The wet response of both outputs to an impulse on the first input.
Stereo impulseResponse(FX_Reverb& reverb, int count)
{
    Stereo out{measure::impulse(count), std::vector<float>(count, 0.0f)};
    for (int done = 0; done < count; done += 256)
        reverb.process(out.first.data() + done, out.second.data() + done,
                       std::min(256, count - done), 1.0f, 0.0f);
    return out;
}

// Decay in dB per second: a straight line fitted to the levels of 0.1 s
// windows from 0.1 s on, while they stay clear of the noise floor.
double decayDbPerSecond(const std::vector<float>& y)
{
    const int window = kRate / 10;
    std::vector<double> t, level;
    for (int w = 1; (w + 1) * window <= static_cast<int>(y.size()); ++w)
    {
        const double dB = measure::dB(measure::rms(y, w * window, (w + 1) * window));
        if (dB < -90.0) break;
        t.push_back(w * 0.1);
        level.push_back(dB);
    }
    const double n = static_cast<double>(t.size());
    const double mt = std::accumulate(t.begin(), t.end(), 0.0) / n;
    const double ml = std::accumulate(level.begin(), level.end(), 0.0) / n;
    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        num += (t[i] - mt) * (level[i] - ml);
        den += (t[i] - mt) * (t[i] - mt);
    }
    return -num / den;
}
} // namespace

TEST_F(ReverbTest, TailDecaysAtTheRateOfItsLength)
{
    // Each pass through a line of about 923 samples loses 20 log10(g) dB; the
    // damping takes a little more.
    double previousRate = 1e9;
    for (float length : {0.2f, 0.5f, 1.0f})
    {
        auto reverb = std::make_unique<FX_Reverb>();
        reverb->setLength(length);
        const double g = std::pow(10.0, -3.0 / ((length + 0.001) * 300.0));
        double meanLine = 0.0;
        for (const FX_ReverbLine& line : reverb->lines)
            meanLine += line.length / double(kReverbLines);
        const double predicted = -measure::dB(g) * kRate / meanLine;
        const double measured = decayDbPerSecond(impulseResponse(*reverb, 2 * kRate).first);
        EXPECT_GT(measured, 0.95 * predicted) << length;
        EXPECT_LT(measured, 1.6 * predicted) << length;
        EXPECT_LT(measured, previousRate) << "a longer setting decays more slowly";
        previousRate = measured;
    }
}

TEST_F(ReverbTest, ZeroLengthPassesTheLinesOnce)
{
    auto reverb = std::make_unique<FX_Reverb>();
    reverb->setLength(0.0f);
    const Stereo y = impulseResponse(*reverb, 8192);
    EXPECT_GT(measure::rms(y.first, 0, 1100), 1e-3);
    EXPECT_LT(measure::rms(y.first, 2400, 6400), 1e-4);
}

TEST_F(ReverbTest, PanWeightsSpreadTheLinesOverBothOutputs)
{
    // With eleven independent lines of like energy, the pan weights set the
    // correlation of the outputs to 2.46 / sqrt(2.94 * 3.14) and their energy
    // ratio to 3.14 / 2.94.
    auto reverb = std::make_unique<FX_Reverb>();
    const Stereo y = impulseResponse(*reverb, 2 * kRate);
    double e0 = 0.0, e1 = 0.0, cross = 0.0;
    for (int i = 2000; i < 2 * kRate; ++i)
    {
        e0 += double(y.first[i]) * y.first[i];
        e1 += double(y.second[i]) * y.second[i];
        cross += double(y.first[i]) * y.second[i];
    }
    EXPECT_NEAR(cross / std::sqrt(e0 * e1), 2.46 / std::sqrt(2.94 * 3.14), 0.03);
    EXPECT_NEAR(e1 / e0, 3.14 / 2.94, 0.04);
}

TEST_F(ReverbTest, InputIsTheSumOfBothChannels)
{
    auto a = std::make_unique<FX_Reverb>(), b = std::make_unique<FX_Reverb>();
    std::vector<float> x = measure::sine(220.0, kRate, 4096, 0.3), x2 = x, twice(4096),
                       zero(4096, 0.0f);
    for (int i = 0; i < 4096; ++i)
        twice[i] = 2.0f * x[i];
    a->process(x.data(), x2.data(), 4096, 1.0f, 0.0f);
    b->process(twice.data(), zero.data(), 4096, 1.0f, 0.0f);
    EXPECT_EQ(x, twice);
    EXPECT_EQ(x2, zero);
}

TEST_F(ReverbTest, DryOnlyLeavesTheSignalButRunsTheTail)
{
    auto reverb = std::make_unique<FX_Reverb>();
    std::vector<float> first = measure::impulse(1024), second(1024, 0.0f);
    reverb->process(first.data(), second.data(), 1024, 0.0f, 1.0f);
    EXPECT_EQ(first, measure::impulse(1024));
    EXPECT_EQ(second, std::vector<float>(1024, 0.0f));
    std::vector<float> later(4096, 0.0f), later2(4096, 0.0f);
    reverb->process(later.data(), later2.data(), 4096, 1.0f, 0.0f);
    EXPECT_GT(measure::rms(later, 0, 4096), 1e-3);
}

TEST_F(ReverbTest, ConstantInputIsTakenOut)
{
    // Without feedback, what reaches the lines comes straight out.
    auto reverb = std::make_unique<FX_Reverb>();
    reverb->setLength(0.0f);
    std::vector<float> first(2 * kRate, 0.5f), second(2 * kRate, 0.5f);
    reverb->process(first.data(), second.data(), 2 * kRate, 1.0f, 0.0f);
    EXPECT_GT(measure::rms(first, 0, 1000), 0.1);
    EXPECT_LT(measure::rms(first, kRate, 2 * kRate), 1e-4);
}

TEST_F(ReverbTest, RetuneRetimesTheLinesForANewRate)
{
    auto reverb = std::make_unique<FX_Reverb>();
    const int at44100[kReverbLines] = {765, 838, 910, 968, 1030, 1050, 1068, 1083, 630, 705, 548};
    for (int k = 0; k < kReverbLines; ++k)
        EXPECT_EQ(reverb->lines[k].length, at44100[k]) << k;
    reverb->setLength(0.8f);
    const float gain = reverb->decayGain;

    gSampleRate = 48000;
    reverb->retune();
    for (int k = 0; k < kReverbLines; ++k)
        EXPECT_EQ(reverb->lines[k].length, static_cast<int>(48000 * 0.000046 * 0.45 * kPrimes[k]))
            << k;
    EXPECT_EQ(reverb->decayGain, gain);
}

TEST_F(ReverbTest, MatrixFeedsEachLineBackIntoItself)
{
    auto reverb = std::make_unique<FX_Reverb>();
    for (int r = 0; r < kReverbLines; ++r)
        for (int c = 0; c < kReverbMatrixStride; ++c)
        {
            const float v = reverb->matrix.data[r * kReverbMatrixStride + c];
            if (c == r)
                EXPECT_NEAR(v, -0.9999977f, 1e-6);
            else
                EXPECT_LT(std::fabs(v), 2e-7f) << r << ", " << c;
        }
}
