// The vector pad's three weights for a pad at rest: once the weights have
// reached the pad's position, each holds exactly at its target, over every
// piece; and weights a resting pad leaves in place from earlier pieces are
// those a fresh fill writes. (Moving paths are covered by the factory
// programs' renders.)
#include "engine/VectorPad.h"
#include "dsp/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr int kStep = 300; // samples per step at play rate 0

struct PadRig
{
    float pathX[kVectorPathPoints] = {}, pathY[kVectorPathPoints] = {};
    float padX = -1.0f, padY = -1.0f;
    int32_t pathLength = 1;
    float playRate = 0.0f;
    VectorPad pad;

    PadRig()
    {
        pad.pathXPtr = pathX;
        pad.pathYPtr = pathY;
        pad.padXPtr = &padX;
        pad.padYPtr = &padY;
        pad.pathLengthPtr = &pathLength;
        pad.playRatePtr = &playRate;
        pad.restart();
    }

    // Renders total samples in pieces of the given sizes, in turn.
    std::vector<float> weights[3];
    void render(int total, const std::vector<int>& pieces)
    {
        for (int done = 0, p = 0; done < total; ++p)
        {
            const int n = std::min(pieces[p % pieces.size()], total - done);
            pad.render(n);
            for (int k = 0; k < 3; ++k)
                weights[k].insert(weights[k].end(), pad.weights[k].out, pad.weights[k].out + n);
            done += n;
        }
    }
};

float weightAt(float x, float y, int corner)
{
    return vectorPadWeight(
        std::hypot(x - kVectorPadCorners[corner].x, y - kVectorPadCorners[corner].y));
}
} // namespace

TEST(VectorPad, APadAtRestHoldsEachWeightExactly)
{
    const int32_t savedRate = gSampleRate;
    gSampleRate = 44100;
    PadRig rig;
    rig.padX = 0.3f;
    rig.padY = 0.7f;
    rig.render(20 * kStep, {128, 37});
    for (int k = 0; k < 3; ++k)
    {
        const float target = rig.pad.target[k];
        EXPECT_FLOAT_EQ(target, weightAt(0.3f, 0.7f, k));
        // Within a few steps the weights have snapped to their targets.
        for (int j = 15 * kStep; j < 20 * kStep; ++j)
            ASSERT_EQ(rig.weights[k][j], target) << "weight " << k << " sample " << j;
    }
    gSampleRate = savedRate;
}

namespace
{
// A pad driven through pieces and pad moves, beside a twin told before each
// piece that its weights are new storage, so that it fills every sample.
struct RestingCase
{
    const char* name;
    std::vector<int> pieces;       // piece sizes, in turn
    int moveAt;                    // piece at which the pad moves (-1: never)
    int returnAt;                  // piece at which it moves back (-1: never)
    std::vector<VectorPoint> path; // recorded points played first
};

class VectorPadResting : public ::testing::TestWithParam<RestingCase>
{
};
} // namespace

TEST_P(VectorPadResting, WeightsLeftInPlaceEqualAFreshFill)
{
    const RestingCase c = GetParam();
    const int32_t savedRate = gSampleRate;
    gSampleRate = 44100;
    PadRig kept, filled;
    for (PadRig* rig : {&kept, &filled})
    {
        rig->padX = 0.3f;
        rig->padY = 0.7f;
        for (size_t i = 0; i < c.path.size(); ++i)
        {
            rig->pathX[i] = c.path[i].x;
            rig->pathY[i] = c.path[i].y;
        }
        rig->pathLength = static_cast<int32_t>(c.path.size()) + 1;
    }
    for (int p = 0; p < 240; ++p)
    {
        if (p == c.moveAt || p == c.returnAt)
            for (PadRig* rig : {&kept, &filled})
                rig->padX = p == c.moveAt ? 0.8f : 0.3f;
        const int n = c.pieces[p % c.pieces.size()];
        // Poison the twin's old samples: only its fill may show.
        for (BlockBuffer& w : filled.pad.weights)
            if (w.out != nullptr) std::fill(w.out, w.out + w.capacity, -7.0f);
        filled.pad.weightsReplaced();
        kept.pad.render(n);
        filled.pad.render(n);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < n; ++j)
                ASSERT_EQ(std::bit_cast<uint32_t>(kept.pad.weights[k].out[j]),
                          std::bit_cast<uint32_t>(filled.pad.weights[k].out[j]))
                    << c.name << " piece " << p << " weight " << k << " sample " << j;
    }
    gSampleRate = savedRate;
}

// Steps are 300 samples (play rate 0): pieces that end on, straddle and
// contain step boundaries; a piece longer than all before it (new storage);
// a pad that moves while resting, and one that comes back to where it
// rested; a path whose points ramp the weights.
INSTANTIATE_TEST_SUITE_P(
    Pieces, VectorPadResting,
    ::testing::Values(RestingCase{"EqualPieces", {256}, -1, -1, {}},
                      RestingCase{"PiecesOfAStep", {300}, -1, -1, {}},
                      RestingCase{"MixedPieces", {128, 37, 300, 1, 299}, -1, -1, {}},
                      RestingCase{"GrowingPieces", {16, 64, 256, 512}, -1, -1, {}},
                      RestingCase{"PadMovesWhileResting", {100, 256}, 40, -1, {}},
                      RestingCase{"PadMovesAndComesBack", {256}, 40, 80, {}},
                      RestingCase{"PadMovesAndComesBackAtOnce", {256}, 40, 42, {}},
                      RestingCase{"PathThenRest",
                                  {256, 77},
                                  120,
                                  -1,
                                  {{0.1f, 0.1f}, {0.9f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}}),
    [](const auto& info) { return std::string(info.param.name); });
