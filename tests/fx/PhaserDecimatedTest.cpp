// The phaser pair run in the decimators' loop (FX_Phaser::processPairDecimated)
// against the three steps it stands for: both decimations, the copy of the
// decimated frames into the outputs and the phaser pair, bit for bit, block
// after block (the decimators' and phasers' states carry across blocks),
// with and without sweeps, on the SSE2 and the AVX2 path.
#include "dsp/HalfbandDecimator.h"
#include "fx/FX_Phaser.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
std::vector<float> signal(int n, double step, double level, int seed)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = float(level * (std::sin(step * i + seed) + 0.4 * std::sin(5.3 * step * i + seed)));
    return x;
}

struct DecimatedCase
{
    std::string name;
    std::vector<int> blocks; // host samples per call
    bool sweepA, sweepB;     // a sweep buffer, or none (the phaser stays at minW)
    float feedback, mix;
};

class PhaserDecimated : public SimdPathTest<DecimatedCase>
{
};

TEST_P(PhaserDecimated, MatchesTheDecimationThenThePhaserPair)
{
    const DecimatedCase& c = std::get<0>(GetParam());
    HalfbandDecimator highFused, lowFused, highApart, lowApart;
    FX_Phaser forA, forB;
    forA.minW = 0.02f, forA.maxW = 0.45f, forA.feedback = c.feedback;
    forB.minW = 0.1f, forB.maxW = 0.25f, forB.feedback = -0.5f * c.feedback;
    FX_Phaser aloneA = forA, aloneB = forB;
    for (size_t k = 0; k < c.blocks.size(); ++k)
    {
        const int n = c.blocks[k];
        const int seed = static_cast<int>(k);
        std::vector<float> a = signal(4 * n, 0.013, 0.7, seed),
                           b = signal(4 * n, 0.031, 1.3, seed + 3);
        std::vector<float> wantA = a, wantB = b;
        // A sweep that overshoots 0..1, as a modulation buffer may.
        const std::vector<float> sweepA = signal(n, 0.002, 0.8, seed),
                                 sweepB = signal(n, 0.05, 1.5, seed);
        const float* modA = c.sweepA ? sweepA.data() : nullptr;
        const float* modB = c.sweepB ? sweepB.data() : nullptr;

        HalfbandDecimator::processTwice(highApart, lowApart, 4 * n, wantA.data(), wantB.data());
        wantA.resize(n);
        wantB.resize(n);
        FX_Phaser::processPair(aloneA, aloneB, wantA.data(), wantB.data(), n, modA, modB, c.mix);

        std::vector<float> outA(n, -7.0f), outB(n, -7.0f);
        FX_Phaser::processPairDecimated(forA, forB, highFused, lowFused, n, a.data(), b.data(),
                                        outA.data(), outB.data(), modA, modB, c.mix);
        ASSERT_EQ(outA, wantA) << "block " << k;
        ASSERT_EQ(outB, wantB) << "block " << k;
        ASSERT_EQ(forA.lastOutput, aloneA.lastOutput) << "block " << k;
        ASSERT_EQ(forB.lastOutput, aloneB.lastOutput) << "block " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, PhaserDecimated,
    ::testing::Combine(
        ::testing::Values(
            DecimatedCase{"HostBlocks", {256, 256, 256, 256}, true, true, 0.6f, 0.7f},
            DecimatedCase{"ShortAndOddBlocks", {1, 2, 3, 5, 63, 1, 255}, true, false, 0.9f, 1.0f},
            DecimatedCase{"LongestBlock", {257, 100, 257}, false, true, 0.3f, 0.5f},
            // Beyond what the decimators take in one pass: the same as the
            // calls one after the other, whatever they make of it.
            DecimatedCase{"BeyondThePass", {258, 300, 64}, true, true, 0.6f, 0.7f},
            DecimatedCase{"NoSweeps", {128, 77, 128}, false, false, 0.0f, 1.0f}),
        ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
    casePathNames(""));
} // namespace
