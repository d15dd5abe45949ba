// The 72 waves of the wave ROM, in slot order: the oscillators reach slots
// 0 to 66, so the most useful waves come first.
#pragma once

#include <string>
#include <vector>

struct WaveDesign
{
    std::string name;    // at most 23 characters
    std::string comment; // how the wave was made, at most 127 characters
    std::vector<float> cycle;
};

std::vector<WaveDesign> buildWaveCatalog();
