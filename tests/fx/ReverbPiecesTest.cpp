// The reverb keeps each sample's line outputs for a piece of samples before
// it mixes them: a long buffer in one call must come out as the same buffer
// in calls of any length, bit for bit.
#include "dsp/Globals.h"
#include "fx/FX_Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(ReverbPieces, OneLongCallEqualsManyShortOnes)
{
    const int32_t savedRate = gSampleRate;
    gSampleRate = 44100;
    constexpr int kTotal = 3 * kReverbPiece + 77;
    std::vector<float> a(kTotal), b(kTotal);
    for (int i = 0; i < kTotal; ++i)
    {
        a[i] = i < 400 ? float(std::sin(0.05 * i)) : 0.0f;
        b[i] = i < 300 ? float(std::cos(0.031 * i)) : 0.0f;
    }
    FX_Reverb whole, pieces;
    std::vector<float> wholeA = a, wholeB = b;
    whole.process(wholeA.data(), wholeB.data(), kTotal, 0.4f, 0.9f);
    const int sizes[] = {1, 255, 256, 300, 13};
    for (int at = 0, k = 0; at < kTotal; ++k)
    {
        const int n = std::min(sizes[k % 5], kTotal - at);
        pieces.process(a.data() + at, b.data() + at, n, 0.4f, 0.9f);
        at += n;
    }
    EXPECT_EQ(a, wholeA);
    EXPECT_EQ(b, wholeB);
    // The tail rings on past the input.
    EXPECT_GT(std::fabs(wholeA[kTotal - 1]), 0.0f);
    gSampleRate = savedRate;
}
