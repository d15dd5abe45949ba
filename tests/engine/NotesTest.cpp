// Notes in, audio out: pitch, polyphony and stealing, the mono modes, glide,
// the sustain pedal, unison stacks and voice reuse.
#include "EngineTestSupport.h"
#include "support/CaseName.h"

using namespace enginetest;

namespace
{
struct PitchCase
{
    int note;
    float semi;
    float bend; // wheel position; the range is 2 semitones
    double expectedHz;
};

class HeldPitch : public EngineTest, public ::testing::WithParamInterface<PitchCase>
{
};
} // namespace

TEST_P(HeldPitch, OutputFrequencyFollowsKeyTuningAndBend)
{
    const PitchCase c = GetParam();
    engine->osc1Semi = c.semi;
    engine->pitchBend = c.bend;
    play(c.note);
    const Stereo s = render(22050);
    EXPECT_NEAR(measureFrequency(s.out0, 2205, 22050), c.expectedHz, c.expectedHz * 0.003);
    EXPECT_NEAR(measureFrequency(s.out1, 2205, 22050), c.expectedHz, c.expectedHz * 0.003);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, HeldPitch,
    ::testing::Values(PitchCase{45, 0, 0, noteHz(45)}, PitchCase{69, 0, 0, noteHz(69)},
                      PitchCase{81, 0, 0, noteHz(81)}, PitchCase{57, 12, 0, noteHz(69)},
                      PitchCase{69, 0, 1.0f, noteHz(71)}, PitchCase{69, 0, -0.5f, noteHz(68)}),
    [](const auto& info)
    {
        const PitchCase& c = info.param;
        return "Note" + casename::number(c.note) + casename::field("Semi", c.semi, 0.0) +
               casename::field("Bend", c.bend, 0.0);
    });

TEST_F(EngineTest, TwentyEightVoicesSoundTogether)
{
    for (int k = 0; k < kNumVoices; ++k)
        play(30 + k);
    EXPECT_EQ(activeVoices(), kNumVoices);
    const Stereo s = render(4410);
    EXPECT_EQ(activeVoices(), kNumVoices);
    for (float x : s.out0)
        ASSERT_TRUE(std::isfinite(x));
}

TEST_F(EngineTest, StealingTakesTheOldestNoteOnlyAboveMaxPolyphony)
{
    engine->maxPolyphony = 2;
    play(60);
    play(62);
    play(64); // two active, not above 2: no steal
    EXPECT_EQ(activeVoices(), 3);
    for (const Voice& v : engine->voices)
        EXPECT_NE(v.age, kStolenAge);
    play(65); // three active: the first note's voice fades out
    EXPECT_EQ(activeVoices(), 4);
    EXPECT_EQ(engine->voices[0].note, 60);
    EXPECT_EQ(engine->voices[0].age, kStolenAge);
    render(441); // the fast release lasts about a millisecond
    EXPECT_EQ(engine->voices[0].active, 0);
    EXPECT_EQ(activeVoices(), 3);
}

TEST_F(EngineTest, FullVoicesDropTheNewNoteUntilTheStolenVoiceHasFaded)
{
    engine->maxPolyphony = 27;
    engine->ampRelease = 1.0f; // a release of half a minute
    for (int k = 0; k < kNumVoices; ++k)
        play(30 + k);
    render(2205);
    play(100);
    EXPECT_EQ(activeVoices(), kNumVoices);
    for (const Voice& v : engine->voices)
        EXPECT_NE(v.note, 100);
    // Settings pushed to the voices meanwhile must not undo the fast fade.
    engine->updateVoiceSettings();
    render(441);
    EXPECT_EQ(activeVoices(), kNumVoices - 1);
    play(101);
    EXPECT_EQ(engine->voices[0].note, 101);
}

namespace
{
struct MonoCase
{
    int playmode;
    bool newKeyRestarts;
    bool returnRestarts;
};

class MonoModes : public EngineTest, public ::testing::WithParamInterface<MonoCase>
{
};
} // namespace

TEST_P(MonoModes, NewAndReturningKeysRestartOrPlayLegato)
{
    const MonoCase c = GetParam();
    engine->playmode = c.playmode;
    engine->ampAttack = 0.2f;
    play(60);
    render(8820);
    Voice& v = engine->voices[0];
    const EnvStage before = v.ampEnv.stage;
    ASSERT_NE(before, EnvAttack);

    play(64);
    EXPECT_EQ(activeVoices(), 1);
    EXPECT_EQ(v.note, 64);
    EXPECT_EQ(v.ampEnv.stage == EnvAttack, c.newKeyRestarts);
    render(8820);

    engine->noteOff(64);
    EXPECT_EQ(v.note, 60);
    EXPECT_EQ(v.ampEnv.stage == EnvAttack, c.returnRestarts);
    const Stereo s = render(8820);
    EXPECT_NEAR(measureFrequency(s.out0, 2000, 8820), noteHz(60), 1.0);

    engine->noteOff(60);
    EXPECT_EQ(v.ampEnv.stage, EnvRelease);
}

