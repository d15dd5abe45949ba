// The compact wave ROM the build generates, loaded once per test process
// through the same path the plug-in takes (compact form, levels rebuilt).
#pragma once

#include "dsp/WaveSlot.h"

#include <cstdio>
#include <string>

inline std::string generatedWaveRomPath()
{
    return std::string(QM_BUNDLE_DIR) + "/QMWaveRom._dt";
}

// Null when the file is missing or does not load whole.
inline const WaveRom* generatedWaveRom()
{
    static const WaveRom* rom = []() -> const WaveRom*
    {
        static WaveRom loaded;
        FILE* file = std::fopen(generatedWaveRomPath().c_str(), "rb");
        if (file == nullptr) return nullptr;
        const bool whole = loaded.load(file, true) && std::fgetc(file) == EOF;
        std::fclose(file);
        return whole ? &loaded : nullptr;
    }();
    return rom;
}
