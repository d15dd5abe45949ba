// The modulation matrix as heard: a source moves its destination by the
// slot's amount, measured as pitch, level or stereo balance.
#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
struct Slot
{
    ModSource source;
    ModDestination dest;
    float amount;
};

void setSlots(SynthEngine& e, std::initializer_list<Slot> slots)
{
    int k = 0;
    for (const Slot& s : slots)
    {
        e.modSource[k] = modIndex(s.source);
        e.modDest[k] = modIndex(s.dest);
        e.modAmount[k] = s.amount;
        ++k;
    }
}

struct PitchRouting
{
    const char* name;
    std::vector<Slot> slots;
    double octaves; // expected pitch shift of the note
};

class PitchModulation : public EngineTest, public ::testing::WithParamInterface<PitchRouting>
{
};
} // namespace

TEST_P(PitchModulation, SourceShiftsPitchByTheAmount)
{
    const PitchRouting c = GetParam();
    SynthEngine& e = *engine;
    e.cc2 = 0.5f;
    e.modWheel = 0.25f;
    for (size_t k = 0; k < c.slots.size(); ++k)
    {
        e.modSource[k] = modIndex(c.slots[k].source);
        e.modDest[k] = modIndex(c.slots[k].dest);
        e.modAmount[k] = c.slots[k].amount;
    }
    play(57); // full velocity: the "Velocity" source is 1
    const Stereo s = render(22050);
    const double expected = noteHz(57) * std::pow(2.0, c.octaves);
    EXPECT_NEAR(measureFrequency(s.out0, 4410, 22050), expected, expected * 0.004);
}

// "Pitch" takes 4 v^3 octaves.
INSTANTIATE_TEST_SUITE_P(
    Matrix, PitchModulation,
    ::testing::Values(
        PitchRouting{"ZeroAmount", {{ModSource::Velocity, ModDestination::Pitch, 0.0f}}, 0.0},
        PitchRouting{"Velocity", {{ModSource::Velocity, ModDestination::Pitch, 0.5f}}, 0.5},
        PitchRouting{"NegativeCC", {{ModSource::CC2, ModDestination::Pitch, -1.0f}}, -0.5},
        PitchRouting{"TwoSlotsAdd",
                     {{ModSource::Velocity, ModDestination::Pitch, 0.5f},
                      {ModSource::Modwheel, ModDestination::Pitch, 1.0f}},
                     0.5 + 4.0 * 0.25 * 0.25 * 0.25},
        PitchRouting{"NextAmount",
                     {{ModSource::CC2, ModDestination::ModNextAmt, 1.0f},
                      {ModSource::Velocity, ModDestination::Pitch, 0.0f}},
                     0.5},
        PitchRouting{"NoSourceIsOff", {{ModSource::NoSource, ModDestination::Pitch, 1.0f}}, 0.0},
        PitchRouting{
            "Osc2PitchLeavesOsc1", {{ModSource::Velocity, ModDestination::PitchOsc2, 1.0f}}, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

namespace
{
struct LevelRouting
{
    const char* name;
    Slot slot;
    double gain; // expected output level against no modulation
};

class LevelModulation : public EngineTest, public ::testing::WithParamInterface<LevelRouting>
{
};
} // namespace

TEST_P(LevelModulation, AmpSlotsScaleTheOutput)
{
    const LevelRouting c = GetParam();
    play(57);
    const Stereo plain = render(8820);
    engine->allNotesOff();
    render(4410);
    setSlots(*engine, {c.slot});
    engine->cc3 = 0.5f;
    play(57);
    const Stereo modulated = render(8820);
    const double reference = rms(plain.out0, 4410, 8820);
    ASSERT_GT(reference, 0.01);
    EXPECT_NEAR(rms(modulated.out0, 4410, 8820) / reference, c.gain, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Matrix, LevelModulation,
    ::testing::Values(
        LevelRouting{"VelocityZeroSilences", {ModSource::Velocity, ModDestination::Amp, 0.0f}, 0.0},
        LevelRouting{"EnvelopeZeroKeeps", {ModSource::Env1, ModDestination::Amp, 0.0f}, 1.0},
        LevelRouting{"ScalarHalves", {ModSource::CC3, ModDestination::Amp, 1.0f}, 0.5},
        LevelRouting{"FullEnvelopeKeeps", {ModSource::Env1, ModDestination::Amp, 1.0f}, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, PanSlotMovesTheVoiceToHostOutputOne)
{
    engine->modWheel = 1.0f;
    setSlots(*engine, {{ModSource::Modwheel, ModDestination::Pan, 0.5f}});
    play(57);
    const Stereo s = render(8820);
    // Pan 0.5 + 0.5 is limited to 0.99: weights 1.98 and 0.02.
    EXPECT_NEAR(rms(s.out1, 4410, 8820) / rms(s.out0, 4410, 8820), 99.0, 3.0);
}

TEST_F(EngineTest, PanParameterOneSoundsOnHostOutputOne)
{
    setSmoothed(engine->panSmoother, engine->pan, 1.0f);
    play(57);
    const Stereo s = render(8820);
    EXPECT_GT(rms(s.out1, 4410, 8820), 50.0 * rms(s.out0, 4410, 8820));
}

TEST_F(EngineTest, SecondOscillatorSitsSixDecibelsBelowTheFirstUntilTheThirdSounds)
{
    const auto levelWith = [this](float vol2, float vol3)
    {
        engine->allNotesOff();
        render(2205);
        engine->osc2Vol = vol2;
        engine->osc3Vol = vol3;
        engine->osc3Semi = 24.0f;
        play(45);
        const Stereo s = render(8820);
        return rms(s.out0, 4410, 8820);
    };
    // The pad rests at the centre; all three oscillators play the same sine,
    // oscillators 1 and 2 in phase, oscillator 3 two octaves up.
    double w[3];
    for (int k = 0; k < 3; ++k)
    {
        const double dx = 0.5 - kVectorPadCorners[k].x;
        const double dy = 0.5 - kVectorPadCorners[k].y;
        w[k] = vectorPadWeight(static_cast<float>(std::sqrt(dx * dx + dy * dy)));
    }
    const double first = levelWith(0.0f, 0.0f);
    EXPECT_NEAR(levelWith(1.0f, 0.0f) / first, (2 * w[0] + w[1]) / (2 * w[0]), 0.02);
    const double withThird = std::hypot(2 * w[0] + 2 * w[1], 2 * w[2]) / (2 * w[0]);
    EXPECT_NEAR(levelWith(1.0f, 1.0f) / first, withThird, 0.03);
}

TEST_F(EngineTest, SpeedSlotsScaleTheMultiEnvLengths)
{
    SynthEngine& e = *engine;
    e.cc2 = 1.0f;
    e.multiEnv1Length = 0.4f;
    e.multiEnv2Length = 0.4f;
    e.multiEnv2Free = 1;
    setSlots(e, {{ModSource::CC2, ModDestination::Multi1Speed, 0.5f},
                 {ModSource::CC2, ModDestination::Multi2Speed, -0.25f}});
    play(60);
    render(kPiece);
    // 16^-m times the length: m = 0.5 quarters it, m = -0.25 doubles it.
    EXPECT_FLOAT_EQ(e.voices[0].multiEnv1.length, 0.1f);
    EXPECT_FLOAT_EQ(e.voices[0].multiEnv2.length, 0.8f);
    EXPECT_FLOAT_EQ(e.multiEnv2.length, 0.8f); // the free player follows the last voice
}
