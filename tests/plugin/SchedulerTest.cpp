// MIDI events take effect at their exact sample: the block is rendered in
// pieces that end at the events' offsets, events beyond the block run at
// its last sample, and the host tempo is followed.
#include "PluginFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// The oscillators start at a random phase, so a voice's very first sample
// may happen to be zero; its sound starts within these few samples.
constexpr int kOnsetSpread = 4;

void expectOnsetAt(const std::vector<float>& out, int offset)
{
    const int first = firstAbove(out);
    EXPECT_GE(first, offset) << "sound before the note's offset " << offset;
    EXPECT_LE(first, offset + kOnsetSpread) << "no sound right after offset " << offset;
}
} // namespace

class SchedulerTest : public PluginTest
{
protected:
    // Silences every voice and renders until they have ended.
    void silence()
    {
        host.queueMidi(0, 0xB0, 123, 0);
        render(8192);
    }

    // Distance between arpeggio step onsets at a host tempo (sound after at
    // least 200 quiet samples).
    double stepLength(double tempo)
    {
        host.setTempo(tempo);
        noteOn(0);
        const std::vector<float> out = render(4 * 44100);
        noteOff(0);
        silence();
        std::vector<int> onsets;
        int quiet = 200;
        for (size_t i = 0; i < out.size(); ++i)
        {
            if (std::fabs(out[i]) > 1e-3f)
            {
                if (quiet >= 200) onsets.push_back(static_cast<int>(i));
                quiet = 0;
            }
            else
                ++quiet;
        }
        // The median step: the first step after a tempo change may be cut short.
        std::vector<int> steps;
        for (size_t k = 1; k < onsets.size(); ++k)
            steps.push_back(onsets[k] - onsets[k - 1]);
        if (steps.size() < 3) return 0.0;
        std::sort(steps.begin(), steps.end());
        return double(steps[steps.size() / 2]);
    }

    // Rising zero crossings in a second of A 440, after it settled.
    int crossingsPerSecond()
    {
        noteOn(0, 69);
        const std::vector<float> out = render(44100 + 8192);
        silence();
        int crossings = 0;
        for (size_t i = 8193; i < out.size(); ++i)
            crossings += out[i - 1] < 0.0f && out[i] >= 0.0f;
        return crossings;
    }
};

TEST_F(SchedulerTest, NoteStartsAtItsSampleOffset)
{
    loadDefault();
    for (int offset : {0, 1, 17, 255, 256, 257, 300, 513, 1000, 1023})
    {
        noteOn(offset);
        // A note's own first sample is silent (its envelope starts from
        // zero): look a few samples past the block for a note at its end.
        expectOnsetAt(render(1024 + kOnsetSpread), offset);
        silence();
    }
}

// Hosts send offsets inside the block; one at or beyond its end runs at
// its last sample, so that no stale offset is carried into later blocks.
TEST_F(SchedulerTest, EventsBeyondTheBlockRunAtItsLastSample)
{
    loadDefault();
    for (int32_t offset : {512, 517, 1212, INT32_MAX})
    {
        noteOn(offset);
        const std::vector<float> first = render(512);
        const int onset = firstAbove(first);
        EXPECT_TRUE(onset == -1 || onset == 511) << offset << ": sound from " << onset;
        const std::vector<float> next = render(1024);
        if (onset == -1) expectOnsetAt(next, 0);
        EXPECT_GT(rms(next, 0, 256), 0.01) << offset;
        silence();
    }
}