INSTANTIATE_TEST_SUITE_P(Notes, MonoModes,
                         ::testing::Values(MonoCase{kPlayMono1, false, false},
                                           MonoCase{kPlayMono2, true, true},
                                           MonoCase{kPlayMono3, true, false}),
                         [](const auto& info)
                         { return "Mono" + casename::number(info.param.playmode); });

TEST_P(MonoModes, LiftingAKeyThatIsNotSoundingChangesNothing)
{
    engine->playmode = GetParam().playmode;
    play(60);
    play(64);
    play(67);
    render(8820);
    Voice& v = engine->voices[0];
    const EnvStage before = v.ampEnv.stage;
    ASSERT_NE(before, EnvAttack);
    engine->noteOff(60);
    EXPECT_EQ(v.note, 67);
    EXPECT_EQ(v.ampEnv.stage, before);
    const Stereo s = render(8820);
    EXPECT_NEAR(measureFrequency(s.out0, 2000, 8820), noteHz(67), 1.0);

    engine->noteOff(67); // the sounding key: back to the nearest one still held
    EXPECT_EQ(v.note, 64);
}

namespace
{
// Samples from the start until the pitch has covered half the interval (in
// octaves) from the previous note, read from the mean of the last four
// periods between upward zero crossings, so that one odd crossing in the
// note's onset cannot end the search.
int halfwayTime(const std::vector<float>& x, double fromHz, double toHz)
{
    constexpr int kPeriods = 2;
    const double halfway = std::sqrt(fromHz * toHz);
    std::vector<double> crossings;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            crossings.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
            const size_t k = crossings.size();
            if (k > kPeriods &&
                gSampleRate * kPeriods / (crossings[k - 1] - crossings[k - 1 - kPeriods]) > halfway)
                return static_cast<int>(0.5 * (crossings[k - 1] + crossings[k - 1 - kPeriods]));
        }
    return -1;
}

struct GlideCase
{
    float portamento; // samples
    int expectedHalfway;
    int tolerance;
};

class Glide : public EngineTest, public ::testing::WithParamInterface<GlideCase>
{
};
} // namespace

TEST_P(Glide, PitchSlidesFromThePreviousNoteWithTheGlideTime)
{
    const GlideCase c = GetParam();
    // A short cycle keeps the whole octave below 1.5 times the wave's own
    // frequency, so the oscillator reads level 0 throughout: the filtered
    // levels lag level 0 by the low-pass's delay, which would show as a jump
    // in the zero crossings.
    loadWave(engine->waveRom[0], 64, sineShape);
    play(57);
    render(2205);
    engine->noteOff(57);
    engine->portamento = c.portamento;
    play(69);
    const Stereo s = render(44100);
    for (float x : s.out0)
        ASSERT_TRUE(std::isfinite(x));
    EXPECT_NEAR(halfwayTime(s.out0, noteHz(57), noteHz(69)), c.expectedHalfway, c.tolerance);
    EXPECT_NEAR(measureFrequency(s.out0, 39690, 44100), noteHz(69), 1.0);
    for (const Voice& v : engine->voices)
    {
        if (v.active && v.note == 69)
        {
            EXPECT_EQ(v.glide.current, v.glide.target) << "the glide never settled";
        }
    }
}

// A one-pole glide over an octave: halfway after portamento * ln 2 samples.
// Under one sample the glide snaps instead of overshooting.
INSTANTIATE_TEST_SUITE_P(Notes, Glide,
                         ::testing::Values(GlideCase{4410.0f, 3057, 250},
                                           GlideCase{1000.0f, 693, 150}, GlideCase{0.25f, 0, 200}),
                         [](const auto& info)
                         { return "Portamento" + casename::number(info.param.portamento); });

TEST_F(EngineTest, VoiceThatEndedMidGlideStartsItsNextNoteInTune)
{
    loadWave(engine->waveRom[0], 64, sineShape);
    engine->ampRelease = 0.0f;
    play(48);
    render(2205);
    engine->noteOff(48);
    render(2205);
    engine->portamento = 44100.0f;
    play(60); // slides up from 48 for a second
    render(4410);
    engine->noteOff(60); // ends well before the slide has arrived
    render(2205);
    ASSERT_EQ(activeVoices(), 0);

    // Glide off, or the same key again: nothing of the old slide may remain.
    for (const float portamento : {0.0f, 44100.0f})
    {
        engine->portamento = portamento;
        play(60);
        const Stereo s = render(4410);
        EXPECT_NEAR(measureFrequency(s.out0, 0, 2205), noteHz(60), 1.0) << portamento;
        engine->noteOff(60);
        render(2205);
    }
}

