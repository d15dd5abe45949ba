// The arpeggiator in time with the tempo: step intervals, swing, gate
// lengths, the order of each mode and the start alignment with the song
// position.
#include "EngineTestSupport.h"
#include "support/CaseName.h"

#include <algorithm>

using namespace enginetest;

namespace
{
struct NoteStart
{
    int sample;
    int note;
};

class Arpeggiator : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        engine->arpEnabled = 1;
        engine->arpMode = kArpUp;
        engine->arpRate = 2; // a sixteenth
        engine->arpPattern = 0;
        engine->arpOctaves = 1;
        engine->arpNoteLen = 1.0f;
    }

    // Renders sample by sample and notes every voice start (a new age).
    std::vector<NoteStart> record(int samples)
    {
        std::vector<NoteStart> starts;
        std::vector<int> ages(kNumVoices, -1);
        float a = 0.0f;
        float b = 0.0f;
        for (int i = 0; i < samples; ++i)
        {
            for (int v = 0; v < kNumVoices; ++v)
            {
                const Voice& voice = engine->voices[v];
                if (voice.active && voice.leader == nullptr && voice.age != ages[v])
                    starts.push_back({i, voice.note});
                ages[v] = voice.active ? voice.age : -1;
            }
            engine->render(1, &a, &b);
        }
        return starts;
    }

    void hold(std::initializer_list<int> keys)
    {
        for (int k : keys)
            play(k);
    }
};

struct OrderCase
{
    int mode;
    int octaves;
    std::vector<int> keys;
    std::vector<int> expected; // notes of the first steps
};

class ArpOrder : public Arpeggiator, public ::testing::WithParamInterface<OrderCase>
{
};

std::string arpModeName(int mode)
{
    const char* const names[] = {"Off", "Up", "Down", "UpDown", "Chord", "Random"};
    return names[mode];
}
} // namespace

