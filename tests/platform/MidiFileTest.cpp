// The MIDI file reader: both formats, running status, tempo map and the
// refusal of damaged files.
#include "tools/qmrender/MidiFile.h"
#include "platform/SmfBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace
{

MidiSong parse(const std::vector<uint8_t>& bytes)
{
    MidiSong song;
    std::string error;
    EXPECT_TRUE(parseMidiFile(bytes.data(), bytes.size(), song, error)) << error;
    return song;
}

TEST(MidiFile, FormatZeroWithRunningStatusAndMetaInBetween)
{
    SmfTrack track;
    track.event(0, {0x90, 60, 100})
        .event(10, {62, 90})                 // running status
        .event(0, {0xFF, 0x01, 2, 'h', 'i'}) // a text event keeps running status
        .event(5, {64, 80})
        .event(0, {0xC1, 5}) // one data byte
        .event(7, {0xE0, 0, 64})
        .end(3);
    MidiSong song = parse(buildSmf(0, 96, {track}));
    ASSERT_EQ(song.events.size(), 5u);
    EXPECT_EQ(song.events[1].tick, 10u);
    EXPECT_EQ(song.events[1].bytes[0], 0x90);
    EXPECT_EQ(song.events[1].bytes[1], 62);
    EXPECT_EQ(song.events[2].tick, 15u);
    EXPECT_EQ(song.events[2].bytes[2], 80);
    EXPECT_EQ(song.events[3].length, 2);
    EXPECT_EQ(song.events[3].bytes[1], 5);
    EXPECT_EQ(song.events[4].tick, 22u);
    EXPECT_EQ(song.endTick, 25u);
    ASSERT_EQ(song.tempos.size(), 1u);
    EXPECT_EQ(song.tempos[0].microsPerQuarter, 500000u);
}

TEST(MidiFile, FormatOneMergesTracksByTickThenTrack)
{
    SmfTrack conductor;
    conductor.tempo(0, 1000000).tempo(96, 250000).end(); // 60 bpm, then 240 bpm
    SmfTrack a, b;
    a.event(48, {0x90, 60, 1}).event(48, {0x80, 60, 0}).end();
    b.event(96, {0x91, 40, 2}).event(96, {0x81, 40, 0}).end();
    MidiSong song = parse(buildSmf(1, 96, {conductor, a, b}));
    ASSERT_EQ(song.events.size(), 4u);
    EXPECT_EQ(song.events[0].tick, 48u);
    EXPECT_EQ(song.events[1].bytes[0], 0x80); // track a's event at tick 96 comes first
    EXPECT_EQ(song.events[2].bytes[0], 0x91);
    EXPECT_EQ(song.events[3].tick, 192u);

    // One second per quarter up to tick 96, then a quarter second.
    EXPECT_DOUBLE_EQ(song.secondsAt(48), 0.5);
    EXPECT_DOUBLE_EQ(song.secondsAt(96), 1.0);
    EXPECT_DOUBLE_EQ(song.secondsAt(192), 1.25);
    EXPECT_DOUBLE_EQ(song.lengthSeconds(), 1.25);
    EXPECT_DOUBLE_EQ(song.ticksAtSeconds(1.125), 144.0);
    EXPECT_DOUBLE_EQ(song.quartersAtSeconds(1.125), 1.5);
    EXPECT_DOUBLE_EQ(song.bpmAtSeconds(0.9), 60.0);
    EXPECT_DOUBLE_EQ(song.bpmAtSeconds(1.1), 240.0);
}

TEST(MidiFile, TempoMapStartsAt120AndTheLastChangeAtATickCounts)
{
    SmfTrack track;
    track.event(0, {0x90, 60, 100})
        .tempo(96, 250000)
        .tempo(0, 1000000) // replaces the one before at the same tick
        .event(96, {0x80, 60, 0})
        .end();
    MidiSong song = parse(buildSmf(0, 96, {track}));
    ASSERT_EQ(song.tempos.size(), 2u);
    EXPECT_DOUBLE_EQ(song.secondsAt(96), 0.5);
    EXPECT_DOUBLE_EQ(song.secondsAt(192), 1.5);
    EXPECT_DOUBLE_EQ(song.bpmAtSeconds(0.25), 120.0);
    EXPECT_DOUBLE_EQ(song.bpmAtSeconds(0.5), 60.0);
    EXPECT_DOUBLE_EQ(song.quartersAtSeconds(1.0), 1.5);
}

TEST(MidiFile, SmpteDivisionCountsTicksPerSecond)
{
    SmfTrack track;
    track.event(50, {0x90, 60, 100}).end();
    // 25 frames per second (stored as -25), 40 ticks per frame: 1000 ticks/s.
    MidiSong song = parse(buildSmf(0, static_cast<uint16_t>((256 - 25) << 8 | 40), {track}));
    EXPECT_DOUBLE_EQ(song.secondsAt(50), 0.05);
}

TEST(MidiFile, UnknownChunksAndSysexAreSkipped)
{
    SmfTrack track;
    track.event(0, {0xF0, 3, 0x7E, 0x7F, 0xF7}).event(4, {0x90, 1, 2}).end();
    std::vector<uint8_t> bytes = buildSmf(0, 96, {track});
    std::vector<uint8_t> withJunk(bytes.begin(), bytes.begin() + 14);
    withJunk.insert(withJunk.end(), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 9, 9});
    withJunk.insert(withJunk.end(), bytes.begin() + 14, bytes.end());
    MidiSong song = parse(withJunk);
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(song.events[0].tick, 4u);
}

