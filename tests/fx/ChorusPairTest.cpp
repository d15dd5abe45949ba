// The chorus pair (FX_ChorusDelay::processPair, the two heads' walks side by
// side) against each channel's own process() call, bit for bit, block after
// block: outputs and head states, rings of different lengths, each channel
// under its own sweep or none, blocks that cut the plans anywhere, and a
// busy channel (the pair then runs the two calls), on the SSE2 and the AVX2
// path.
#include "fx/FX_ChorusDelay.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
struct PairCase
{
    std::string name;
    int cellsA, cellsB;
    std::vector<int> blocks;
    bool sweepA, sweepB;
    float depth, feedback;
    bool busyB = false;
};

class ChorusPair : public SimdPathTest<PairCase>
{
};

std::vector<float> signal(int n, double step, double level, int seed)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = float(level * std::sin(step * i + seed) + 0.3 * std::sin(2.9 * step * i));
    return x;
}

TEST_P(ChorusPair, EachChannelAsItsOwnCall)
{
    const PairCase& c = std::get<0>(GetParam());
    FX_ChorusDelay pairA(c.cellsA), pairB(c.cellsB), aloneA(c.cellsA), aloneB(c.cellsB);
    pairB.busy = aloneB.busy = c.busyB ? 1 : 0;
    for (size_t k = 0; k < c.blocks.size(); ++k)
    {
        const int n = c.blocks[k];
        const int seed = static_cast<int>(k);
        std::vector<float> a = signal(n, 0.02, 0.7, seed), b = signal(n, 0.05, 0.4, seed + 2);
        const std::vector<float> sweepA = signal(n, 0.003, 1.0, seed + 4);
        const std::vector<float> sweepB = signal(n, 0.001, 0.8, seed + 6);
        const float* modA = c.sweepA ? sweepA.data() : nullptr;
        const float* modB = c.sweepB ? sweepB.data() : nullptr;
        std::vector<float> wantA = a, wantB = b;
        aloneA.process(wantA.data(), wantA.data(), n, 0.3f, c.depth, modA, c.feedback, 0.6f);
        aloneB.process(wantB.data(), wantB.data(), n, 0.3f, c.depth, modB, c.feedback, 0.6f);
        FX_ChorusDelay::processPair(pairA, pairB, a.data(), b.data(), n, 0.3f, c.depth, modA, modB,
                                    c.feedback, 0.6f);
        ASSERT_EQ(a, wantA) << "block " << k;
        ASSERT_EQ(b, wantB) << "block " << k;
        for (const auto& [pair, alone] : {std::pair{&pairA, &aloneA}, std::pair{&pairB, &aloneB}})
        {
            ASSERT_EQ(pair->headPos, alone->headPos) << "block " << k;
            ASSERT_EQ(pair->prevHeadIndex, alone->prevHeadIndex) << "block " << k;
            ASSERT_EQ(pair->prevInput, alone->prevInput) << "block " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ChorusPair,
    ::testing::Combine(
        ::testing::Values(
            PairCase{"HostBlocks", 22050, 22050, {256, 256, 256}, true, true, 0.17f, 0.3f},
            PairCase{"RingsOfDifferentLengths", 2205, 997, {100, 256, 37}, true, true, 0.4f, 0.7f},
            PairCase{"OneSweepOnly", 2205, 2205, {1, 63, 64, 65, 129}, false, true, 0.3f, 0.5f},
            // The heads pass several cells a sample and lap their rings.
            PairCase{"SmallRingsFastHeads", 60, 75, {100, 256, 7}, true, true, 0.05f, 0.9f},
            PairCase{"SecondBusy", 2205, 2205, {128, 128}, true, true, 0.3f, 0.5f, true}),
        ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
    casePathNames(""));
} // namespace