TEST_F(EngineTest, SustainPedalHoldsReleasedKeysUntilItRises)
{
    play(60);
    play(64);
    engine->setSustain(1);
    engine->noteOff(60);
    engine->noteOff(64);
    render(4410);
    EXPECT_EQ(engine->voices[0].ampEnv.stage, EnvSustain);
    EXPECT_EQ(engine->voices[1].ampEnv.stage, EnvSustain);
    EXPECT_EQ(engine->keyDown[60], 2);
    engine->setSustain(0);
    EXPECT_EQ(engine->voices[0].ampEnv.stage, EnvRelease);
    EXPECT_EQ(engine->voices[1].ampEnv.stage, EnvRelease);
    EXPECT_EQ(engine->keysHeld, 0);
    render(44100);
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(EngineTest, StrayNoteOffUnderThePedalLeavesNoKeyToReturnTo)
{
    engine->playmode = kPlayMono1;
    play(60);
    engine->setSustain(1);
    engine->noteOff(72); // never pressed
    EXPECT_EQ(engine->keyDown[72], 0);
    engine->setSustain(0);
    engine->noteOff(60);
    EXPECT_EQ(engine->voices[0].note, 60);
    EXPECT_EQ(engine->voices[0].ampEnv.stage, EnvRelease);
}

namespace
{
struct UnisonCase
{
    int extraVoices;
    int detune;
    std::vector<double> octaves; // pitch offset of each member
    std::vector<float> pans;
};

class Unison : public EngineTest, public ::testing::WithParamInterface<UnisonCase>
{
};
} // namespace

TEST_P(Unison, StackSpreadsPitchAndPanAndEndsWithItsLeader)
{
    const UnisonCase c = GetParam();
    engine->unisonVoices = c.extraVoices;
    engine->unisonDetune = c.detune;
    play(69);
    const int size = c.extraVoices + 1;
    ASSERT_EQ(activeVoices(), size);
    for (int k = 0; k < size; ++k)
    {
        const Voice& v = engine->voices[k];
        EXPECT_NEAR(std::log2(v.freq / noteHz(69)), c.octaves[k], 0.002) << "member " << k;
        EXPECT_NEAR(v.unisonPan, c.pans[k], 1e-6) << "member " << k;
        EXPECT_EQ(v.leader, k == 0 ? nullptr : &engine->voices[0]);
    }
    render(4410);
    engine->noteOff(69);
    for (int piece = 0; piece < 400 && activeVoices() > 0; ++piece)
    {
        render(64, 64);
        const int active = activeVoices();
        ASSERT_TRUE(active == 0 || active == size) << "a stack member ended on its own";
    }
    EXPECT_EQ(activeVoices(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, Unison,
    ::testing::Values(
        UnisonCase{1, 64, {-1.0 / 24, 1.0 / 24}, {-0.25f, 0.25f}},
        UnisonCase{2, 0, {0.0, 0.0, 0.0}, {0.0f, -1.0f / 3, 1.0f / 3}},
        UnisonCase{2, 64, {0.0, 1.0 / 24, -1.0 / 24}, {0.0f, -2.0f / 3, 2.0f / 3}},
        UnisonCase{3, 64, {-1.0 / 48, 1.0 / 48, -1.0 / 24, 1.0 / 24}, {0.5f, -0.5f, 1.0f, -1.0f}}),
    [](const auto& info)
    {
        return casename::number(info.param.extraVoices + 1) + "VoicesDetune" +
               casename::number(info.param.detune);
    });

TEST_F(EngineTest, VoiceReusedAfterAllNotesOffStartsFromSilence)
{
    play(60);
    render(4410);
    ASSERT_GT(engine->voices[0].ampEnv.level, 0.5f);
    engine->allNotesOff();
    EXPECT_EQ(activeVoices(), 0);
    play(62);
    render(16, 16);
    const Voice& v = engine->voices[0];
    EXPECT_EQ(v.ampEnv.output.out[0], 0.0f);
    EXPECT_LT(v.ampEnv.output.out[1], 0.2f);
}

TEST_F(EngineTest, HeldNotesWaitWhileEveryOscillatorIsSilent)
{
    play(60);
    render(256);
    const float level = engine->voices[0].ampEnv.level;
    engine->noteOff(60);
    engine->osc1Vol = 0.0f;
    const Stereo s = render(4410);
    EXPECT_EQ(rms(s.out0, 0, s.out0.size()), 0.0);
    EXPECT_EQ(engine->voices[0].ampEnv.level, level);
    engine->osc1Vol = 1.0f;
    render(256);
    EXPECT_LT(engine->voices[0].ampEnv.level, level);
}
