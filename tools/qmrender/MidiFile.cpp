// The MIDI file reader: chunks, variable-length numbers, running status,
// meta and system-exclusive events, and the tempo map built from the
// tempo meta events.
#include "tools/qmrender/MidiFile.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{

// Larger files are refused rather than read into memory.
constexpr size_t kMaxFileBytes = 64u << 20;

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}

    size_t position() const { return at; }
    size_t remaining() const { return size - at; }
    bool atEnd() const { return at >= size; }

    bool byte(uint8_t& value)
    {
        if (at >= size) return false;
        value = data[at++];
        return true;
    }
    bool bigEndian(int bytes, uint32_t& value)
    {
        if (remaining() < static_cast<size_t>(bytes)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | data[at++];
        return true;
    }
    // At most four bytes, as the file format allows.
    bool variableLength(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            uint8_t b;
            if (!byte(b)) return false;
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool skip(size_t bytes)
    {
        if (remaining() < bytes) return false;
        at += bytes;
        return true;
    }
    bool tag(const char* expected)
    {
        if (remaining() < 4) return false;
        bool same = std::equal(expected, expected + 4, data + at);
        return same;
    }
    const uint8_t* here() const { return data + at; }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

struct TrackEvent
{
    MidiEvent event;
    int track;
    size_t order;
};

double secondsPerTick(const TempoChange& change, const MidiSong& song)
{
    return 1e-6 * change.microsPerQuarter / song.ticksPerQuarter;
}

int dataBytesOf(uint8_t status)
{
    return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
}

bool readTrack(Reader& track, int trackIndex, std::vector<TrackEvent>& events,
               std::vector<TempoChange>& tempos, uint64_t& endTick, std::string& error)
{
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    char where[48];
    while (!track.atEnd())
    {
        std::snprintf(where, sizeof(where), "track %d at byte %zu", trackIndex + 1,
                      track.position());
        uint32_t delta;
        uint8_t first;
        if (!track.variableLength(delta) || !track.byte(first))
        {
            error = std::string("an event is cut short in ") + where;
            return false;
        }
        tick += delta;
        endTick = std::max(endTick, tick);
        if (first == 0xFF)
        {
            uint8_t type;
            uint32_t length;
            if (!track.byte(type) || !track.variableLength(length) || track.remaining() < length)
            {
                error = std::string("a meta event is cut short in ") + where;
                return false;
            }
            const uint8_t* body = track.here();
            track.skip(length);
            if (type == 0x2F) return true; // end of track; anything after it is ignored
            uint32_t micros = length >= 3 ? (body[0] << 16) | (body[1] << 8) | body[2] : 0;
            if (type == 0x51 && micros > 0) tempos.push_back({tick, micros});
            continue;
        }
        if (first == 0xF0 || first == 0xF7)
        {
            uint32_t length;
            if (!track.variableLength(length) || !track.skip(length))
            {
                error = std::string("a system-exclusive event is cut short in ") + where;
                return false;
            }
            continue;
        }
        if (first >= 0xF0)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "unexpected status byte 0x%02X in %s", first, where);
            error = text;
            return false;
        }
        MidiEvent event{tick, {0, 0, 0}, 0};
        int dataIndex = 1;
        if (first & 0x80)
            runningStatus = first;
        else
        {
            if (!runningStatus)
            {
                error = std::string("a data byte without a status byte in ") + where;
                return false;
            }
            event.bytes[1] = first;
            dataIndex = 2;
        }
        event.bytes[0] = runningStatus;
        event.length = static_cast<uint8_t>(1 + dataBytesOf(runningStatus));
        for (; dataIndex < event.length; ++dataIndex)
        {
            if (!track.byte(event.bytes[dataIndex]))
            {
                error = std::string("a channel message is cut short in ") + where;
                return false;
            }
            if (event.bytes[dataIndex] & 0x80)
            {
                error = std::string("a channel message lacks a data byte in ") + where;
                return false;
            }
        }
        events.push_back({event, trackIndex, events.size()});
    }
    return true; // a track without an end-of-track event ends with its chunk
}

} // namespace

