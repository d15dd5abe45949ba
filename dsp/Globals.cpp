#include "dsp/Globals.h"

int32_t gSampleRate = 44100;
float gTempo = 120.0f;
float gSongPosition = 0.0f;
