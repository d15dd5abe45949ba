// The ADSR envelope rendered block by block: stage timings against the
// exponential approach of each stage, hand-over between stages inside a
// block, the release, fast-release and settings rules, and the held values
// a block leaves in place for the next.
#include "dsp/Envelope.h"
#include "dsp/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

struct EnvelopeTest : ::testing::Test
{
    int32_t savedRate = gSampleRate;
    void SetUp() override { gSampleRate = 44100; }
    void TearDown() override { gSampleRate = savedRate; }
};

double stageTime(double x)
{
    return 20.0 * std::pow(x, 8) + 10.0 * std::pow(x, 4) + 0.0002;
}

double coefficient(double x)
{
    return 1.0 / (stageTime(x) * gSampleRate) + 0.000001;
}

std::vector<float> renderInBlocks(Envelope& env, int total, std::initializer_list<int> sizes)
{
    std::vector<float> out;
    auto size = sizes.begin();
    while (static_cast<int>(out.size()) < total)
    {
        const int count = std::min(*size, total - static_cast<int>(out.size()));
        env.render(count);
        out.insert(out.end(), env.output.out, env.output.out + count);
        if (++size == sizes.end()) size = sizes.begin();
    }
    return out;
}

} // namespace

TEST_F(EnvelopeTest, ConstructedEnvelopeIsSilentAndOff)
{
    Envelope env;
    env.render(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(env.output.out[i], 0.0f);
    EXPECT_EQ(env.stage, EnvOff);
}

TEST_F(EnvelopeTest, ShortestAttackWrites39SamplesThenDecaysInTheSameBlock)
{
    Envelope env;
    env.set(0.0f, 0.5f, 0.5f, 0.5f, 1.0f);
    env.start();
    env.render(64);
    const float* out = env.output.out;
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[1], 0.1145, 1e-4);
    EXPECT_NEAR(out[2], 0.2160, 1e-4);
    EXPECT_LT(out[38], 1.0f);
    EXPECT_EQ(out[39], 1.0f); // decay's first sample is the peak
    EXPECT_LT(out[40], 1.0f);
    EXPECT_EQ(env.stage, EnvDecay);
}

TEST_F(EnvelopeTest, StartAtOrAbovePeakGoesStraightToDecay)
{
    Envelope env;
    env.set(0.3f, 0.2f, 0.5f, 0.5f, 0.8f);
    env.level = 1.2f;
    env.start();
    env.render(8);
    EXPECT_EQ(env.output.out[0], 0.8f);
    EXPECT_LT(env.output.out[1], 0.8f);
}

TEST_F(EnvelopeTest, StageLengthsFollowTheirSettings)
{
    struct Case
    {
        int rate;
        float attack, decay, sustain, release;
    };
    for (const Case c : {Case{44100, 0.1f, 0.2f, 0.5f, 0.3f}, Case{44100, 0.3f, 0.4f, 0.2f, 0.45f},
                         Case{96000, 0.3f, 0.1f, 0.8f, 0.2f}, Case{44100, 0.45f, 0.3f, 0.0f, 0.1f}})
    {
        SCOPED_TRACE(::testing::Message() << c.attack << " " << c.decay << " " << c.sustain << " "
                                          << c.release << " at " << c.rate);
        gSampleRate = c.rate;
        Envelope env;
        env.set(c.attack, c.decay, c.sustain, c.release, 1.0f);
        env.start();
        // Exponential approaches: the attack aims 0.01 above the peak, the
        // decay 0.01 below the sustain level, the release at -0.25 / 0.7.
        const double attack = std::log(0.01 / 1.01) / std::log(1.0 - coefficient(c.attack));
        const double decay =
            std::log(0.01 / (1.01 - c.sustain)) / std::log(1.0 - coefficient(c.decay));
        const double floor = 0.25 / 0.7;
        const double release =
            std::log(floor / (c.sustain + floor)) / std::log(1.0 - 0.7 * coefficient(c.release));

        const int hold = 1000;
        const std::vector<float> held =
            renderInBlocks(env, static_cast<int>(attack + decay) + hold, {64, 100, 3});
        env.release();
        const std::vector<float> tail = renderInBlocks(env, static_cast<int>(release) + 100, {64});

        // Attack ends where the peak is first written (decay's first
        // sample); decay ends where the sustain level is first written.
        const float sustainLevel = c.sustain;
        const int peakAt =
            static_cast<int>(std::find(held.begin(), held.end(), 1.0f) - held.begin());
        const int sustainAt = static_cast<int>(
            std::find(held.begin() + peakAt, held.end(), sustainLevel) - held.begin());
        const int released = static_cast<int>(
            std::count_if(tail.begin(), tail.end(), [](float v) { return v > 0.0f; }));
        const auto near = [](double measured, double expected)
        { return std::fabs(measured - expected) <= std::fmax(1.0, 1e-3 * expected); };
        EXPECT_PRED2(near, peakAt, std::ceil(attack));
        EXPECT_PRED2(near, sustainAt - peakAt, std::ceil(decay));
        if (c.sustain > 0.0f)
        {
            EXPECT_PRED2(near, released, std::ceil(release));
        }
        EXPECT_EQ(env.stage, EnvOff);
        EXPECT_EQ(tail.back(), 0.0f);
        for (float v : tail)
            ASSERT_GE(v, 0.0f);
    }
}

