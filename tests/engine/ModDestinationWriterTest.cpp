// The one-pass scaled write with an offset against the two steps it
// stands for, writeScaled and then the offset added to every sample: bit
// for bit, as the first write of a destination and on top of an earlier
// one, for a scale of exactly 1 (a plain copy in writeScaled) and others,
// over samples with signed zeros, denormals and large values; for a
// destination read at every sample and for one the filter bank reads only
// at its control steps, where only those samples count.
#include "dsp/VoiceFilterBank.h"
#include "engine/ModMatrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
struct OffsetCase
{
    const char* name;
    ModDestination target;
    bool onTopOfAnEarlierWrite;
    float scale;
    float offset;
};

void PrintTo(const OffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

struct ScaledWithOffset : ::testing::TestWithParam<OffsetCase>
{
};

TEST_P(ScaledWithOffset, AsTheScaledWriteThenTheOffset)
{
    const OffsetCase& c = GetParam();
    const std::vector<float> source = {0.0f,  -0.0f,  1e-40f, -1e-40f, 0.3f,  -0.7f, 1.0f,
                                       3e38f, -3e38f, 0.1f,   0.5f,    1e-7f, 42.0f};
    const std::vector<float> earlier = {0.25f, 1e-40f, -0.0f, 0.0f, 7.0f, -3e38f, 0.1f,
                                        3e38f, 0.2f,   -1.0f, 0.5f, 1e8f, -0.3f};
    const int n = static_cast<int>(source.size());
    ModBuffer fusedBuffers[kNumModDestinations], stepBuffers[kNumModDestinations];
    ModDestinationWriter fused(fusedBuffers, n), steps(stepBuffers, n);
    const ModDestination kTarget = c.target;
    const bool sparse = kTarget == ModDestination::Cutoff;
    if (c.onTopOfAnEarlierWrite)
    {
        fused.writeScaled(kTarget, earlier.data(), 1.0f);
        steps.writeScaled(kTarget, earlier.data(), 1.0f);
    }
    fused.writeScaledWithOffset(kTarget, source.data(), c.scale, c.offset);
    steps.writeScaled(kTarget, source.data(), c.scale);
    float* stepped = steps.buffer(kTarget);
    for (int i = 0; i < n; ++i)
        stepped[i] += c.offset;

    ASSERT_TRUE(fused.isWritten(kTarget));
    for (int i = 0; i < n; i += sparse ? kFilterBankControlStep : 1)
        EXPECT_EQ(std::bit_cast<uint32_t>(fused.buffer(kTarget)[i]),
                  std::bit_cast<uint32_t>(stepped[i]))
            << "sample " << i << ": " << fused.buffer(kTarget)[i] << " vs " << stepped[i];
}

const OffsetCase kOffsetCases[] = {
    {"FirstWriteScaleOne", ModDestination::Clone2, false, 1.0f, -0.5f},
    {"FirstWriteScaled", ModDestination::Clone2, false, 0.3f, -0.15f},
    {"FirstWriteNegativeScale", ModDestination::Clone2, false, -2.0f, 1.0f},
    {"OnTopScaleOne", ModDestination::Clone2, true, 1.0f, -0.5f},
    {"OnTopScaled", ModDestination::Clone2, true, 0.7f, -0.35f},
    {"OnTopZeroOffset", ModDestination::Clone2, true, 0.5f, -0.0f},
    {"ControlStepsFirstWrite", ModDestination::Cutoff, false, 0.3f, -0.15f},
    {"ControlStepsOnTop", ModDestination::Cutoff, true, 1.0f, -0.5f},
};

INSTANTIATE_TEST_SUITE_P(Writer, ScaledWithOffset, ::testing::ValuesIn(kOffsetCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