TEST_P(ArpOrder, StepsWalkTheHeldKeysInPatternOrder)
{
    const OrderCase c = GetParam();
    engine->arpMode = c.mode;
    engine->arpOctaves = c.octaves;
    for (int k : c.keys)
        play(k);
    const std::vector<NoteStart> starts =
        record(static_cast<int>(5512.5 * c.expected.size()) + 100);
    std::vector<int> notes;
    for (const NoteStart& s : starts)
        notes.push_back(s.note);
    notes.resize(std::min(notes.size(), c.expected.size()));
    EXPECT_EQ(notes, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ArpOrder,
    ::testing::Values(OrderCase{kArpUp, 2, {60, 64}, {60, 64, 72, 76, 60, 64}},
                      OrderCase{kArpDown, 2, {64, 60}, {76, 72, 64, 60, 76, 72}},
                      OrderCase{kArpUpDown, 1, {60, 64, 67}, {60, 64, 67, 64, 60, 64, 67}},
                      OrderCase{kArpUpDown, 2, {60, 64}, {60, 64, 72, 76, 60, 64}},
                      OrderCase{kArpChord, 2, {60}, {60, 72, 60, 72}}),
    [](const auto& info)
    {
        return arpModeName(info.param.mode) + "Over" + casename::number(info.param.octaves) +
               "Octaves";
    });

namespace
{
struct TimingCase
{
    int rate;
    float swing;
    double evenStep; // samples after a step with an even index
    double oddStep;
};

class ArpTiming : public Arpeggiator, public ::testing::WithParamInterface<TimingCase>
{
};
} // namespace

TEST_P(ArpTiming, StepsFallOnTheTempoGrid)
{
    const TimingCase c = GetParam();
    engine->arpRate = c.rate;
    engine->swing = c.swing;
    hold({60, 64});
    const std::vector<NoteStart> starts =
        record(static_cast<int>(4 * (c.evenStep + c.oddStep)) + 10);
    ASSERT_GE(starts.size(), 8u);
    // The first step sounds at once; each later one where the clock says.
    EXPECT_EQ(starts[0].sample, 0);
    double clock = starts[1].sample;
    for (size_t k = 1; k + 1 < 8; ++k)
    {
        clock += k % 2 == 1 ? c.oddStep : c.evenStep;
        EXPECT_NEAR(starts[k + 1].sample, clock, 1.5) << "step " << k + 1;
    }
}

// 120 BPM at 44100 Hz: a sixteenth is 5512.5 samples.
INSTANTIATE_TEST_SUITE_P(Rates, ArpTiming,
                         ::testing::Values(TimingCase{2, 0.0f, 5512.5, 5512.5},
                                           TimingCase{4, 0.0f, 11025.0, 11025.0},
                                           TimingCase{4, 1.0f, 5512.5, 16537.5},
                                           TimingCase{0, 0.0f, 1378.125, 1378.125}),
                         [](const auto& info)
                         {
                             return "Rate" + casename::number(info.param.rate) +
                                    casename::field("Swing", info.param.swing, 0.0);
                         });

TEST_F(Arpeggiator, TempoChangesTheStepLength)
{
    gTempo = 60.0f;
    hold({60, 64});
    const std::vector<NoteStart> starts = record(3 * 11025 + 10);
    ASSERT_GE(starts.size(), 3u);
    EXPECT_NEAR(starts[2].sample - starts[1].sample, 11025, 1);
}

TEST_F(Arpeggiator, GateReleasesTheNoteBeforeTheNextStep)
{
    engine->arpNoteLen = 0.5f;
    hold({60});
    float a = 0.0f;
    float b = 0.0f;
    int releasedAt = -1;
    for (int i = 0; i < 5500 && releasedAt < 0; ++i)
    {
        engine->render(1, &a, &b);
        if (engine->voices[0].ampEnv.stage == EnvRelease) releasedAt = i;
    }
    // min(0.5 + 0.001, 1) * 5512.5 * 0.95 * 0.99
    EXPECT_NEAR(releasedAt, 0.501 * 5512.5 * 0.95 * 0.99, 2.0);
}

TEST_F(Arpeggiator, StartPastTheFirstBeatKeepsTheFirstNote)
{
    gSongPosition = 5.25f;
    hold({60});
    render(64, 1);
    EXPECT_NE(engine->voices[0].ampEnv.stage, EnvRelease);
    EXPECT_NE(engine->voices[0].ampEnv.stage, EnvOff);
}

TEST_F(Arpeggiator, ReleasingTheLastKeyStopsTheArpeggio)
{
    hold({60, 64});
    render(2000, 1);
    engine->noteOff(60);
    EXPECT_EQ(engine->arpRunning, 1);
    engine->noteOff(64);
    EXPECT_EQ(engine->arpRunning, 0);
    render(44100);
    EXPECT_EQ(activeVoices(), 0);
}

TEST_F(Arpeggiator, AdvanceReportsTheSamplesUntilTheNextEvent)
{
    EXPECT_EQ(engine->arpAdvance(77, 0), 77); // stopped
    engine->arpRunning = 1;
    engine->keysHeld = 1;
    engine->arpGateCountdown = 10.3f;
    engine->arpStepCountdown = 100.0f;
    EXPECT_EQ(engine->arpAdvance(255, 0), 11);
    EXPECT_EQ(engine->arpAdvance(255, 0), 89); // the gate ended; the step is next
}

TEST(ArpTables, RateBeatsAndPatterns)
{
    EXPECT_EQ(arpRateBeats(0), 0.25f);
    EXPECT_EQ(arpRateBeats(8), 8.0f);
    EXPECT_EQ(arpRateBeats(10), 24.0f);
    EXPECT_EQ(arpRateBeats(11), 32.0f);
    EXPECT_EQ(arpRateBeats(-1), 32.0f);
    const auto engine = std::make_unique<SynthEngine>();
    EXPECT_EQ(engine->arpSteps[11][3].velocity, 1.65f);
    EXPECT_EQ(engine->arpSteps[4][5].on, 0);
    EXPECT_EQ(engine->arpSteps[4][4].length, 4.95f);
}