TEST_F(EnvelopeTest, ZeroSustainHoldsSilenceUntilReleasedThenEnds)
{
    Envelope env;
    env.set(0.0f, 0.0f, 0.0f, 0.3f, 1.0f);
    env.start();
    env.render(2000);
    EXPECT_EQ(env.stage, EnvSustain);
    EXPECT_EQ(env.output.out[1999], 0.0f);
    env.release();
    env.render(4);
    EXPECT_EQ(env.stage, EnvOff);
}

TEST_F(EnvelopeTest, SplittingTheRenderChangesNothing)
{
    const auto run = [](std::initializer_list<int> sizes)
    {
        Envelope env;
        env.set(0.15f, 0.2f, 0.6f, 0.25f, 0.9f);
        env.start();
        std::vector<float> out = renderInBlocks(env, 20000, sizes);
        env.release();
        const std::vector<float> tail = renderInBlocks(env, 20000, sizes);
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    const std::vector<float> whole = run({40000});
    EXPECT_EQ(run({1}), whole);
    EXPECT_EQ(run({7, 64, 300}), whole);
}

TEST_F(EnvelopeTest, ReleaseRules)
{
    Envelope env;
    env.set(0.4f, 0.3f, 0.5f, 0.3f, 1.0f);
    env.start();
    env.render(100);
    const float reached = env.level;
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 1.0f);
    env.release();
    EXPECT_EQ(env.stage, EnvRelease);
    env.render(1);
    EXPECT_EQ(env.output.out[0], reached); // releases from the level reached in the attack
    env.release();
    EXPECT_EQ(env.stage, EnvRelease);
    env.render(100000);
    EXPECT_EQ(env.stage, EnvOff);
    env.release();
    EXPECT_EQ(env.stage, EnvOff);
}

