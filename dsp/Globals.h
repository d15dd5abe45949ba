// Process-wide values every unit reads: the host sample rate and tempo and
// the song position at the last tempo change. The plug-in shell writes them;
// they live here, at the bottom of the build, so that every layer can read
// them without depending on the shell.
#pragma once

#include <cstdint>

extern int32_t gSampleRate; // samples per second, 44100 until the host sets one
extern float gTempo;        // beats per minute, 120 until the host reports one
extern float gSongPosition; // quarter notes, taken at the last tempo change

// Samples per host sample of the voices and the mix until the decimators:
// the oscillators, the filter bank and the distortion run at four times the
// host rate.
constexpr int kOversampling = 4;
