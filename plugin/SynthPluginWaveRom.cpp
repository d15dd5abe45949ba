// The wave ROM files of one instance: the full "QMWaveRom.dat" or else the
// compact "QMWaveRom._dt" read from the install folder at start-up, and the
// full file written at shut-down once the compact one was read whole.
#include "plugin/SynthPlugin.h"

#include "platform/os/FileReplace.h"

#include <cstdio>

// Set once any instance of the process has read the compact wave ROM whole:
// every instance whose own waves were read whole then writes the full file
// when it is destroyed. Never cleared.
uint8_t gWaveRomNeedsWrite = 0;

namespace
{
const char* const kFullWaveRomName = "QMWaveRom.dat";
const char* const kCompactWaveRomName = "QMWaveRom._dt";
// The full file is shared data of the install: readable by everyone.
constexpr unsigned kWaveRomPermissions = 0644;
} // namespace

// The full file when it reads whole; otherwise the compact one, from which
// the full file is written at shut-down once it has been read whole. A file
// that ends early or is damaged leaves the slots after the damage empty.
void SynthPlugin::loadWaveRom()
{
    char path[kInstallPathSize];
    if (settings.composePath(path, kFullWaveRomName))
    {
        if (FILE* file = std::fopen(path, "rb"))
        {
            waveRomComplete = engine.waveRom.load(file, false);
            std::fclose(file);
            if (waveRomComplete) return;
        }
    }
    if (!settings.composePath(path, kCompactWaveRomName)) return;
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return;
    for (WaveSlot& slot : engine.waveRom.slots)
        slot.clearSamples();
    waveRomComplete = engine.waveRom.load(file, true);
    std::fclose(file);
    if (waveRomComplete) gWaveRomNeedsWrite = 1;
}

// Written through replaceFile, so that a failed or interrupted write never
// leaves a damaged full file.
void SynthPlugin::saveWaveRom()
{
    if (!gWaveRomNeedsWrite || !waveRomComplete) return;
    char path[kInstallPathSize];
    if (!settings.composePath(path, kFullWaveRomName)) return;
    replaceFile(path, kWaveRomPermissions,
                [this](FILE* file) { return engine.waveRom.save(file, false); });
}
