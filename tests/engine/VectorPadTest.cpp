// The vector pad's three weights for a pad at rest: once the weights have
// reached the pad's position, each holds exactly at its target, over every
// piece. (Moving paths are covered by the factory programs' renders.)
#include "engine/VectorPad.h"
#include "dsp/Globals.h"

#include <gtest/gtest.h>

#include <cmath>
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