bool parseMidiFile(const uint8_t* data, size_t size, MidiSong& song, std::string& error)
{
    song = MidiSong{};
    Reader file(data, size);
    uint32_t headerLength, format, trackCount, division;
    if (!file.tag("MThd"))
    {
        error = "not a MIDI file (no MThd header)";
        return false;
    }
    file.skip(4);
    if (!file.bigEndian(4, headerLength) || headerLength < 6 || file.remaining() < headerLength)
    {
        error = "the MIDI file header is cut short";
        return false;
    }
    file.bigEndian(2, format);
    file.bigEndian(2, trackCount);
    file.bigEndian(2, division);
    file.skip(headerLength - 6);
    if (format > 1)
    {
        error = "MIDI file format " + std::to_string(format) + " is not supported (only 0 and 1)";
        return false;
    }
    if (trackCount == 0 || (format == 0 && trackCount != 1))
    {
        error = "the MIDI file header declares " + std::to_string(trackCount) + " tracks";
        return false;
    }
    if (division & 0x8000)
    {
        int framesPerSecond = 256 - static_cast<int>(division >> 8); // stored negated
        int ticksPerFrame = static_cast<int>(division & 0xFF);
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
        {
            error = "the MIDI file has an invalid SMPTE time division";
            return false;
        }
        // 29 stands for 29.97 frames per second (drop frame).
        song.smpteTicksPerSecond =
            (framesPerSecond == 29 ? 29.97 : framesPerSecond) * ticksPerFrame;
    }
    else if (division == 0)
    {
        error = "the MIDI file has a time division of 0";
        return false;
    }
    else
        song.ticksPerQuarter = division;
    song.format = static_cast<int>(format);
    song.trackCount = static_cast<int>(trackCount);

    std::vector<TrackEvent> events;
    int tracksRead = 0;
    while (tracksRead < song.trackCount)
    {
        uint32_t length;
        bool isTrack = file.tag("MTrk");
        if (file.remaining() < 8 || !file.skip(4) || !file.bigEndian(4, length) ||
            file.remaining() < length)
        {
            error = "the MIDI file ends before track " + std::to_string(tracksRead + 1) + " of " +
                    std::to_string(song.trackCount);
            return false;
        }
        Reader chunk(file.here(), length);
        file.skip(length);
        if (!isTrack) continue; // unknown chunks are skipped
        if (!readTrack(chunk, tracksRead, events, song.tempos, song.endTick, error)) return false;
        ++tracksRead;
    }

    std::stable_sort(events.begin(), events.end(),
                     [](const TrackEvent& a, const TrackEvent& b)
                     {
                         if (a.event.tick != b.event.tick) return a.event.tick < b.event.tick;
                         return a.track != b.track ? a.track < b.track : a.order < b.order;
                     });
    song.events.reserve(events.size());
    for (const TrackEvent& e : events)
        song.events.push_back(e.event);
    std::stable_sort(song.tempos.begin(), song.tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
    // Of several changes at one tick only the last is kept; the song's
    // default at tick 0 comes first, so a change there replaces it.
    std::vector<TempoChange> tempos;
    for (const TempoChange& change : song.tempos)
    {
        if (!tempos.empty() && tempos.back().tick == change.tick) tempos.pop_back();
        tempos.push_back(change);
    }
    for (size_t k = 1; k < tempos.size(); ++k)
        tempos[k].seconds = tempos[k - 1].seconds + (tempos[k].tick - tempos[k - 1].tick) *
                                                        secondsPerTick(tempos[k - 1], song);
    song.tempos = std::move(tempos);
    return true;
}

bool readMidiFile(const std::string& path, MidiSong& song, std::string& error)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && data.size() <= kMaxFileBytes)
        data.insert(data.end(), buffer, buffer + got);
    bool failed = std::ferror(file);
    std::fclose(file);
    if (failed || data.size() > kMaxFileBytes)
    {
        error = failed ? "cannot read " + path : path + " is too large for a MIDI file";
        return false;
    }
    if (!parseMidiFile(data.data(), data.size(), song, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// Tempo map ---------------------------------------------------------------
// With SMPTE time the ticks are plain time; the tempo events then only
// give the beat the host reports.

namespace
{

// The tempo change in force at a tick, or at a time.
const TempoChange& changeAtTick(const std::vector<TempoChange>& tempos, double tick)
{
    auto after = std::upper_bound(tempos.begin(), tempos.end(), tick,
                                  [](double t, const TempoChange& c) { return t < c.tick; });
    return after == tempos.begin() ? tempos.front() : *(after - 1);
}

const TempoChange& changeAtSeconds(const std::vector<TempoChange>& tempos, double seconds)
{
    auto after = std::upper_bound(tempos.begin(), tempos.end(), seconds,
                                  [](double s, const TempoChange& c) { return s < c.seconds; });
    return after == tempos.begin() ? tempos.front() : *(after - 1);
}

} // namespace

double MidiSong::secondsAt(uint64_t tick) const
{
    if (smpteTicksPerSecond > 0.0) return tick / smpteTicksPerSecond;
    const TempoChange& change = changeAtTick(tempos, static_cast<double>(tick));
    return change.seconds + (tick - change.tick) * secondsPerTick(change, *this);
}

double MidiSong::ticksAtSeconds(double seconds) const
{
    if (smpteTicksPerSecond > 0.0) return seconds * smpteTicksPerSecond;
    const TempoChange& change = changeAtSeconds(tempos, seconds);
    return change.tick + (seconds - change.seconds) / secondsPerTick(change, *this);
}

double MidiSong::quartersAtSeconds(double seconds) const
{
    if (smpteTicksPerSecond > 0.0) return seconds * bpmAtSeconds(seconds) / 60.0;
    return ticksAtSeconds(seconds) / ticksPerQuarter;
}

double MidiSong::bpmAtSeconds(double seconds) const
{
    if (smpteTicksPerSecond > 0.0) return 60e6 / tempos.front().microsPerQuarter;
    return 60e6 / changeAtSeconds(tempos, seconds).microsPerQuarter;
}
