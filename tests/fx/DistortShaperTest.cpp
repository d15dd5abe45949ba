// The distortion's shaper without crush or fold (eight lanes on AVX2, four
// on SSE2, the rest one by one) against the scalar clip and cubic on the
// band-limited and toned signal it shapes (the work buffer), bit for bit:
// blocks whose lengths leave every kind of remainder, soft and hot signals
// (the clip), drives and tones that move the gains, on both SIMD paths.
#include "fx/FX_Distort.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
struct ShaperCase
{
    std::string name;
    int count;
    double level;
    float drive, tone;
};

class DistortShaper : public SimdPathTest<ShaperCase>
{
};

TEST_P(DistortShaper, MatchesTheScalarClipAndCubic)
{
    const ShaperCase& c = std::get<0>(GetParam());
    FX_Distort d;
    std::vector<float> x(c.count);
    for (int i = 0; i < c.count; ++i)
        x[i] = float(c.level * std::sin(0.05 * i) + 0.2 * c.level * std::sin(0.31 * i));
    // Twice, so that the second block starts from a filled history.
    for (int block = 0; block < 2; ++block)
    {
        std::vector<float> y = x;
        d.process(y.data(), c.count, c.drive, c.tone, 0.0f, 1.0f);
        // The gains as the distortion works them out from drive and tone.
        const float gain = static_cast<float>(10.0 * std::pow(10.0, 2.5 * c.drive)) *
                           static_cast<float>(std::pow(10.0, (0.5 - c.tone) * 0.4));
        const float post = static_cast<float>(std::exp2(0.6 - 5.5 * c.drive));
        for (int i = 0; i < c.count; ++i)
        {
            const float z = std::clamp(d.work.data[i] * gain, -1.8f, 1.8f);
            ASSERT_EQ(y[i], (z - 0.1f * z * z * z) * post) << "block " << block << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DistortShaper,
    ::testing::Combine(::testing::Values(ShaperCase{"FullBlock", 1024, 0.05, 0.3f, 0.5f},
                                         ShaperCase{"EightAndThree", 11, 0.05, 0.3f, 0.5f},
                                         ShaperCase{"FourAndOne", 13, 0.02, 0.6f, 0.8f},
                                         ShaperCase{"FewerThanFour", 3, 0.05, 0.3f, 0.2f},
                                         ShaperCase{"HotSignalClips", 1021, 5.0, 0.9f, 0.9f},
                                         ShaperCase{"NoDrive", 256, 0.5, 0.0f, 0.0f}),
                       ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
    casePathNames(""));
} // namespace
