// The modulation matrix's vocabulary: the 22 sources and 20 destinations,
// and the texts the editor lists them by. Header-only, so that build tools
// can read the texts without linking the engine.
#pragma once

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
inline constexpr const char* modSourceNames[kNumModSources] = {
    "No source", "Amp",          "MultiEnv1", "MultiEnv2", "Env1",  "PadX",      "PadY", "Velocity",
    "Random",    "PolyPressure", "Keyscale",  "Modwheel",  "CC2",   "CC3",       "CC4",  "CC5",
    "CC6",       "Ch.Pressure",  "VPad1",     "VPad2",     "VPad3", "FilterEnv",
};

inline constexpr const char* modDestinationNames[kNumModDestinations] = {
    "No Dest",     "Amp",         "Pitch",   "Pitch OSC2", "Pitch OSC3", "Cutoff",     "Resonance",
    "Multi1Speed", "Multi2Speed", "FMLevel", "PhaserFreq", "ChorusTime", "ModNextAmt", "Cutoff2",
    "FilterMix",   "Pan",         "Clone1",  "Clone2",     "Clone3",     "Resonance2",
};
