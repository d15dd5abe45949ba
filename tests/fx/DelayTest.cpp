#include "dsp/Globals.h"
#include "fx/FX_Delay.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kPiece = 256;

// Runs x through the line in pieces, as the engine does.
std::vector<float> run(FX_Delay& line, std::vector<float> x, float time, float feedback, float mix)
{
    for (size_t done = 0; done < x.size(); done += kPiece)
    {
        const int n = static_cast<int>(std::min<size_t>(kPiece, x.size() - done));
        line.process(x.data() + done, x.data() + done, n, time, feedback, mix);
    }
    return x;
}

// A line whose read position has already glided to the delay for time.
void settle(FX_Delay& line, float time)
{
    run(line, std::vector<float>(static_cast<size_t>(time * line.length) + kPiece, 0.0f), time,
        0.0f, 1.0f);
}

// A sine burst at the start of count samples, small enough to keep the
// feedback saturation out of play.
std::vector<float> burst(int count, int burstLength, double hz, double amplitude = 0.05)
{
    std::vector<float> x(count, 0.0f);
    const std::vector<float> s = measure::sine(hz, kRate, burstLength, amplitude);
    std::copy(s.begin(), s.end(), x.begin());
    return x;
}
} // namespace

TEST(DelayTest, EchoArrivesAfterTheTimeFraction)
{
    const struct
    {
        int length;
        float time;
        int expected;
    } cases[] = {
        {3 * kRate, 0.25f, 33075},     {3 * kRate, 0.1f, 13230},
        {3 * kRate, 0.0f, 13},         // clamped to 0.0001 of the line
        {3 * kRate, 1.0f, 132167},     // clamped to 0.999 of the line
        {kRate * 3 / 2, 0.25f, 16537}, // the pre-delay line: half the time
    };
    for (const auto& c : cases)
    {
        FX_Delay line;
        line.setLength(c.length);
        settle(line, c.time);
        const std::vector<float> y =
            run(line, measure::impulse(c.expected + 100), c.time, 0.0f, 1.0f);
        EXPECT_EQ(measure::peakIndex(y, 0, c.expected + 100), c.expected) << c.time;
        EXPECT_EQ(line.ringOut, c.expected) << "no feedback: one repeat";
    }
}

TEST(DelayTest, SyncedTimesLandOnTheBeat)
{
    // A synced time is the number of beats at gTempo as a fraction of the
    // three-second line; the echo then falls on the beat.
    const struct
    {
        int rate;
        float tempo, beats;
    } cases[] = {
        {44100, 120.0f, 1.0f}, {44100, 100.0f, 0.5f}, {48000, 140.0f, 1.5f}, {96000, 90.0f, 2.0f}};
    for (const auto& c : cases)
    {
        gTempo = c.tempo;
        FX_Delay line;
        line.setLength(3 * c.rate);
        const float time = c.beats * (60.0f / gTempo) / 3.0f;
        settle(line, time);
        const int beat = static_cast<int>(std::lround(c.beats * 60.0 / c.tempo * c.rate));
        const std::vector<float> y = run(line, measure::impulse(beat + 100), time, 0.0f, 1.0f);
        EXPECT_NEAR(measure::peakIndex(y, 0, beat + 100), beat, 1) << c.tempo << " bpm";
    }
    gTempo = 120.0f;
}

TEST(DelayTest, RepeatsDecayByTheFeedback)
{
    // A low burst passes the feedback low-passes almost untouched, so each
    // repeat is the feedback times the one before.
    const float time = 0.05f; // 6615 samples on a three-second line
    const int delay = 6615;
    for (float feedback : {0.3f, 0.6f, 0.9f, -0.5f})
    {
        FX_Delay line;
        line.setLength(3 * kRate);
        settle(line, time);
        const std::vector<float> y = run(line, burst(4 * delay, 2048, 200.0), time, feedback, 1.0f);
        const double first = measure::amplitudeAt(y, 200.0, kRate, delay, 2048);
        const double second = measure::amplitudeAt(y, 200.0, kRate, 2 * delay, 2048);
        const double third = measure::amplitudeAt(y, 200.0, kRate, 3 * delay, 2048);
        EXPECT_NEAR(first, 0.05, 0.001) << feedback;
        EXPECT_NEAR(second / first, std::fabs(feedback), 0.03) << feedback;
        EXPECT_NEAR(third / second, std::fabs(feedback), 0.03) << feedback;
    }
}

