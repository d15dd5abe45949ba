// The Standard MIDI File reader of the headless host: any bytes parse or
// are refused with a reason; a parsed song is in time order and its times
// are finite and grow with the ticks.
#include "FuzzSupport.h"
#include "tools/qmrender/MidiFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MidiSong song;
    std::string error;
    if (!parseMidiFile(data, size, song, error))
    {
        fuzz::require(!error.empty(), "a refused file gives a reason");
        return 0;
    }
    for (size_t i = 1; i < song.events.size(); ++i)
        fuzz::require(song.events[i - 1].tick <= song.events[i].tick, "events in tick order");
    double last = 0.0;
    for (const MidiEvent& event : song.events)
    {
        fuzz::require(event.length == 2 || event.length == 3, "messages of two or three bytes");
        const double seconds = song.secondsAt(event.tick);
        fuzz::require(std::isfinite(seconds) && seconds >= last, "times grow with the ticks");
        last = seconds;
    }
    const double length = song.lengthSeconds();
    fuzz::require(std::isfinite(length), "a finite length");
    for (double at : {0.0, length / 2, length})
    {
        fuzz::require(std::isfinite(song.ticksAtSeconds(at)), "finite ticks at a time");
        fuzz::require(std::isfinite(song.quartersAtSeconds(at)), "finite quarters at a time");
        fuzz::require(std::isfinite(song.bpmAtSeconds(at)), "finite tempo at a time");
    }
    return 0;
}
