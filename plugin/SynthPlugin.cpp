// Start-up and shut-down of one instance, its identity and capabilities,
// the host's sample rate and block size.
#include "plugin/SynthPlugin.h"

#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "platform/os/Resources.h"
#include "platform/vst2/AEffEditor.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
const char* const kFactoryBankResource = "FactoryBank";

// Rates the instrument works at: below the lowest its effects are not
// designed for (bands at 800 Hz would pass the Nyquist frequency); beyond
// the highest the delay lines would outgrow any sensible memory.
constexpr float kMinSampleRate = 8000.0f;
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
    saveWaveRom();
    delete[] programs;
    programs = nullptr;
}

void SynthPlugin::setSampleRate(float rate)
{
    // Hosts without a rate send 0, which is ignored like every other rate
    // outside the range (and not a number).
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return;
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

void SynthPlugin::suspend()
{
    events.clearEvents();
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