// A full queue of events with absurd offsets: after the next block the
// queue is free again and a note sounds at its offset.
TEST_F(SchedulerTest, EventsWithAbsurdOffsetsDoNotJamTheQueue)
{
    loadDefault();
    std::vector<VstMidiEvent> stale(128); // every slot of the queue
    for (VstMidiEvent& event : stale)
    {
        event = VstMidiEvent{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = INT32_MAX;
        event.midiData[0] = static_cast<char>(0xB0);
        event.midiData[1] = 7; // a controller the instrument ignores
    }
    host.sendEvents(stale.data(), stale.size());
    render(512);
    noteOn(10);
    expectOnsetAt(render(1024), 10);
}

// Suspending the plug-in drops what was pending: a note sent before the
// host switched processing off never sounds after it switched it on again.
TEST_F(SchedulerTest, SuspendClearsPendingEvents)
{
    loadDefault();
    VstMidiEvent note{};
    note.type = kVstMidiType;
    note.byteSize = sizeof(VstMidiEvent);
    note.deltaFrames = 10;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    host.sendEvents(&note, 1);
    host.dispatch(effMainsChanged, 0, 0);
    host.dispatch(effMainsChanged, 0, 1);
    EXPECT_EQ(firstAbove(render(4096)), -1);
    noteOn(10);
    expectOnsetAt(render(1024), 10);
}

// The engine is sized for the host's block size of 256; a process call of
// more samples than that still sounds throughout, since no piece it renders
// is longer than 256 samples.
TEST_F(SchedulerTest, RendersInPiecesOfAtMost256Samples)
{
    loadDefault(true, 256);
    noteOn(0);
    render(256);
    std::vector<float> out0(1000), out1(1000);
    float* outputs[] = {out0.data(), out1.data()};
    AEffect* effect = host.effect();
    for (int call = 0; call < 3; ++call)
    {
        effect->processReplacing(effect, nullptr, outputs, 1000);
        for (int start = 0; start < 1000; start += 50)
            EXPECT_GT(rms(out0, start, start + 50), 0.01) << call << " " << start;
    }
}

TEST_F(SchedulerTest, ProcessOverwritesTheOutputsLikeProcessReplacing)
{
    loadDefault();
    AEffect* effect = host.effect();
    std::vector<float> out0(512, 7.0f), out1(512, 7.0f);
    float* outputs[] = {out0.data(), out1.data()};
    effect->process(effect, nullptr, outputs, 512);
    EXPECT_EQ(firstAbove(out0), -1);
    EXPECT_EQ(firstAbove(out1), -1);
}

// The 129th event of a block finds no free slot.
TEST_F(SchedulerTest, QueueHolds128Events)
{
    loadDefault();
    for (int fillers : {127, 128})
    {
        for (int i = 0; i < fillers; ++i)
            host.queueMidi(0, 0xB0, 7, 100); // a controller the instrument ignores
        noteOn(10);
        const std::vector<float> out = render(1024);
        if (fillers == 127)
            expectOnsetAt(out, 10);
        else
            EXPECT_EQ(firstAbove(out), -1);
        silence();
    }
}

// Transport stop in real hosts: sustain off, all notes off and controller
// reset on all 16 channels in one list.
TEST_F(SchedulerTest, TransportStopSilencesEveryVoice)
{
    loadDefault();
    noteOn(0, 60);
    noteOn(0, 64);
    host.queueMidi(0, 0xB0, 64, 127);
    render(2048);
    for (uint8_t channel = 0; channel < 16; ++channel)
        for (uint8_t controller : {64, 123, 121})
            host.queueMidi(0, static_cast<uint8_t>(0xB0 | channel), controller, 0);
    const std::vector<float> out = render(8192);
    EXPECT_EQ(firstAbove(out, 0.0f, 4096), -1);
}

// A played note keeps sounding while the sustain pedal is down; the pedal
// counts as down only above 64.
TEST_F(SchedulerTest, SustainPedalHoldsReleasedNotes)
{
    loadDefault();
    for (uint8_t pedal : {64, 65})
    {
        host.queueMidi(0, 0xB0, 64, pedal);
        noteOn(0);
        noteOff(100);
        const std::vector<float> out = render(16384);
        const bool held = rms(out, 12000, 16384) > 0.01;
        EXPECT_EQ(held, pedal == 65) << int(pedal);
        host.queueMidi(0, 0xB0, 64, 0);
        silence();
    }
}

// The arpeggiator's steps follow the host tempo; a tempo of 0 (hosts
// without a transport) is ignored.
TEST_F(SchedulerTest, FollowsTheHostTempo)
{
    loadDefault();
    host.setParameter(49, 1.5f / 32.0f); // ArpMode Up
    host.setParameter(53, 0.5f);         // ArpNoteLen: half a step
    host.setParameter(24, 0.0f);         // AmpRelease: none

    const double at120 = stepLength(120.0);
    ASSERT_GT(at120, 0.0);
    EXPECT_NEAR(stepLength(60.0) / at120, 2.0, 0.02);
    const double at60 = stepLength(0.0);
    EXPECT_NEAR(at60 / at120, 2.0, 0.02);
    EXPECT_NEAR(stepLength(-30.0) / at120, 2.0, 0.02);
}

// Tempos below one beat per minute are no tempo a host offers; taken, they
// made the arpeggio's step lengths overflow to infinity and its step clock
// NaN. They are ignored like a tempo of 0.
TEST_F(SchedulerTest, IgnoresHostTemposBelowOneBeatPerMinute)
{
    loadDefault();
    host.setParameter(49, 1.5f / 32.0f); // ArpMode Up
    host.setParameter(53, 0.5f);         // ArpNoteLen: half a step
    host.setParameter(24, 0.0f);         // AmpRelease: none
    const double at120 = stepLength(120.0);
    ASSERT_GT(at120, 0.0);
    for (double tempo : {1e-40, 1e-6, 0.5})
        EXPECT_NEAR(stepLength(tempo) / at120, 1.0, 0.02) << tempo;
}

// Hosts without a rate send 0: such rates are ignored, and the instrument
// keeps playing at its pitch.
TEST_F(SchedulerTest, IgnoresSampleRatesOfZeroAndBelow)
{
    loadDefault();
    host.setParameter(11, 0.0f);
    host.setParameter(12, 0.0f);
    const int before = crossingsPerSecond();
    ASSERT_GT(before, 100);
    for (float rate : {0.0f, -44100.0f, std::nanf("")})
    {
        host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        const int after = crossingsPerSecond();
        EXPECT_NEAR(after, before, 1) << rate;
    }
}

// Rates below 8000 Hz are ignored as well (the effects are not designed for
// them); 8000 Hz itself is taken.
TEST_F(SchedulerTest, IgnoresSampleRatesBelow8000)
{
    loadDefault();
    host.setParameter(11, 0.0f);
    host.setParameter(12, 0.0f);
    const int before = crossingsPerSecond();
    ASSERT_GT(before, 100);
    for (float rate : {1000.0f, 1999.0f, 7999.9f})
    {
        host.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_NEAR(crossingsPerSecond(), before, 1) << rate;
    }
    host.dispatch(effSetSampleRate, 0, 0, nullptr, 8000.0f);
    EXPECT_GT(crossingsPerSecond(), 5 * before);
}

// A vector-path recording that the engine ends (its note is released)
// switches the VectorRecord parameter off in the next block, and the chunk
// then carries the recorded path.
TEST_F(SchedulerTest, EndedVectorRecordingSwitchesTheParameterOff)
{
    loadDefault();
    host.setParameter(130, 1.0f);
    noteOn(0);
    for (int step = 0; step < 10; ++step)
    {
        host.setParameter(138, step / 10.0f); // the pad moves while recording
        host.setParameter(139, 1.0f - step / 10.0f);
        render(4410);
    }
    EXPECT_EQ(host.getParameter(130), 1.0f);
    noteOff(0);
    render(1024);
    render(1024);
    EXPECT_EQ(host.getParameter(130), 0.0f);
    const std::vector<uint8_t> record = host.getChunk(true);
    ASSERT_EQ(record.size(), 4104u);
    int32_t pathLength;
    std::memcpy(&pathLength, record.data() + 4100, 4);
    EXPECT_GT(pathLength, 1);
}

// Pitch bend on any channel, over the default range of two semitones.
TEST_F(SchedulerTest, PitchBendFollowsTheWheel)
{
    loadDefault();
    host.setParameter(11, 0.0f);
    host.setParameter(12, 0.0f);
    const auto crossingsPerSecond = [this](uint8_t status, uint8_t lsb, uint8_t msb)
    {
        host.queueMidi(0, status, lsb, msb);
        noteOn(0, 69);
        const std::vector<float> out = render(44100 + 8192);
        silence();
        int crossings = 0;
        for (size_t i = 8193; i < out.size(); ++i)
            crossings += out[i - 1] < 0.0f && out[i] >= 0.0f;
        return double(crossings);
    };
    const double centre = crossingsPerSecond(0xE0, 0, 64);
    ASSERT_GT(centre, 100.0);
    struct Case
    {
        uint8_t status, lsb, msb;
        double semitones;
    };
    for (const Case& c : {Case{0xE0, 0, 0, -2.0}, Case{0xE5, 0, 0, -2.0},
                          Case{0xE0, 127, 127, 2.0 * 0.99987793}, Case{0xEF, 0, 64, 0.0}})
        EXPECT_NEAR(crossingsPerSecond(c.status, c.lsb, c.msb) / centre,
                    std::pow(2.0, c.semitones / 12.0), 0.005)
            << int(c.status) << " " << int(c.lsb) << " " << int(c.msb);
}

// Note-on with velocity 0 and note-off, whatever its velocity, end the note.
TEST_F(SchedulerTest, NoteOffForms)
{
    loadDefault();
    struct Case
    {
        uint8_t status, velocity;
    };
    for (const Case& c : {Case{0x80, 0}, Case{0x80, 127}, Case{0x90, 0}, Case{0x93, 0}})
    {
        noteOn(0);
        host.queueMidi(1000, c.status, 60, c.velocity);
        const std::vector<float> out = render(16384);
        EXPECT_GT(rms(out, 0, 1000), 0.01);
        EXPECT_EQ(firstAbove(out, 0.0f, 12000), -1) << int(c.status) << " " << int(c.velocity);
        silence();
    }
}
