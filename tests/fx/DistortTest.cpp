#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "fx/FX_Distort.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
constexpr double kFourTimesRate = 4 * 44100.0;
constexpr int kPiece = 1024; // four times a 256-sample piece

struct DistortTest : ::testing::Test
{
    void SetUp() override
    {
        gSampleRate = 44100;
        buildSaturationCurve();
    }
    void TearDown() override { gSampleRate = 44100; }
};

struct Settings
{
    float drive = 0.0f, tone = 0.5f, crush = 0.0f, fold = 1.0f;
};

std::vector<float> distort(std::vector<float> x, const Settings& s, FX_Distort& unit)
{
    for (size_t done = 0; done + kPiece <= x.size(); done += kPiece)
        unit.process(x.data() + done, kPiece, s.drive, s.tone, s.crush, s.fold);
    return x;
}

std::vector<float> distort(const std::vector<float>& x, const Settings& s)
{
    FX_Distort unit;
    return distort(x, s, unit);
}

constexpr int kLength = 32 * kPiece;

// Level in dB of harmonic k of a sine at hz, relative to the fundamental.
double harmonicDb(const std::vector<float>& y, double hz, int k)
{
    const double h1 = measure::amplitudeAt(y, hz, kFourTimesRate, kLength / 2, kLength / 2);
    const double hk = measure::amplitudeAt(y, k * hz, kFourTimesRate, kLength / 2, kLength / 2);
    return measure::dB(hk / h1);
}

double levelDb(const std::vector<float>& y, double hz)
{
    return measure::dB(measure::amplitudeAt(y, hz, kFourTimesRate, kLength / 2, kLength / 2));
}
} // namespace

TEST_F(DistortTest, DriveRaisesOddHarmonics)
{
    const std::vector<float> x = measure::sine(500.0, kFourTimesRate, kLength, 1.0);
    const struct
    {
        float drive;
        double minThird, maxThird;
    } cases[] = {
        {0.0f, -200.0, -40.0}, // almost clean at the lowest drive
        {0.5f, -25.0, -5.0},
        {1.0f, -15.0, 0.0}, // clipped hard
    };
    for (const auto& c : cases)
    {
        Settings s;
        s.drive = c.drive;
        const std::vector<float> y = distort(x, s);
        const double third = harmonicDb(y, 500.0, 3);
        EXPECT_GT(third, c.minThird) << c.drive;
        EXPECT_LT(third, c.maxThird) << c.drive;
        // The shaper is odd-symmetric: no even harmonics without the crusher.
        EXPECT_LT(harmonicDb(y, 500.0, 2), third - 30.0) << c.drive;
    }
}

TEST_F(DistortTest, OutputIsBoundedByTheClip)
{
    const std::vector<float> x = measure::sine(300.0, kFourTimesRate, kLength, 50.0);
    for (float drive : {0.0f, 0.3f, 1.0f})
    {
        Settings s;
        s.drive = drive;
        const float post = static_cast<float>(std::exp2(0.6 - 5.5 * drive));
        for (float v : distort(x, s))
            ASSERT_LE(std::fabs(v), 1.2168f * post * 1.0001f) << drive;
    }
}

TEST_F(DistortTest, ToneTiltsTheSpectrum)
{
    // At the lowest drive the unit is nearly linear, so the tone EQ and the
    // tone's drive trim can be read off sines: tone 0 lifts the lows, tone 1
    // the highs, both against tone 0.5.
    const struct
    {
        double hz;
        float tone;
        double minDb, maxDb;
    } cases[] = {
        {100.0, 0.0f, 18.5, 22.0}, // low shelf +8 dB instead of -8 dB, trim +4 dB
        {100.0, 1.0f, -5.0, -3.0}, // only the trim, -4 dB
        {8000.0, 1.0f, 6.5, 9.0},  // high shelf +12 dB, trim -4 dB
        {8000.0, 0.0f, 3.0, 5.0},  // only the trim, +4 dB
    };
    for (const auto& c : cases)
    {
        const std::vector<float> x = measure::sine(c.hz, kFourTimesRate, kLength, 0.05);
        Settings neutral, tilted;
        tilted.tone = c.tone;
        const double change =
            levelDb(distort(x, tilted), c.hz) - levelDb(distort(x, neutral), c.hz);
        EXPECT_GT(change, c.minDb) << c.hz << " Hz, tone " << c.tone;
        EXPECT_LT(change, c.maxDb) << c.hz << " Hz, tone " << c.tone;
    }
}

