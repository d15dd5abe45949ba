#include "dsp/Buffers.h"
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
bool allZero(const void* p, size_t bytes)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < bytes; ++i)
        if (b[i] != 0) return false;
    return true;
}

struct Tables : ::testing::Test
{
    void SetUp() override
    {
        buildExp2Table();
        buildSaturationCurve();
    }
};
} // namespace

TEST(AlignedBuffer, AlignedZeroedWithSpareBytes)
{
    for (int n : {0, 1, 7, 1000})
    {
        AlignedBuffer b;
        b.allocate(n);
        const auto data = reinterpret_cast<uintptr_t>(b.data);
        const auto raw = reinterpret_cast<uintptr_t>(b.raw);
        EXPECT_EQ(data % 16, 0u) << n;
        EXPECT_EQ(b.data, b.alias);
        EXPECT_GE(data - raw, 1u);
        EXPECT_LE(data - raw, 16u);
        EXPECT_TRUE(allZero(b.raw, 4 * n + 32)) << n;
    }
}

TEST(BlockBuffer, GrowsOnlyWhenLonger)
{
    BlockBuffer b;
    b.grow(512);
    b.out[100] = 3.0f;
    float* before = b.out;
    b.grow(256);
    EXPECT_EQ(b.out, before);
    EXPECT_EQ(b.capacity, 512);
    EXPECT_EQ(b.out[100], 3.0f);
    b.grow(513);
    EXPECT_EQ(b.capacity, 513);
    EXPECT_TRUE(allZero(b.out, 513 * sizeof(float)));
}

TEST_F(Tables, Exp2TableEntries)
{
    EXPECT_EQ(exp2Table[0], 0.5f);
    EXPECT_EQ(exp2Table[2048], 1.0f);
    EXPECT_EQ(exp2Table[4096], 2.0f);
    for (int i : {1, 777, 3000, 4095})
        EXPECT_EQ(exp2Table[i], static_cast<float>(std::pow(2.0, (i - 2048) / 2048.0)));
}

TEST_F(Tables, FastExp2)
{
    EXPECT_EQ(fastExp2(0.0f), 1.0f);
    EXPECT_EQ(fastExp2(1.0f), 2.0f);
    EXPECT_EQ(fastExp2(-1.0f), 0.5f);
    EXPECT_EQ(fastExp2(-0.5f), exp2Table[1024]);
    EXPECT_EQ(fastExp2(2.9999f), 4.0f * exp2Table[4095]);
    EXPECT_EQ(fastExp2(0.0004f), 1.0f);
    EXPECT_EQ(fastExp2(-0.0004f), 1.0f);
    // Runaway modulation sums stay finite.
    EXPECT_TRUE(std::isfinite(fastExp2(1e30f)));
    EXPECT_TRUE(std::isfinite(fastExp2(-1e30f)));
    EXPECT_EQ(fastExp2(NAN), 1.0f);
}

TEST_F(Tables, SaturationCurveValues)
{
    const float expected[][2] = {{0, -4.8802428f},  {16, -4.5175037f}, {32, -3.8893621f},
                                 {48, -2.5868127f}, {64, 0.0f},        {80, 1.6129422f},
                                 {96, 1.9460289f},  {112, 1.9928732f}, {127, 1.9989276f}};
    for (auto [i, v] : expected)
        EXPECT_NEAR(saturationCurve[static_cast<int>(i)], v, 2e-7f) << i;
}

TEST_F(Tables, SaturateInterpolatesAndExtends)
{
    const float* T = saturationCurve;
    EXPECT_EQ(saturate(0.0f), T[64]);
    EXPECT_FLOAT_EQ(saturate(-4.0f), T[0]);
    EXPECT_FLOAT_EQ(saturate(0.03125f), 0.5f * (T[64] + T[65]));
    EXPECT_FLOAT_EQ(saturate(-5.0f), T[0] - 16 * (T[1] - T[0]));
    EXPECT_FLOAT_EQ(saturate(3.9375f), T[127]);
    EXPECT_FLOAT_EQ(saturate(4.0f), T[127] + (T[127] - T[126]));
    EXPECT_TRUE(std::isfinite(saturate(1e30f)));
    // A NaN from a runaway filter stays NaN and reads inside the table.
    EXPECT_TRUE(std::isnan(saturate(NAN)));
}

TEST(ParamToSamples, QuadraticUpToTenSeconds)
{
    gSampleRate = 48000;
    EXPECT_FLOAT_EQ(paramToSamples(1.0f), 480000.0f);
    EXPECT_FLOAT_EQ(paramToSamples(0.5f), 120000.0f);
    gSampleRate = 44100;
}

TEST(Simd, LaneWiseMeaning)
{
    alignas(16) float a[4] = {1, -2, 3, -4};
    const Float4 x = load(a);
    const Float4 y = make4(2, 2, -5, -5);
    EXPECT_EQ(lane(x + y, 2), -2.0f);
    EXPECT_EQ(lane(x * y, 1), -4.0f);
    EXPECT_EQ(lane(min4(x, y), 0), 1.0f);
    EXPECT_EQ(lane(max4(x, y), 3), -4.0f);
    EXPECT_EQ(lane(abs4(x), 3), 4.0f);
    EXPECT_EQ(lane(select(lessThan(x, y), x, y), 0), 1.0f);
    EXPECT_EQ(lane(select(lessThan(x, y), x, y), 2), -5.0f);
    EXPECT_EQ(sum4(x), -2.0f);
    alignas(16) float out[4];
    store(out, sqrt4(splat(9.0f)));
    EXPECT_EQ(out[3], 3.0f);
}

TEST(Simd, TruncationPairsAndTranspose)
{
    const Float4 x = make4(2.75f, -2.75f, 0.5f, 7.0f);
    EXPECT_EQ(lane(truncate4(x), 0), 2.0f);
    EXPECT_EQ(lane(truncate4(x), 1), -2.0f);
    alignas(16) int32_t k[4];
    storeTruncated(k, x);
    EXPECT_EQ(k[0], 2);
    EXPECT_EQ(k[1], -2);
    EXPECT_EQ(k[2], 0);
    EXPECT_EQ(k[3], 7);

    const float table[] = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    const int32_t at[4] = {3, 0, 8, 3};
    Float4 first, second;
    loadPairs(table, at, first, second);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(lane(first, i), table[at[i]]) << i;
        EXPECT_EQ(lane(second, i), table[at[i] + 1]) << i;
    }

    Float4 rows[4] = {make4(0, 1, 2, 3), make4(4, 5, 6, 7), make4(8, 9, 10, 11),
                      make4(12, 13, 14, 15)};
    transpose4(rows);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(lane(rows[r], c), static_cast<float>(4 * c + r));
}
