// The modulation vocabulary of the voices: the 22 sources and 20
// destinations of the eight-slot modulation matrix, with the texts the
// editor lists them by, and the writer through which one voice render fills
// the engine's shared destination buffers. Within one render the first write
// to a destination replaces the buffer's content and every later write adds
// to it; a destination nobody wrote reads as absent (a null buffer).
#pragma once

#include "dsp/Buffers.h"

#include <cstdint>

enum class ModSource : int32_t
{
    NoSource = 0,
    Amp = 1,
    MultiEnv1 = 2,
    MultiEnv2 = 3,
    Env1 = 4,
    PadX = 5,
    PadY = 6,
    Velocity = 7,
    Random = 8,
    PolyPressure = 9,
    Keyscale = 10,
    Modwheel = 11,
    CC2 = 12,
    CC3 = 13,
    CC4 = 14,
    CC5 = 15,
    CC6 = 16,
    ChPressure = 17,
    VPad1 = 18,
    VPad2 = 19,
    VPad3 = 20,
    FilterEnv = 21,
};

enum class ModDestination : int32_t
{
    NoDest = 0,
    Amp = 1,
    Pitch = 2,
    PitchOsc2 = 3,
    PitchOsc3 = 4,
    Cutoff = 5,
    Resonance = 6,
    Multi1Speed = 7,
    Multi2Speed = 8,
    FMLevel = 9,
    PhaserFreq = 10,
    ChorusTime = 11,
    ModNextAmt = 12,
    Cutoff2 = 13,
    FilterMix = 14,
    Pan = 15,
    Clone1 = 16,
    Clone2 = 17,
    Clone3 = 18,
    Resonance2 = 19,
};

constexpr int kNumModSources = 22;
constexpr int kNumModDestinations = 20;
constexpr int kModSlots = 8;

// Menu texts, indexed by the enumerators' numbers.
extern const char* const modSourceNames[kNumModSources];
extern const char* const modDestinationNames[kNumModDestinations];

constexpr int modIndex(ModSource s)
{
    return static_cast<int>(s);
}
constexpr int modIndex(ModDestination d)
{
    return static_cast<int>(d);
}

// A slot takes part when both ends are set and in range.
inline bool modSlotComplete(int source, int destination)
{
    return source > 0 && source < kNumModSources && destination > 0 &&
           destination < kNumModDestinations;
}

// Writes destinations for one voice render of n host samples.
struct ModDestinationWriter
{
    ModBuffer* buffers; // the engine's kNumModDestinations buffers
    int n;
    uint8_t written[kNumModDestinations] = {};

    ModDestinationWriter(ModBuffer* destinationBuffers, int count)
        : buffers(destinationBuffers), n(count)
    {
    }

    bool isWritten(ModDestination d) const { return written[modIndex(d)] != 0; }
    // The destination's samples when this render wrote it, else null.
    float* buffer(ModDestination d) const
    {
        return isWritten(d) ? buffers[modIndex(d)].out : nullptr;
    }

    // scale * source[i], or source[i] itself when scale is exactly 1.
    void writeScaled(ModDestination d, const float* source, float scale);
    void writeConstant(ModDestination d, float value);
    // Adds value to every sample of a destination already written.
    void addConstant(ModDestination d, float value);

private:
    // Grows the buffer for n samples; true when the write replaces.
    bool begin(ModDestination d);
};
