// The stereo-pair paths of the effects that run both channels in one loop
// (distortion with its band limit and tone EQ, EQ, phaser, the echo's three
// lines): each channel must
// come out bit for bit as its own single-channel call gives it, block after
// block, while the settings change between blocks, with block lengths that
// are not multiples of four, and when the two channels' filters have drifted
// apart (the pair then runs them one after the other).
#include "dsp/Filter.h"
#include "dsp/Globals.h"
#include "fx/FX_Delay.h"
#include "fx/FX_Distort.h"
#include "fx/FX_EQ.h"
#include "fx/FX_Phaser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<float> tone(int n, double step, double level, int seed)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = float(level * (std::sin(step * i + seed) + 0.3 * std::sin(7.1 * step * i)));
    return x;
}

struct DistortCase
{
    std::string name;
    float drive, tone, crush, fold;
};

class DistortPair : public ::testing::TestWithParam<DistortCase>
{
};
} // namespace

TEST_P(DistortPair, EachChannelAsItsOwnCall)
{
    const DistortCase& c = GetParam();
    FX_Distort pairA, pairB, aloneA, aloneB;
    for (int block = 0; block < 6; ++block)
    {
        const int n = block == 3 ? 1021 : 1024;
        // The tone moves every other block, retuning both tone EQs.
        const float toneNow = c.tone + 0.1f * (block / 2);
        std::vector<float> a = tone(n, 0.003 + 0.001 * block, 0.4, block);
        std::vector<float> b = tone(n, 0.005, 0.7, block + 9);
        std::vector<float> wantA = a, wantB = b;
        aloneA.process(wantA.data(), n, c.drive, toneNow, c.crush, c.fold);
        aloneB.process(wantB.data(), n, c.drive, toneNow, c.crush, c.fold);
        FX_Distort::processPair(pairA, pairB, a.data(), b.data(), n, c.drive, toneNow, c.crush,
                                c.fold);
        ASSERT_EQ(a, wantA) << "block " << block;
        ASSERT_EQ(b, wantB) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, DistortPair,
                         ::testing::Values(DistortCase{"Plain", 0.3f, 0.6f, 0.0f, 1.0f},
                                           DistortCase{"DarkHot", 0.9f, 0.1f, 0.0f, 1.0f},
                                           DistortCase{"Crushed", 0.5f, 0.5f, 0.7f, 1.0f},
                                           DistortCase{"Folded", 0.2f, 0.7f, 0.0f, 17.0f},
                                           DistortCase{"CrushedAndFolded", 0.6f, 0.4f, 0.3f,
                                                       33.0f}),
                         [](const auto& info) { return info.param.name; });

// The band limits of a pair that no longer design alike (one ran a block on
// its own) still give each channel its own result.
TEST(FilterPair, DriftedFiltersRunOneAfterTheOther)
{
    Filter pairA, pairB, aloneA, aloneB;
    for (Filter* f : {&pairA, &pairB, &aloneA, &aloneB})
    {
        f->setType(kLowPass2, 0.5f, 0.1f);
        f->fixedCutoffHz = 8000.0f;
    }
    std::vector<float> warm = tone(100, 0.01, 0.5, 1), warmAlone = warm;
    pairA.process(100, warm.data(), nullptr, nullptr, nullptr);
    aloneA.process(100, warmAlone.data(), nullptr, nullptr, nullptr);
    for (int block = 0; block < 4; ++block)
    {
        std::vector<float> a = tone(300, 0.02, 0.5, block), b = tone(300, 0.03, 0.5, block + 4);
        std::vector<float> wantA = a, wantB = b;
        aloneA.process(300, wantA.data(), nullptr, nullptr, nullptr);
        aloneB.process(300, wantB.data(), nullptr, nullptr, nullptr);
        Filter::processPair(pairA, pairB, 300, a.data(), b.data());
        ASSERT_EQ(a, wantA) << "block " << block;
        ASSERT_EQ(b, wantB) << "block " << block;
    }
}

TEST(EQPair, EachChannelAsItsOwnCall)
{
    FX_EQ pairA, pairB, aloneA, aloneB;
    for (int block = 0; block < 4; ++block)
    {
        // The two channels with different bands, as a pair need not share them.
        for (FX_EQ* e : {&pairA, &aloneA})
            e->setLow(3.0f * block - 4.0f), e->setMid(2.0f), e->setHigh(-1.5f * block);
        for (FX_EQ* e : {&pairB, &aloneB})
            e->setLow(6.0f), e->setMid(-3.0f * block), e->setHigh(4.0f);
        std::vector<float> a = tone(257, 0.02, 0.5, block), b = tone(257, 0.07, 0.8, block + 2);
        std::vector<float> wantA = a, wantB = b;
        aloneA.process(wantA.data(), 257);
        aloneB.process(wantB.data(), 257);
        FX_EQ::processPair(pairA, pairB, a.data(), b.data(), 257);
        ASSERT_EQ(a, wantA) << "block " << block;
        ASSERT_EQ(b, wantB) << "block " << block;
    }
}

TEST(PhaserPair, EachChannelAsItsOwnCallUnderItsOwnSweep)
{
    FX_Phaser pairA, pairB, aloneA, aloneB;
    for (FX_Phaser* p : {&pairA, &aloneA})
        p->minW = 0.05f, p->maxW = 0.4f, p->feedback = 0.6f;
    for (FX_Phaser* p : {&pairB, &aloneB})
        p->minW = 0.1f, p->maxW = 0.2f, p->feedback = -0.3f;
    for (int block = 0; block < 4; ++block)
    {
        const std::vector<float> sweepA = tone(255, 0.01, 0.5, block);
        const std::vector<float> sweepB = tone(255, 0.004, 0.7, block + 1);
        std::vector<float> a = tone(255, 0.05, 0.5, block), b = tone(255, 0.09, 0.5, block + 3);
        std::vector<float> wantA = a, wantB = b;
        aloneA.process(wantA.data(), 255, sweepA.data(), 0.7f);
        aloneB.process(wantB.data(), 255, block % 2 ? nullptr : sweepB.data(), 0.7f);
        FX_Phaser::processPair(pairA, pairB, a.data(), b.data(), 255, sweepA.data(),
                               block % 2 ? nullptr : sweepB.data(), 0.7f);
        ASSERT_EQ(a, wantA) << "block " << block;
        ASSERT_EQ(b, wantB) << "block " << block;
    }
}

// The echo: output 0 through its line, output 1 through the pre-delay and
// its own line, while the time glides and the feedback changes.
TEST(DelayStereo, EachLineAsItsOwnCall)
{
    FX_Delay line, pre, second, lineAlone, preAlone, secondAlone;
    for (FX_Delay* d : {&line, &pre, &second, &lineAlone, &preAlone, &secondAlone})
        d->setLength(5000);
    for (int block = 0; block < 12; ++block)
    {
        const float time = block < 6 ? 0.3f : 0.05f;
        const float feedback = block % 3 == 0 ? 0.9f : -0.5f;
        std::vector<float> a = tone(301, 0.05, 2.5, block), b = tone(301, 0.02, 1.5, block + 5);
        std::vector<float> wantA = a, wantWet(301), wet(301);
        lineAlone.process(wantA.data(), wantA.data(), 301, time, feedback, 0.4f);
        preAlone.process(b.data(), wantWet.data(), 301, time, 0.0f, 1.0f);
        secondAlone.process(wantWet.data(), wantWet.data(), 301, time, feedback, 1.0f);
        FX_Delay::processStereo(line, pre, second, a.data(), b.data(), wet.data(), 301, time,
                                feedback, 0.4f);
        ASSERT_EQ(a, wantA) << "block " << block;
        ASSERT_EQ(wet, wantWet) << "block " << block;
        ASSERT_EQ(line.ringOut, lineAlone.ringOut);
        ASSERT_EQ(second.ringOut, secondAlone.ringOut);
    }
}

namespace
{
struct EchoCase
{
    std::string name;
    int lineLength, preLength;
    std::vector<int> blocks;
    std::vector<float> times; // per block, as fractions of each ring
};

std::vector<int> singleSamples(int blocks)
{
    return std::vector<int>(blocks, 1);
}

class DelayStereoRings : public ::testing::TestWithParam<EchoCase>
{
};
} // namespace

// Short rings, so that the write and read positions wrap many times inside
// blocks, at delays that hold (the lines walk their rings), glide up and
// down, and reach the shortest delay.
TEST_P(DelayStereoRings, EachLineAsItsOwnCall)
{
    const EchoCase& c = GetParam();
    FX_Delay line, pre, second, lineAlone, preAlone, secondAlone;
    for (FX_Delay* d : {&line, &second, &lineAlone, &secondAlone})
        d->setLength(c.lineLength);
    for (FX_Delay* d : {&pre, &preAlone})
        d->setLength(c.preLength);
    for (size_t block = 0; block < c.blocks.size(); ++block)
    {
        const int n = c.blocks[block];
        const float time = c.times[block % c.times.size()];
        const float feedback = block % 2 ? 0.7f : -0.6f;
        std::vector<float> a = tone(n, 0.05, 2.5, int(block)),
                           b = tone(n, 0.02, 1.5, int(block) + 5);
        std::vector<float> wantA = a, wantWet(n), wet(n);
        lineAlone.process(wantA.data(), wantA.data(), n, time, feedback, 0.4f);
        preAlone.process(b.data(), wantWet.data(), n, time, 0.0f, 1.0f);
        secondAlone.process(wantWet.data(), wantWet.data(), n, time, feedback, 1.0f);
        FX_Delay::processStereo(line, pre, second, a.data(), b.data(), wet.data(), n, time,
                                feedback, 0.4f);
        ASSERT_EQ(a, wantA) << "block " << block;
        ASSERT_EQ(wet, wantWet) << "block " << block;
        ASSERT_EQ(line.writeIndex, lineAlone.writeIndex) << "block " << block;
        ASSERT_EQ(second.currentDelay, secondAlone.currentDelay) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rings, DelayStereoRings,
    ::testing::Values(
        EchoCase{"HeldDelays", 700, 350, {256, 256, 256, 256, 256, 256, 256, 256}, {0.5f}},
        EchoCase{"GlidingBothWays", 600, 300, {200, 333, 1, 2, 511, 256, 256, 97}, {0.9f, 0.1f}},
        EchoCase{"ShortestDelay", 300, 151, {256, 256, 256, 256, 3}, {0.0f}},
        EchoCase{"RingShorterThanABlock", 97, 61, {256, 256, 256, 256}, {0.6f, 0.6f, 0.2f}},
        EchoCase{"SingleSampleBlocks", 50, 25, singleSamples(120), {0.7f}}),
    [](const auto& info) { return info.param.name; });

// The pair runs each band a sample behind the one before it: blocks shorter
// than that and blocks of every length around it keep each channel as its
// own call gives it, states carried from block to block.
TEST(EQPair, BlocksOfEveryLength)
{
    FX_EQ pairA, pairB, aloneA, aloneB;
    for (FX_EQ* e : {&pairA, &aloneA})
        e->setLow(5.0f), e->setMid(-7.0f), e->setHigh(3.0f);
    for (FX_EQ* e : {&pairB, &aloneB})
        e->setLow(-2.0f), e->setMid(9.0f), e->setHigh(-6.0f);
    const int lengths[] = {1, 2, 3, 4, 5, 1, 1, 64, 2, 257, 3, 1, 100};
    for (int block = 0; block < static_cast<int>(std::size(lengths)); ++block)
    {
        const int n = lengths[block];
        std::vector<float> a = tone(n, 0.03, 0.5, block), b = tone(n, 0.11, 0.8, block + 7);
        std::vector<float> wantA = a, wantB = b;
        aloneA.process(wantA.data(), n);
        aloneB.process(wantB.data(), n);
        FX_EQ::processPair(pairA, pairB, a.data(), b.data(), n);
        ASSERT_EQ(a, wantA) << "block " << block;
        ASSERT_EQ(b, wantB) << "block " << block;
    }
}