TEST(DelayTest, RingOutCountsTheRepeatsDownTo90Decibels)
{
    FX_Delay line;
    line.setLength(100000);
    run(line, std::vector<float>(kPiece, 0.0f), 0.01f, 0.95f, 0.5f); // target 1000
    EXPECT_EQ(line.ringOut, 1000 + static_cast<int>(1000 * 202.70106));
    run(line, std::vector<float>(kPiece, 0.0f), 0.01f, 0.0f, 0.5f);
    EXPECT_EQ(line.ringOut, 1000);
    // Magnitudes of 1 or more never die away.
    run(line, std::vector<float>(kPiece, 0.0f), 0.01f, 1.0f, 0.5f);
    EXPECT_GT(line.ringOut, 1 << 30);
}

// A new ring resets the estimate to its length; the next block with the
// same settings must work it out again rather than keep the ring's length.
TEST(DelayTest, RingOutIsWorkedOutAgainAfterANewRing)
{
    FX_Delay line;
    line.setLength(100000);
    run(line, std::vector<float>(kPiece, 0.0f), 0.01f, 0.95f, 0.5f); // target 1000
    const int estimate = line.ringOut;
    line.setLength(100000);
    EXPECT_EQ(line.ringOut, 100000);
    run(line, std::vector<float>(kPiece, 0.0f), 0.01f, 0.95f, 0.5f);
    EXPECT_EQ(line.ringOut, estimate);
}

TEST(DelayTest, SecondOutputRingsOutThroughBothLines)
{
    // The second output's echoes pass a feedback-free pre-delay of half the
    // length and then an echo line: they outlast the first output's echoes.
    const int rate = 8000;
    FX_Delay left, right, pre;
    left.setLength(3 * rate);
    right.setLength(3 * rate);
    pre.setLength(3 * rate / 2);
    const float time = 0.2f, feedback = 0.5f;
    const int total = 12 * rate;
    std::vector<float> in = burst(total, 400, 200.0);
    std::vector<float> outLeft(total), scratch(total);
    left.process(in.data(), outLeft.data(), total, time, feedback, 1.0f);
    pre.process(in.data(), scratch.data(), total, time, 0.0f, 1.0f);
    right.process(scratch.data(), scratch.data(), total, time, feedback, 1.0f);

    const auto lastAudible = [](const std::vector<float>& y)
    {
        int last = 0;
        for (size_t i = 0; i < y.size(); ++i)
            if (std::fabs(y[i]) > 0.05f / 32768.0f) last = static_cast<int>(i);
        return last;
    };
    // The second output's tail ends a pre-delay later than the first's, so a
    // gate on the first line's ring-out would cut it; the series ring-out
    // counts the pre-delay too.
    EXPECT_EQ(pre.ringOut, 2400);
    EXPECT_NEAR(lastAudible(scratch) - lastAudible(outLeft), pre.ringOut, 50);
    EXPECT_EQ(FX_Delay::seriesRingOut(pre, right), pre.ringOut + right.ringOut);
    EXPECT_LE(lastAudible(scratch) - 400, FX_Delay::seriesRingOut(pre, right));
}

TEST(DelayTest, RepeatsStayBoundedUnderConstantInput)
{
    FX_Delay line;
    line.setLength(2000);
    const std::vector<float> y = run(line, std::vector<float>(200000, 1.0f), 0.1f, 0.95f, 1.0f);
    for (float v : y)
        ASSERT_LE(v, 1.0f + 0.95f * 2.0f);
    EXPECT_GT(y.back(), 1.5f);
}

TEST(DelayTest, InPlaceMatchesSeparateBuffers)
{
    FX_Delay a, b;
    a.setLength(5000);
    b.setLength(5000);
    const std::vector<float> in = measure::sine(330.0, kRate, 20000, 0.7);
    std::vector<float> inPlace = in, separate(in.size());
    a.process(inPlace.data(), inPlace.data(), 20000, 0.3f, 0.7f, 0.4f);
    b.process(in.data(), separate.data(), 20000, 0.3f, 0.7f, 0.4f);
    EXPECT_EQ(inPlace, separate);
}

TEST(DelayTest, SetLengthAndClear)
{
    FX_Delay line;
    line.setLength(1000);
    run(line, measure::sine(300.0, kRate, 700, 0.5), 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(line.writeIndex, 700);
    line.setLength(500);
    EXPECT_EQ(line.writeIndex, 499);
    EXPECT_EQ(line.ringOut, 500);
    EXPECT_EQ(line.currentDelay, -1);

    run(line, measure::sine(300.0, kRate, 2000, 0.5), 0.5f, 0.5f, 0.5f);
    line.clear();
    const std::vector<float> y = run(line, std::vector<float>(2000, 0.0f), 0.5f, 0.0f, 1.0f);
    EXPECT_LT(measure::rms(y, 0, 2000), 1e-5);
}
