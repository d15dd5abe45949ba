// The chorus on each SIMD path (the AVX2 path works out a plan's read
// weights and quadratics eight samples at a time, the SSE2 path four): both
// give the same output bit for bit, block after block, with the delay
// modulated deep and fast, with feedback, in blocks that leave a plan's
// last vector part empty.
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "fx/FX_ChorusDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
std::vector<float> render(SimdPath path, int block, float depth, float feedback)
{
    setSimdPath(path);
    FX_ChorusDelay chorus(2205);
    constexpr int kTotal = 4000;
    std::vector<float> x(kTotal), modulation(kTotal);
    for (int i = 0; i < kTotal; ++i)
    {
        x[i] = float(0.5 * std::sin(0.021 * i) + 0.2 * std::sin(0.37 * i));
        modulation[i] = float(std::sin(0.003 * i));
    }
    for (int at = 0; at + block <= kTotal; at += block)
        chorus.process(x.data() + at, x.data() + at, block, 0.3f, depth, modulation.data() + at,
                       feedback, 0.6f);
    setSimdPath(bestSimdPath());
    return x;
}
} // namespace

TEST(ChorusPaths, SseAndAvx2GiveTheSameOutput)
{
    if (bestSimdPath() != SimdPath::Avx2) GTEST_SKIP() << "this CPU has no AVX2";
    for (int block : {1, 5, 37, 64, 100, 256})
        for (float depth : {0.05f, 0.3f, 0.6f})
        {
            SCOPED_TRACE(::testing::Message() << "block " << block << ", depth " << depth);
            ASSERT_EQ(render(SimdPath::Sse2, block, depth, 0.7f),
                      render(SimdPath::Avx2, block, depth, 0.7f));
        }
}
