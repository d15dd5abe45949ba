// The wave ROM files of one instance: the full "QMWaveRom.dat" or else the
// compact "QMWaveRom._dt" read from the install folder at start-up, and the
// full file written at shut-down once the compact one was read whole.
#include "plugin/SynthPlugin.h"

#include "platform/os/FileReplace.h"
#include "platform/os/RegularFile.h"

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

// The full file when it reads whole with sound samples and holds what the
// compact file gives; otherwise the compact one, from which the full file is
// written at shut-down once it has been read whole. The full file is only a
// cache of the compact one: one that lost its contents (zero-filled by a
// power loss) or holds damaged samples gives way to it. A file that ends
// early leaves the slots after the damage empty, a slot with damaged samples
// stays empty. Only regular files are read: anything else in their place
// counts as missing.
void SynthPlugin::loadWaveRom()
{
    char path[kInstallPathSize];
    if (settings.composePath(path, kFullWaveRomName))
    {
        if (FILE* file = openRegularFile(path))
        {
            waveRomComplete = engine.waveRom.load(file, false);
            std::fclose(file);
            if (waveRomComplete && fullFileHoldsCompact()) return;
        }
    }
    if (!settings.composePath(path, kCompactWaveRomName)) return;
    FILE* file = openRegularFile(path);
    if (file == nullptr) return;
    for (WaveSlot& slot : engine.waveRom.slots)
        slot.clearSamples();
    waveRomComplete = engine.waveRom.load(file, true);
    std::fclose(file);
    if (waveRomComplete) gWaveRomNeedsWrite = 1;
}

// Without a compact file there is nothing to compare the full one with.
bool SynthPlugin::fullFileHoldsCompact() const
{
    char path[kInstallPathSize];
    if (!settings.composePath(path, kCompactWaveRomName)) return true;
    FILE* file = openRegularFile(path);
    if (file == nullptr) return true;
    const bool holds = engine.waveRom.holdsCompact(file);
    std::fclose(file);
    return holds;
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
