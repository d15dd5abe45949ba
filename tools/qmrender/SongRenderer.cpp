// Block loop of the song renderer.
#include "tools/qmrender/SongRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

int64_t eventSample(const MidiSong& song, uint64_t tick, double sampleRate)
{
    return static_cast<int64_t>(std::llround(song.secondsAt(tick) * sampleRate));
}

int64_t renderLength(const MidiSong& song, const RenderOptions& options)
{
    double tail = std::max(options.tailSeconds, 0.0);
    return eventSample(song, song.endTick, options.sampleRate) +
           static_cast<int64_t>(std::llround(tail * options.sampleRate));
}

bool renderSong(PluginHost& host, const MidiSong& song, const RenderOptions& options,
                const BlockSink& sink, const RenderProgress& progress, std::string& error)
{
    if (!host.isLoaded())
    {
        error = "no plug-in loaded";
        return false;
    }
    const int64_t total = renderLength(song, options);
    if (total > options.maxSeconds * options.sampleRate)
    {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "the song and its tail last %.0f s, more than the %.0f s rendered at most",
                      total / options.sampleRate, options.maxSeconds);
        error = text;
        return false;
    }
    if (!host.start(options.sampleRate, options.blockSize))
    {
        error = "invalid sample rate or block size";
        return false;
    }
    if (host.numOutputs() < 1)
    {
        error = "the plug-in has no outputs";
        return false;
    }
    if (options.program >= 0)
    {
        if (options.program >= host.effect()->numPrograms)
        {
            error = "program " + std::to_string(options.program) +
                    " does not exist (the plug-in has " +
                    std::to_string(host.effect()->numPrograms) + ")";
            return false;
        }
        host.setProgram(options.program);
    }

    const float* left = host.output(0);
    const float* right = host.numOutputs() > 1 ? host.output(1) : left;
    size_t next = 0;
    for (int64_t done = 0; done < total;)
    {
        int32_t frames = static_cast<int32_t>(std::min<int64_t>(options.blockSize, total - done));
        for (; next < song.events.size(); ++next)
        {
            const MidiEvent& event = song.events[next];
            int64_t at = eventSample(song, event.tick, options.sampleRate);
            if (at >= done + frames) break;
            host.queueMidi(static_cast<int32_t>(at - done), event.bytes[0], event.bytes[1],
                           event.bytes[2]);
        }
        double seconds = done / options.sampleRate;
        host.setTempo(song.bpmAtSeconds(seconds));
        host.setPosition(static_cast<double>(done), song.quartersAtSeconds(seconds));
        host.process(frames);
        if (!sink(left, right, frames))
        {
            error = "writing the output failed";
            return false;
        }
        done += frames;
        if (progress) progress(done, total);
    }
    host.stop();
    return true;
}