TEST_F(DistortTest, ToneStepRetunesTheEq)
{
    FX_Distort unit;
    std::vector<float> x(kPiece, 0.0f);
    unit.process(x.data(), kPiece, 0.0f, 0.2f, 0.0f, 1.0f);
    unit.process(x.data(), kPiece, 0.0f, 0.8f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(unit.toneEq.lowGain, -4.0f);
    EXPECT_FLOAT_EQ(unit.toneEq.midGain, (0.8f - 0.5f) * 8.0f);
    EXPECT_FLOAT_EQ(unit.toneEq.highGain, (0.8f - 0.5f) * 12.0f);
    // The very first call tunes even for tone 0 (low shelf +4 dB).
    FX_Distort first;
    first.process(x.data(), kPiece, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(first.toneEq.lowGain, 4.0f);
    // A call without samples still follows the tone.
    first.process(x.data(), 0, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(first.lastTone, 1.0f);
    EXPECT_FLOAT_EQ(first.toneEq.highGain, 6.0f);
}

TEST_F(DistortTest, FullCrushHoldsFourSamplesOnTwoLevels)
{
    Settings s;
    s.crush = 1.0f;
    const std::vector<float> y = distort(measure::sine(700.0, kFourTimesRate, kLength, 1.0), s);
    // Work samples in (0, 1] round up to 1 and clip; those at or below 0 become 0.
    const float high = 1.2168f * static_cast<float>(std::exp2(0.6));
    for (size_t i = 0; i < y.size(); ++i)
    {
        ASSERT_TRUE(std::fabs(y[i]) < 1e-6f || std::fabs(y[i] - high) < 1e-5f) << i << ": " << y[i];
        if (i % 4 != 0)
        {
            ASSERT_EQ(y[i], y[i - 1]) << i;
        }
    }
    // A one-sided square wave: high for half the time.
    EXPECT_NEAR(measure::rms(y, 0, kLength), high / std::sqrt(2.0), 0.02 * high);
}

TEST_F(DistortTest, FoldAddsHighHarmonics)
{
    const std::vector<float> x = measure::sine(500.0, kFourTimesRate, kLength, 1.0);
    Settings plain, folded;
    folded.fold = 33.0f; // the rectify control at its top
    const std::vector<float> y = distort(x, plain), z = distort(x, folded);
    EXPECT_GT(harmonicDb(z, 500.0, 7), harmonicDb(y, 500.0, 7) + 20.0);
    // A fold of 1.1 or less leaves the signal alone.
    Settings slight;
    slight.fold = 1.1f;
    EXPECT_EQ(distort(x, slight), y);
}

TEST_F(DistortTest, BlockBeyondCapacityPassesUnchanged)
{
    FX_Distort unit;
    unit.setBlockSize(4);
    EXPECT_EQ(unit.capacity, 16);
    std::vector<float> x = measure::sine(500.0, kFourTimesRate, 32, 0.5);
    const std::vector<float> input = x;
    unit.process(x.data(), 32, 0.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(x, input);
    unit.process(x.data(), 16, 0.5f, 0.5f, 0.0f, 1.0f);
    EXPECT_NE(x, input);
}

TEST_F(DistortTest, RetuneDesignsTheToneForANewRate)
{
    FX_Distort unit;
    std::vector<float> x(kPiece, 0.0f);
    unit.process(x.data(), kPiece, 0.0f, 0.9f, 0.0f, 1.0f);
    gSampleRate = 96000;
    unit.retune();
    FX_Distort fresh;
    fresh.process(x.data(), kPiece, 0.0f, 0.9f, 0.0f, 1.0f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(unit.toneEq.low[i], fresh.toneEq.low[i]);
        EXPECT_EQ(unit.toneEq.peak[i], fresh.toneEq.peak[i]);
        EXPECT_EQ(unit.toneEq.high[i], fresh.toneEq.high[i]);
    }
}

// clearHistory forgets the signal (band limit and tone memories) but keeps
// the tuning: a quiet sine after a loud one then comes out as from a unit
// that never heard the loud one.
TEST_F(DistortTest, ClearHistoryForgetsTheSignalButKeepsTheTuning)
{
    const Settings s{0.3f, 0.8f, 0.0f, 1.0f};
    const std::vector<float> loud = measure::sine(3000.0, kFourTimesRate, 4 * kPiece, 1.0);
    const std::vector<float> quiet = measure::sine(500.0, kFourTimesRate, kPiece, 0.05);
    const std::vector<float> silence(4 * kPiece, 0.0f);

    FX_Distort reference; // the same tuning and filter ramp, but only silence before
    distort(silence, s, reference);
    const std::vector<float> expected = distort(quiet, s, reference);

    for (bool clear : {true, false})
    {
        FX_Distort unit;
        distort(loud, s, unit);
        if (clear) unit.clearHistory();
        const std::vector<float> got = distort(quiet, s, unit);
        double worst = 0.0;
        for (int i = 0; i < 64; ++i)
            worst = std::max(worst, std::fabs(double(got[i]) - expected[i]));
        if (clear)
            EXPECT_LT(worst, 1e-6) << "the loud sine came back";
        else
            EXPECT_GT(worst, 1e-4) << "the loud sine left nothing to forget";
    }
}
