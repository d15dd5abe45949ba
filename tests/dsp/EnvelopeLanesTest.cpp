// Envelopes rendered four side by side against the same envelopes rendered
// one by one: nine envelopes (two groups of four and one alone) in every
// stage, with hand-overs inside a block (attack to decay to sustain, a
// sustain reached at once, release to silence), damaged states, released
// and restarted between blocks of odd lengths, must give bit-identical
// samples and end in the same stage and level.
#include "dsp/Envelope.h"
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace
{

struct EnvelopeSetup
{
    float attack, decay, sustain, release, peak;
};

// Settings from snappy to slow, a sustain at the peak and one at 0.
const EnvelopeSetup kSetups[] = {
    {0.0f, 0.0f, 1.0f, 0.0f, 1.0f},   {0.1f, 0.2f, 0.5f, 0.1f, 0.8f},
    {0.3f, 0.1f, 0.0f, 0.2f, 1.0f},   {0.05f, 0.4f, 0.7f, 0.05f, 0.3f},
    {0.5f, 0.5f, 0.2f, 0.4f, 1.0f},   {0.0f, 0.3f, 0.9f, 0.3f, 0.6f},
    {0.2f, 0.0f, 0.4f, 0.0f, 1.0f},   {0.15f, 0.15f, 1.0f, 0.15f, 0.9f},
    {0.01f, 0.05f, 0.1f, 0.6f, 0.5f},
};
constexpr int kEnvelopes = sizeof kSetups / sizeof kSetups[0];

struct Scenario
{
    const char* name;
    // Called before each block on envelope k: starts, releases or damages it.
    void (*before)(Envelope& e, int k, int block);
};

void PrintTo(const Scenario& s, std::ostream* os)
{
    *os << s.name;
}

const Scenario kScenarios[] = {
    {"StartedTogether",
     [](Envelope& e, int, int block)
     {
         if (block == 0) e.start();
     }},
    {"StartedAndReleasedAtOddTimes",
     [](Envelope& e, int k, int block)
     {
         if (block == k % 3) e.start();
         if (block == 3 + k % 4) e.release();
         if (block == 9 && k % 2 == 0) e.fastRelease();
     }},
    {"RestartedFromEveryStage",
     [](Envelope& e, int k, int block)
     {
         if (block % (2 + k % 3) == 0) e.start();
         if (block % 5 == 4) e.release();
     }},
    {"SettingsChangedWhilePlaying",
     [](Envelope& e, int k, int block)
     {
         if (block == 0) e.start();
         // A raised sustain level finds the decay already below it.
         const EnvelopeSetup& s = kSetups[(k + block) % kEnvelopes];
         if (block % 2 == 1) e.set(s.attack, s.decay, 1.0f - s.sustain / 2.0f, s.release, s.peak);
         if (block == 10) e.release();
     }},
    {"DamagedStates",
     [](Envelope& e, int k, int block)
     {
         if (block != 0) return;
         e.start();
         if (k == 1) e.level = std::numeric_limits<float>::quiet_NaN();
         if (k == 2) e.stage = static_cast<EnvStage>(7);
         if (k == 3) e.level = 5.0f;
         if (k == 4) e.level = -1.0f;
         if (k == 5) e.stage = EnvRelease;
         if (k == 6) e.set(0.0f, 0.2f, 0.5f, 0.1f, -0.5f); // a peak below the sustain level
     }},
};

struct EnvelopeLanesTest : ::testing::TestWithParam<Scenario>
{
    int32_t savedRate = gSampleRate;
    void SetUp() override { gSampleRate = 44100; }
    void TearDown() override { gSampleRate = savedRate; }
};

bool same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

namespace
{
// Renders number envelopes (setups repeating) through renderLanes and the
// same envelopes one by one, block after block of the scenario.
void expectLanesRenderAsAlone(const Scenario& scenario, int number)
{
    std::vector<Envelope> alone(number), lanes(number);
    for (int k = 0; k < number; ++k)
    {
        const EnvelopeSetup& s = kSetups[k % kEnvelopes];
        alone[k].set(s.attack, s.decay, s.sustain, s.release, s.peak);
        lanes[k].set(s.attack, s.decay, s.sustain, s.release, s.peak);
    }
    const int counts[] = {256, 1, 37, 256, 255, 64, 3, 256, 128, 200, 256, 90};
    int block = 0;
    for (int count : counts)
    {
        std::vector<Envelope*> group(number);
        for (int k = 0; k < number; ++k)
        {
            scenario.before(alone[k], k, block);
            scenario.before(lanes[k], k, block);
            group[k] = &lanes[k];
        }
        Envelope::renderLanes(group.data(), number, count);
        for (int k = 0; k < number; ++k)
        {
            alone[k].render(count);
            SCOPED_TRACE(::testing::Message() << "block " << block << ", envelope " << k);
            int differing = 0;
            for (int i = 0; i < count; ++i)
                differing += !same(alone[k].output.out[i], lanes[k].output.out[i]);
            ASSERT_EQ(differing, 0);
            ASSERT_EQ(alone[k].stage, lanes[k].stage);
            ASSERT_TRUE(same(alone[k].level, lanes[k].level));
        }
        ++block;
    }
}

// Both paths with more envelopes than one wide group: 16 and 8 side by side
// on AVX2, with a narrow group for the rest, and groups of 8 on SSE2.
struct EnvelopeLanesPathTest : SimdPathTest<Scenario>
{
};
} // namespace

TEST_P(EnvelopeLanesTest, FourSideBySideRenderAsEachAlone)
{
    expectLanesRenderAsAlone(GetParam(), kEnvelopes);
}

TEST_P(EnvelopeLanesPathTest, GroupsRenderAsEachAlone)
{
    // A full wide group and a partly filled one on AVX2, groups of 8 and a
    // rest on SSE2, while every envelope moves.
    constexpr int kMany = 27;
    expectLanesRenderAsAlone(std::get<0>(GetParam()), kMany);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EnvelopeLanesPathTest,
                         ::testing::Combine(::testing::ValuesIn(kScenarios),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         casePathNames("_"));

INSTANTIATE_TEST_SUITE_P(Scenarios, EnvelopeLanesTest, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });
