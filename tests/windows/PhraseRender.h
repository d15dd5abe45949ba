// A fixed musical phrase rendered through a loaded plug-in: the same notes,
// programs, rate and blocks on every platform, so that the Windows DLL's
// output can be set beside the Linux library's sample by sample.
#pragma once

#include "tools/qmrender/PluginHost.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr double kPhraseSampleRate = 44100.0;
inline constexpr int32_t kPhraseBlock = 300; // not a power of two: pieces split mid-block

// The programs the phrase is played on, one after the other.
std::vector<int32_t> phrasePrograms();

// Starts the loaded plug-in and plays the phrase on every phrase program;
// the outputs, interleaved (left, right), one program after the other.
std::vector<float> renderPhrase(PluginHost& host);

// Raw little-endian floats, as the two builds exchange them.
bool writeFloats(const std::string& path, const std::vector<float>& samples);
bool readFloats(const std::string& path, std::vector<float>& samples);
