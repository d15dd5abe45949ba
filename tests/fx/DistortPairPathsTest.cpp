// The distortion's stereo pair on each SIMD path (the AVX2 path runs the band
// limit and tone EQ as stages side by side, each a few samples behind the
// last) against each channel's own single-channel call, bit for bit: blocks
// shorter than the stages' depth, blocks that end between band-limit
// designs, a rate change whose new design lands inside a block, a tone that
// moves, silence and a hot signal; and the two paths' outputs (their
// shapers differ in width) against each other. The work buffers (band limit and tone
// EQ, before the shaper) are compared too: the shaper's clip would hide a
// difference in most samples.
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "fx/FX_Distort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
struct PathCase
{
    std::string name;
    std::vector<int> blocks; // lengths, in four-times-rate samples
    double level;            // of the test signal
    float tone, toneStep;    // tone of the first block, change per block
    int rateChangeBlock;     // the rate moves to 48 kHz before this block (-1: never)
    // The band limit's resonances move before this block (-1: never), so
    // that its next design, inside the block, changes its coefficients
    // clearly (a new rate moves its fixed cutoff with it, changing them by
    // a rounding at most).
    int resonanceChangeBlock;
};

std::vector<float> signal(int n, double level, int seed)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = float(level * (std::sin(0.013 * i + seed) + 0.4 * std::sin(0.29 * i + 2 * seed)));
    return x;
}

class DistortPairPaths : public ::testing::TestWithParam<PathCase>
{
protected:
    void TearDown() override
    {
        setSimdPath(bestSimdPath());
        gSampleRate = 44100;
    }
};
} // namespace

TEST_P(DistortPairPaths, EachChannelAsItsOwnCall)
{
    const PathCase& c = GetParam();
    // Each path's outputs, which must agree too: the paths' shapers differ.
    std::vector<std::vector<float>> outputs[2];
    for (SimdPath path : {SimdPath::Sse2, SimdPath::Avx2})
    {
        if (!setSimdPath(path)) continue; // this CPU has no AVX2
        SCOPED_TRACE(path == SimdPath::Sse2 ? "SSE2" : "AVX2");
        gSampleRate = 44100;
        FX_Distort pairA, pairB, aloneA, aloneB;
        float tone = c.tone;
        for (size_t block = 0; block < c.blocks.size(); ++block)
        {
            if (static_cast<int>(block) == c.rateChangeBlock)
            {
                gSampleRate = 48000;
                for (FX_Distort* d : {&pairA, &pairB, &aloneA, &aloneB})
                    d->retune();
            }
            if (static_cast<int>(block) == c.resonanceChangeBlock)
                for (FX_Distort* d : {&pairA, &pairB, &aloneA, &aloneB})
                {
                    d->bandLimit.resonance = 0.6f;
                    d->bandLimit.resonance2 = 0.4f;
                }
            const int n = c.blocks[block];
            std::vector<float> a = signal(n, c.level, static_cast<int>(block));
            std::vector<float> b = signal(n, 0.7 * c.level, static_cast<int>(block) + 5);
            std::vector<float> wantA = a, wantB = b;
            aloneA.process(wantA.data(), n, 0.0f, tone, 0.0f, 1.0f);
            aloneB.process(wantB.data(), n, 0.0f, tone, 0.0f, 1.0f);
            FX_Distort::processPair(pairA, pairB, a.data(), b.data(), n, 0.0f, tone, 0.0f, 1.0f);
            ASSERT_EQ(a, wantA) << "block " << block;
            ASSERT_EQ(b, wantB) << "block " << block;
            auto work = [n](const FX_Distort& d)
            {
                std::vector<float> held(n);
                std::copy(d.work.data, d.work.data + n, held.begin());
                return held;
            };
            ASSERT_EQ(work(pairA), work(aloneA)) << "block " << block;
            ASSERT_EQ(work(pairB), work(aloneB)) << "block " << block;
            outputs[path == SimdPath::Avx2].push_back(a);
            outputs[path == SimdPath::Avx2].push_back(b);
            tone += c.toneStep;
        }
    }
    if (!outputs[1].empty())
    {
        EXPECT_EQ(outputs[0], outputs[1]) << "SSE2 and AVX2 differ";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DistortPairPaths,
    ::testing::Values(
        PathCase{"FullBlocks", {1024, 1024, 1024, 1024}, 0.05, 0.6f, 0.0f, -1, -1},
        PathCase{"ShorterThanTheStages", {1, 2, 3, 4, 5, 1, 3}, 0.5, 0.6f, 0.0f, -1, -1},
        PathCase{"EndingBetweenDesigns", {63, 64, 65, 127, 1021, 7, 130}, 0.5, 0.3f, 0.0f, -1, -1},
        PathCase{"RateChangeDesignsInsideABlock", {100, 1000, 1000, 1000}, 0.5, 0.6f, 0.0f, 1, -1},
        PathCase{"NewCoefficientsInsideABlock", {100, 1000, 1000}, 0.5, 0.6f, 0.0f, -1, 1},
        PathCase{"ToneMovesEveryBlock", {512, 512, 512, 512, 512}, 0.5, 0.0f, 0.25f, -1, -1},
        PathCase{"Silence", {1024, 1024, 1024}, 0.0, 0.5f, 0.0f, -1, -1},
        PathCase{"HotSignal", {1024, 333, 1024}, 30.0, 0.9f, 0.0f, -1, -1}),
    [](const auto& info) { return info.param.name; });
