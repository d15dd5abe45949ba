// Standard MIDI Files (format 0 and 1) read into one time-ordered list of
// channel messages and a tempo map; times in ticks, converted to seconds
// through the tempo changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MidiEvent
{
    uint64_t tick;
    uint8_t bytes[3]; // status and up to two data bytes, unused ones 0
    uint8_t length;   // 2 or 3
};

struct TempoChange
{
    uint64_t tick;
    uint32_t microsPerQuarter;
    double seconds = 0.0; // time of the change, filled in by the reader
};

struct MidiSong
{
    int format = 0;
    int trackCount = 0;
    uint32_t ticksPerQuarter = 480;   // unused with SMPTE time
    double smpteTicksPerSecond = 0.0; // > 0 for SMPTE time
    // Channel messages of all tracks, by tick; at the same tick in track
    // order and then file order.
    std::vector<MidiEvent> events;
    // By tick, the first at tick 0 (120 beats per minute when the file
    // gives none there); of several changes at one tick the last counts.
    std::vector<TempoChange> tempos{{0, 500000}};
    uint64_t endTick = 0; // the latest event or end of track

    // Time of a tick in seconds, and the tick (with fraction) and tempo in
    // beats per minute at a time.
    double secondsAt(uint64_t tick) const;
    double ticksAtSeconds(double seconds) const;
    double quartersAtSeconds(double seconds) const;
    double bpmAtSeconds(double seconds) const;
    double lengthSeconds() const { return secondsAt(endTick); }
};

// Parses a whole file image. False with a one-line reason (without the
// file name) for anything that is not a well-formed format 0 or 1 file.
bool parseMidiFile(const uint8_t* data, size_t size, MidiSong& song, std::string& error);

// Reads and parses a file; the reason names the file.
bool readMidiFile(const std::string& path, MidiSong& song, std::string& error);
