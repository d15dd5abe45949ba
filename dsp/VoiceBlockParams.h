// The per-block record a voice hands to its sound generators. The voice
// rebuilds it every block on its stack: the shared part once, then the
// oscillator part before each of its three oscillators (which read it by
// pointer), and finally six of its inputs go by value to the voice filter
// bank. Nothing in it outlives the block.
#pragma once

#include <cstdint>

// A modulatable input: a scalar plus, when a modulation slot drives its
// destination, that destination's buffer (null otherwise). The input at a
// sample is value + mod[sample].
struct ModInput
{
    float* mod = nullptr;
    float value = 0.0f;
};

struct VoiceBlockParams
{
    float* pitchMod = nullptr;    // destination "Pitch", octaves
    float frequency = 0.0f;       // this oscillator's frequency in Hz before modulation
    float* oscPitchMod = nullptr; // "Pitch OSC2" / "Pitch OSC3", octaves; null for oscillator 1
    float cutoffKeyscale = 0.0f;  // added into cutoff.value by the voice before the filter bank
    ModInput cutoff;
    ModInput cutoff2;
    ModInput resonance;
    ModInput resonance2;
    ModInput filterMix;
    float* fmInput = nullptr; // the modulator's four-times-rate block, for oscillator 1 only
    ModInput fmDepth;
    ModInput clone; // clone detune in semitones
    ModInput pan;
    float syncFrequency = 0.0f; // oscillator 1's frequency in Hz, the hard-sync master
    uint8_t invert = 0;         // subtract the clone instead of adding it
    uint8_t sync = 0;           // hard sync to syncFrequency
    uint8_t fullRate = 0;       // write every sample, not only the even ones
};
