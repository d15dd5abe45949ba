// The parameter smoother in its one-pole and linear modes: the ramps it
// writes, where it settles, and that every call writes exactly its count.
#include "dsp/Interpolator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{

std::vector<float> render(Interpolator& smoother, int count)
{
    smoother.render(count);
    return std::vector<float>(smoother.output.out, smoother.output.out + count);
}

} // namespace

TEST(Interpolator, SettledValueIsCopied)
{
    for (uint8_t linear : {0, 1})
    {
        Interpolator s;
        s.linear = linear;
        s.current = s.target = 0.7f;
        EXPECT_EQ(render(s, 32), std::vector<float>(32, 0.7f));
    }
}

TEST(Interpolator, OnePoleApproachesAndSnaps)
{
    Interpolator s;
    s.target = 1.0f;
    const std::vector<float> out = render(s, 10000);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 0.001f);
    EXPECT_FLOAT_EQ(out[2], 0.001999f);
    // 1 - 0.999^k falls below 0.0001 of the target after ln(1e-4) / ln(0.999) samples.
    int settle = 0;
    while (out[settle] != 1.0f)
        ++settle;
    EXPECT_NEAR(settle, 9206, 10); // a little later: float rounding near the target
    EXPECT_GT(1.0f - out[settle - 1], 0.0f);
    EXPECT_LT(1.0f - out[settle - 1], 0.00011f);
    EXPECT_EQ(s.current, s.target);
    for (int i = settle; i < 10000; ++i)
        ASSERT_EQ(out[i], 1.0f);
}

TEST(Interpolator, LinearRampWritesItsLastStepThenTheTarget)
{
    Interpolator s;
    s.linear = 1;
    s.coefficient = 0.00008f;
    s.current = 0.5f;
    s.target = 0.50025f;
    const std::vector<float> out = render(s, 8);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.50008f);
    EXPECT_FLOAT_EQ(out[2], 0.50016f);
    for (int i = 3; i < 8; ++i)
        EXPECT_EQ(out[i], 0.50025f) << i;
    EXPECT_EQ(s.current, 0.50025f);
}

TEST(Interpolator, LinearRampDownSettlesWithinOneStepPastTheTarget)
{
    Interpolator s;
    s.linear = 1;
    s.coefficient = 0.00004f;
    s.current = 0.3f;
    s.target = 0.2f;
    const std::vector<float> out = render(s, 4000);
    EXPECT_EQ(s.current, s.target);
    EXPECT_EQ(out.back(), 0.2f);
    for (int i = 1; i < 4000; ++i)
        ASSERT_LE(out[i], out[i - 1]) << i;
    EXPECT_GE(*std::min_element(out.begin(), out.end()), 0.2f - 0.00004f);
}

TEST(Interpolator, CoarseLinearStepCanCircleTheTarget)
{
    Interpolator s;
    s.linear = 1;
    s.coefficient = 0.0003f;
    s.current = 0.0f;
    s.target = 0.00015f;
    render(s, 100);
    EXPECT_NE(s.current, s.target);
}

TEST(Interpolator, SplittingTheRenderChangesNothing)
{
    for (uint8_t linear : {0, 1})
    {
        const auto run = [linear](std::initializer_list<int> sizes)
        {
            Interpolator s;
            s.linear = linear;
            s.coefficient = linear ? 0.0001f : 0.002f;
            s.target = 0.4f;
            std::vector<float> out;
            for (int round = 0; round < 6; ++round)
                for (int size : sizes)
                {
                    const std::vector<float> block = render(s, size);
                    out.insert(out.end(), block.begin(), block.end());
                }
            return out;
        };
        const std::vector<float> whole = run({3000});
        ASSERT_EQ(whole.size(), 18000u);
        const std::vector<float> split = run({1, 999, 500, 1500});
        EXPECT_EQ(split, whole) << "linear " << int(linear);
    }
}

TEST(Interpolator, ZeroCountSnapsToTheTargetAndWritesNothing)
{
    for (uint8_t linear : {0, 1})
    {
        Interpolator s;
        s.linear = linear;
        s.render(4);
        s.output.out[0] = 9.0f;
        s.target = 0.5f;
        s.render(0);
        EXPECT_EQ(s.current, 0.5f);
        EXPECT_EQ(s.output.out[0], 9.0f);
    }
}
