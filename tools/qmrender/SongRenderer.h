// Plays a MIDI song through a loaded plug-in block by block: each event
// goes to the plug-in in the block it falls in, at its exact sample offset,
// and the host's time record follows the song's tempo map.
#pragma once

#include "tools/qmrender/MidiFile.h"
#include "tools/qmrender/PluginHost.h"

#include <cstdint>
#include <functional>
#include <string>

struct RenderOptions
{
    double sampleRate = 44100.0;
    int32_t blockSize = 512;
    int32_t program = -1;     // chosen before playing when 0 or more
    double tailSeconds = 2.0; // rendered after the song's end
    // A longer song (an absurd delta time, say) is refused.
    double maxSeconds = 3600.0;
};

// Receives each rendered block (left, right; right is left for a mono
// plug-in); returning false stops the render.
using BlockSink = std::function<bool(const float* left, const float* right, int32_t frames)>;
// Called after each block with the frames done and the total.
using RenderProgress = std::function<void(int64_t done, int64_t total)>;

// The first sample of an event at `tick`.
int64_t eventSample(const MidiSong& song, uint64_t tick, double sampleRate);
// Song length plus tail, in frames.
int64_t renderLength(const MidiSong& song, const RenderOptions& options);

// Starts the loaded plug-in with the options and renders the whole song.
// False with a one-line reason for bad options, a song longer than
// maxSeconds, a program the plug-in does not have, a plug-in without
// outputs, or a sink that stopped.
bool renderSong(PluginHost& host, const MidiSong& song, const RenderOptions& options,
                const BlockSink& sink, const RenderProgress& progress, std::string& error);
