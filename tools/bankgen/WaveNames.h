// The names of the wave ROM's 72 slots, read from a wave ROM file (compact
// or full form), so that program sources can pick an oscillator's wave by name.
#pragma once

#include <string>
#include <vector>

inline constexpr int kWaveSlots = 72;

// Reads the slot names of the wave ROM file at path. Returns false with a
// message when the file cannot be read or is neither form of the ROM.
bool readWaveNames(const std::string& path, std::vector<std::string>& names, std::string& error);
