#include "dsp/Globals.h"
#include "fx/FX_EQ.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct EQTest : ::testing::Test
{
    void SetUp() override { gSampleRate = 44100; }
    void TearDown() override { gSampleRate = 44100; }
};

// Gain in dB of a settled sine through the EQ, at the given sample rate.
double gainDb(FX_EQ& eq, double hz, double sampleRate)
{
    const int count = 65536;
    std::vector<float> x = measure::sine(hz, sampleRate, count, 0.25);
    eq.process(x.data(), count);
    return measure::dB(measure::amplitudeAt(x, hz, sampleRate, count / 2, count / 2) / 0.25);
}

enum Band
{
    Low,
    Mid,
    High
};

void set(FX_EQ& eq, Band band, float gain)
{
    if (band == Low)
        eq.setLow(gain);
    else if (band == Mid)
        eq.setMid(gain);
    else
        eq.setHigh(gain);
}
} // namespace

TEST_F(EQTest, BandGainsAtTheirFrequencies)
{
    // A band's full gain is twice the dB handed over; shelves pass half of it
    // at their corner, the peak all of it at its centre.
    const struct
    {
        Band band;
        float gain;
        double hz, expectedDb, tolerance;
    } cases[] = {
        {Low, 6, 20, 12, 0.2},     {Low, 6, 400, 6, 0.2},   {Low, 6, 15000, 0, 0.2},
        {Low, -4, 20, -8, 0.2},    {Mid, 6, 800, 12, 0.05}, {Mid, -6, 800, -12, 0.05},
        {Mid, 6, 20, 0, 0.2},      {Mid, 6, 15000, 0, 0.5}, {High, 6, 800, 6, 0.2},
        {High, 6, 21000, 12, 0.3}, {High, 6, 20, 0, 0.2},   {High, -12, 21000, -24, 0.5},
        {Low, 25, 20, 0, 0.01},    {Low, -30, 20, 0, 0.01}, {High, NAN, 21000, 0, 0.01},
        {Mid, 0, 800, 0, 0.01},
    };
    for (const auto& c : cases)
    {
        FX_EQ eq;
        set(eq, c.band, c.gain);
        EXPECT_NEAR(gainDb(eq, c.hz, 44100.0), c.expectedDb, c.tolerance)
            << "band " << c.band << " gain " << c.gain << " at " << c.hz << " Hz";
    }
}

TEST_F(EQTest, FlatAfterConstruction)
{
    FX_EQ eq;
    std::vector<float> x = measure::sine(1234.0, 44100.0, 4096, 0.5);
    const std::vector<float> input = x;
    eq.process(x.data(), 4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR(x[i], input[i] - 1e-8, 1e-6) << i;
}

TEST_F(EQTest, RateMultiplierDesignsForTheFasterRate)
{
    FX_EQ eq;
    eq.rateMultiplier = 4;
    eq.setMid(6.0f);
    EXPECT_NEAR(gainDb(eq, 800.0, 4 * 44100.0), 12.0, 0.05);
}

TEST_F(EQTest, RetuneFollowsANewSampleRate)
{
    FX_EQ eq;
    eq.setLow(-3.0f);
    eq.setMid(6.0f);
    eq.setHigh(2.0f);
    gSampleRate = 96000;
    const FX_EQ stale = eq;
    eq.retune();

    FX_EQ fresh;
    fresh.setLow(-3.0f);
    fresh.setMid(6.0f);
    fresh.setHigh(2.0f);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(eq.low[i], fresh.low[i]);
        EXPECT_EQ(eq.peak[i], fresh.peak[i]);
        EXPECT_EQ(eq.high[i], fresh.high[i]);
    }
    // Left alone, every band would have stayed tuned for 44.1 kHz.
    EXPECT_NE(stale.peak[0], fresh.peak[0]);
    EXPECT_NE(stale.low[0], fresh.low[0]);
    EXPECT_NE(stale.high[0], fresh.high[0]);

    FX_EQ peakOnly;
    peakOnly.setMid(6.0f);
    EXPECT_NEAR(gainDb(peakOnly, 800.0, 96000.0), 12.0, 0.05);
}

// At rates where a band's frequency reaches or passes the Nyquist frequency
// the bands are designed just below it instead: the EQ stays stable and its
// output finite, whatever the gains.
TEST_F(EQTest, BandsAboveTheNyquistFrequencyStayStable)
{
    for (int rate : {500, 1000, 1600, 1999, 2000})
        for (float gain : {-12.0f, 12.0f})
        {
            gSampleRate = rate;
            FX_EQ eq;
            eq.setLow(gain);
            eq.setMid(gain);
            eq.setHigh(gain);
            std::vector<float> x = measure::sine(0.17 * rate, rate, 20000, 0.25);
            x[0] = 1.0f;
            eq.process(x.data(), static_cast<int>(x.size()));
            float peak = 0.0f;
            for (float y : x)
                peak = std::isfinite(y) && std::isfinite(peak) ? std::max(peak, std::fabs(y)) : NAN;
            // The three bands at +12 give at most +72 dB (a factor of about
            // 4000); more than that only an unstable section gives.
            EXPECT_TRUE(std::isfinite(peak) && peak < 4000.0f)
                << rate << " Hz, " << gain << " dB: peak " << peak;
        }
}
