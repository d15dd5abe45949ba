// Builds Standard MIDI File images byte by byte for the reader and host
// tests: header, tracks of delta-timed events, and room for damage.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class SmfTrack
{
public:
    // A variable-length delta time followed by raw event bytes.
    SmfTrack& event(uint32_t delta, std::initializer_list<uint8_t> bytes)
    {
        deltaTime(delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    SmfTrack& tempo(uint32_t delta, uint32_t microsPerQuarter)
    {
        return event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microsPerQuarter >> 16),
                             static_cast<uint8_t>(microsPerQuarter >> 8),
                             static_cast<uint8_t>(microsPerQuarter)});
    }
    SmfTrack& end(uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
    SmfTrack& deltaTime(uint32_t value)
    {
        uint8_t groups[5];
        int count = 0;
        do
        {
            groups[count++] = value & 0x7F;
            value >>= 7;
        } while (value);
        while (count > 1)
            data.push_back(groups[--count] | 0x80);
        data.push_back(groups[0]);
        return *this;
    }

    std::vector<uint8_t> data;
};

inline void appendBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> buildSmf(uint16_t format, uint16_t division,
                                     const std::vector<SmfTrack>& tracks)
{
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    appendBigEndian(out, 6, 4);
    appendBigEndian(out, format, 2);
    appendBigEndian(out, static_cast<uint32_t>(tracks.size()), 2);
    appendBigEndian(out, division, 2);
    for (const SmfTrack& track : tracks)
    {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        appendBigEndian(out, static_cast<uint32_t>(track.data.size()), 4);
        out.insert(out.end(), track.data.begin(), track.data.end());
    }
    return out;
}