TEST_F(EnvelopeTest, FastReleaseLastsUntilTheNextSet)
{
    const auto releaseLength = [](Envelope& env)
    {
        env.level = 1.0f;
        env.stage = EnvSustain;
        env.release();
        int n = 0;
        while (env.stage != EnvOff && n < 1000000)
        {
            env.render(1);
            n += env.stage == EnvRelease;
        }
        return n;
    };
    Envelope env;
    env.set(0.1f, 0.1f, 1.0f, 0.5f, 1.0f);
    const int normal = releaseLength(env);
    env.stage = EnvSustain;
    env.fastRelease();
    EXPECT_EQ(env.stage, EnvRelease);
    env.level = 1.0f;
    int fast = 0;
    while (env.stage != EnvOff)
    {
        env.render(1);
        fast += env.stage == EnvRelease;
    }
    // 1 / (0.001 s) per sample: from 1 to 0 in ln(1.357 / 0.357) / (0.7 / 44.1) samples.
    EXPECT_NEAR(fast, std::log((1.0 + 0.25 / 0.7) / (0.25 / 0.7)) / (0.7 / 44.1), 2.0);
    EXPECT_EQ(releaseLength(env), fast);
    env.set(0.1f, 0.1f, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ(releaseLength(env), normal);
}

TEST_F(EnvelopeTest, NanSettingsStillLetTheVoiceEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Envelope env;
    env.set(nan, nan, nan, nan, 1.0f);
    EXPECT_EQ(env.sustain, 0.0f);
    env.start();
    const std::vector<float> held = renderInBlocks(env, 2000, {64});
    EXPECT_EQ(env.stage, EnvSustain);
    env.release();
    const std::vector<float> tail = renderInBlocks(env, 64, {64});
    EXPECT_EQ(env.stage, EnvOff);
    for (float v : held)
        ASSERT_TRUE(std::isfinite(v));
}

TEST_F(EnvelopeTest, SustainIsClampedAndZeroCountWritesNothing)
{
    Envelope env;
    env.set(0.1f, 0.1f, -0.5f, 0.1f, 1.0f);
    EXPECT_EQ(env.sustain, 0.0f);
    env.set(0.1f, 0.1f, 1.5f, 0.1f, 1.0f);
    EXPECT_EQ(env.sustain, 1.0f);

    env.render(16);
    env.output.out[0] = 0.25f;
    env.start();
    env.render(0);
    EXPECT_EQ(env.output.out[0], 0.25f);
    EXPECT_EQ(env.output.capacity, 16);
    EXPECT_EQ(env.stage, EnvAttack);
}

namespace
{
// One piece of a held-value scenario: what happens before it renders.
struct HeldStep
{
    enum Action
    {
        Nothing,
        Settings, // set(0.1, 0.1, sustain, 0.1, peak)
        Start,
        Release,
        NewStorage, // allocateFresh, as a block-size change does
    } action;
    int count;
    float sustain = 0.0f;
    float peak = 1.0f;
};

struct HeldCase
{
    const char* name;
    std::vector<HeldStep> steps;
    bool lanes; // rendered in a group with two moving envelopes
};

class EnvelopeHeld : public EnvelopeTest, public ::testing::WithParamInterface<HeldCase>
{
};

void apply(Envelope& env, const HeldStep& s)
{
    switch (s.action)
    {
    case HeldStep::Settings:
        env.set(0.1f, 0.1f, s.sustain, 0.1f, s.peak);
        break;
    case HeldStep::Start:
        env.start();
        break;
    case HeldStep::Release:
        env.release();
        break;
    case HeldStep::NewStorage:
        allocateFresh(env.output, s.count);
        env.outputReplaced();
        break;
    case HeldStep::Nothing:
        break;
    }
}
} // namespace

// A held envelope leaves the values of earlier blocks in place; whatever the
// pieces and changes, what it holds equals what a fresh fill writes (the
// twin's old samples are poisoned before each render).
TEST_P(EnvelopeHeld, ValuesLeftInPlaceEqualAFreshFill)
{
    const HeldCase c = GetParam();
    Envelope kept, filled, moving[2];
    for (Envelope* e : {&kept, &filled})
        e->set(0.1f, 0.1f, 0.5f, 0.1f, 1.0f);
    for (size_t p = 0; p < c.steps.size(); ++p)
    {
        const HeldStep& s = c.steps[p];
        apply(kept, s);
        apply(filled, s);
        for (Envelope& m : moving)
        {
            m.level = 0.0f;
            m.start();
        }
        if (filled.output.out != nullptr)
            std::fill(filled.output.out, filled.output.out + filled.output.capacity, -7.0f);
        filled.outputReplaced();
        if (c.lanes)
        {
            Envelope* group[3] = {&moving[0], &kept, &moving[1]};
            Envelope::renderLanes(group, 3, s.count);
        }
        else
            kept.render(s.count);
        filled.render(s.count);
        ASSERT_EQ(kept.stage, filled.stage) << c.name << " piece " << p;
        ASSERT_EQ(std::bit_cast<uint32_t>(kept.level), std::bit_cast<uint32_t>(filled.level));
        for (int i = 0; i < s.count; ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(kept.output.out[i]),
                      std::bit_cast<uint32_t>(filled.output.out[i]))
                << c.name << " piece " << p << " sample " << i;
    }
}

namespace
{
using S = HeldStep;
// Off from the start; attack and decay (0.1 gives 0.0203 s stages, about
// 900 samples) into sustain; sustain or peak changed while held, also to
// -0; longer pieces after shorter ones; new storage of the same size.
const std::vector<HeldStep> kHeldScenario = {
    {S::Nothing, 64},
    {S::Nothing, 64},
    {S::Nothing, 128},
    {S::Start, 256},
    {S::Nothing, 256},
    {S::Nothing, 256},
    {S::Nothing, 256},
    {S::Nothing, 256},
    {S::Nothing, 100},
    {S::Nothing, 256},
    {S::Settings, 256, 0.25f},
    {S::Nothing, 256},
    {S::Settings, 256, 0.25f, -0.0f},
    {S::Settings, 256, 0.25f, 0.0f},
    {S::Settings, 256, 0.25f, 1.0f},
    {S::NewStorage, 256},
    {S::Nothing, 17},
    {S::Nothing, 300},
    {S::Release, 256},
    {S::Nothing, 256},
    {S::Nothing, 256},
    {S::Nothing, 256},
    {S::Nothing, 256},
    {S::Nothing, 256},
    {S::Start, 256},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Pieces, EnvelopeHeld,
                         ::testing::Values(HeldCase{"Alone", kHeldScenario, false},
                                           HeldCase{"InLanes", kHeldScenario, true}),
                         [](const auto& info) { return std::string(info.param.name); });
