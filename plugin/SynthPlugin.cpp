// Start-up and shut-down of one instance, its identity and capabilities,
// the host's sample rate and block size, and the wave ROM files.
#include "plugin/SynthPlugin.h"

#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "platform/os/Resources.h"
#include "platform/vst2/AEffEditor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// Set once any instance of the process has read the compact wave ROM whole:
// every instance whose own waves were read whole then writes the full file
// when it is destroyed. Never cleared.
uint8_t gWaveRomNeedsWrite = 0;

namespace
{
const char* const kFullWaveRomName = "QMWaveRom.dat";
const char* const kCompactWaveRomName = "QMWaveRom._dt";
const char* const kFactoryBankResource = "FactoryBank";

// Rates beyond this would size the delay lines past any sensible memory.
constexpr float kMaxSampleRate = 1000000.0f;
} // namespace

SynthPlugin::SynthPlugin(audioMasterCallback audioMaster, EditorFactory makeEditor)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParameters)
{
    events.clearEvents();
    programs = new (std::nothrow) ProgramRecord[kNumPrograms];

    const ModuleResource bank = findResource(kFactoryBankResource);
    if (bank.data != nullptr && programs != nullptr)
        loadChunk(bank.data, static_cast<int32_t>(bank.size), false);
    if (programs != nullptr) setProgram(0);

    buildExp2Table();
    if (audioMaster != nullptr)
    {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing(true);
        programsAreChunks(true);
        hasVu(false);
        hasClip(false);
        isSynth(true);
        setUniqueID(kPluginUniqueId);
    }
    if (makeEditor != nullptr) editorLink = makeEditor(*this);
    engine.attachVectorData();
    loadWaveRom();
}

SynthPlugin::~SynthPlugin()
{
    // A window the host left open goes before the engine its views show.
    if (editor != nullptr) editor->close();
    if (gWaveRomNeedsWrite && waveRomComplete) saveWaveRom();
    delete[] programs;
    programs = nullptr;
}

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

// Writes a temporary file beside the full one and renames it into place, so
// that a failed or interrupted write never leaves a damaged full file.
void SynthPlugin::saveWaveRom()
{
    char path[kInstallPathSize];
    char temporary[kInstallPathSize];
    if (!settings.composePath(path, kFullWaveRomName) ||
        !settings.composePath(temporary, "QMWaveRom.dat.XXXXXX"))
        return;
    const int descriptor = mkstemp(temporary);
    if (descriptor < 0) return;
    fchmod(descriptor, 0644);
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr)
    {
        ::close(descriptor);
        unlink(temporary);
        return;
    }
    bool written = engine.waveRom.save(file, false);
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    if (!written || std::rename(temporary, path) != 0) unlink(temporary);
}

void SynthPlugin::setSampleRate(float rate)
{
    // Hosts without a rate send 0; everything timed divides by it.
    if (!(rate > 0.0f) || rate > kMaxSampleRate) return;
    sampleRate = rate;
    gSampleRate = static_cast<int32_t>(rate);
    engine.setSampleRate();
}

void SynthPlugin::setBlockSize(int32_t size)
{
    if (size <= 0 || size > kMaxHostBlockSize) return;
    blockSize = size;
    engine.setBlockSize(size);
}

void SynthPlugin::resume()
{
    wantEvents(1);
}

bool SynthPlugin::getOutputProperties(int32_t index, VstPinProperties* properties)
{
    if (index < 0 || index > 1) return false;
    std::snprintf(properties->label, sizeof properties->label, "Vstx %1d", index + 1);
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

bool SynthPlugin::getEffectName(char* name)
{
    copyString(name, "Tessarine", kVstMaxEffectNameLen);
    return true;
}

bool SynthPlugin::getProductString(char* text)
{
    copyString(text, "Tessarine", kVstMaxProductStrLen);
    return true;
}

bool SynthPlugin::getVendorString(char* text)
{
    copyString(text, "Plox", kVstMaxVendorStrLen);
    return true;
}

int32_t SynthPlugin::getVendorVersion()
{
    return kPluginVendorVersion;
}

int32_t SynthPlugin::canDo(const char* text)
{
    return std::strcmp(text, "receiveVstEvents") == 0 ||
                   std::strcmp(text, "receiveVstMidiEvent") == 0
               ? 1
               : -1;
}