struct Damage
{
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reasonPart;
};

std::vector<uint8_t> goodFile()
{
    SmfTrack track;
    track.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end();
    return buildSmf(0, 96, {track});
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep)
{
    bytes.resize(keep);
    return bytes;
}

std::vector<uint8_t> patched(std::vector<uint8_t> bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

TEST(MidiFile, DamagedFilesAreRefusedWithAReason)
{
    SmfTrack noStatus;
    noStatus.event(0, {60, 100}).end();
    SmfTrack longDelta;
    longDelta.data = {0x80, 0x80, 0x80, 0x80, 0x01, 0x90, 1, 2}; // a delta of five bytes
    longDelta.end();
    SmfTrack missingData;
    missingData.event(0, {0x90, 60, 0x90}).end();
    SmfTrack systemByte;
    systemByte.event(0, {0xF8}).end();
    SmfTrack shortMessage;
    shortMessage.event(0, {0x90, 60});
    std::vector<uint8_t> good = goodFile();
    const Damage cases[] = {
        {"empty", {}, "MThd"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'}, "MThd"},
        {"header cut", cut(good, 10), "header"},
        {"track cut", cut(good, good.size() - 3), "ends before track 1"},
        {"format 2", patched(good, 9, 2), "format 2"},
        {"division 0", patched(patched(good, 12, 0), 13, 0), "division"},
        {"format 0 with two tracks", patched(good, 11, 2), "tracks"},
        {"no tracks", patched(good, 11, 0), "tracks"},
        {"missing second track", patched(patched(good, 9, 1), 11, 2), "ends before track 2"},
        {"data byte without status", buildSmf(0, 96, {noStatus}), "without a status"},
        {"delta of five bytes", buildSmf(0, 96, {longDelta}), "cut short"},
        {"system byte", buildSmf(0, 96, {systemByte}), "0xF8"},
        {"status byte as data", buildSmf(0, 96, {missingData}), "lacks a data byte"},
        {"message cut by the chunk end", buildSmf(0, 96, {shortMessage}), "cut short"},
    };
    for (const Damage& damage : cases)
    {
        MidiSong song;
        std::string error;
        EXPECT_FALSE(parseMidiFile(damage.bytes.data(), damage.bytes.size(), song, error))
            << damage.what;
        EXPECT_NE(error.find(damage.reasonPart), std::string::npos) << damage.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << damage.what;
    }
}

TEST(MidiFile, ReadingNamesTheFile)
{
    MidiSong song;
    std::string error;
    EXPECT_FALSE(readMidiFile("/nonexistent/song.mid", song, error));
    EXPECT_NE(error.find("/nonexistent/song.mid"), std::string::npos);

    auto path = std::filesystem::temp_directory_path() / "qm_midifile_test.mid";
    std::vector<uint8_t> bytes = goodFile();
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    EXPECT_TRUE(readMidiFile(path.string(), song, error)) << error;
    EXPECT_EQ(song.events.size(), 2u);
    std::filesystem::remove(path);
}

} // namespace

namespace
{

TEST(MidiFile, DemoSongIsAHalfMinuteOfFourTracks)
{
    MidiSong song;
    std::string error;
    ASSERT_TRUE(readMidiFile(QM_SOURCE_DIR "/resources/demo/demo.mid", song, error)) << error;
    EXPECT_EQ(song.format, 1);
    EXPECT_EQ(song.trackCount, 4);
    EXPECT_GT(song.lengthSeconds(), 20.0);
    EXPECT_LT(song.lengthSeconds(), 40.0);
    EXPECT_GT(song.tempos.size(), 2u);
    int noteOns = 0, channels = 0;
    for (const MidiEvent& event : song.events)
        if ((event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] > 0)
        {
            ++noteOns;
            channels |= 1 << (event.bytes[0] & 0x0F);
        }
    EXPECT_GT(noteOns, 100);
    EXPECT_EQ(channels, 0b111);
}

} // namespace
