// What one MIDI message does to the engine: notes, pressure, the controllers
// the instrument listens to (mod wheel, 2 to 6, sustain, all notes off) and
// pitch bend. Every channel is treated alike.
#pragma once

#include "platform/vst2/Vst2Abi.h"

struct SynthEngine;

void applyMidiEvent(SynthEngine& engine, const VstMidiEvent& event);
