// The extended dispatcher and the host services of a VST 2 plug-in.
#include "platform/vst2/AudioEffectX.h"

#include "platform/vst2/AEffEditor.h"

AudioEffectX::AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : AudioEffect(audioMaster, numPrograms, numParams)
{
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt)
{
    switch (opcode)
    {
    case effProcessEvents:
        return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return ptr && string2parameter(index, static_cast<const char*>(ptr)) ? 1 : 0;
    case effGetProgramNameIndexed:
        return ptr && getProgramNameIndexed(static_cast<int32_t>(value), index,
                                            static_cast<char*>(ptr))
                   ? 1
                   : 0;
    case effCopyProgram:
        return copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
        return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties:
        return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effSetBlockSizeAndSampleRate:
        AudioEffect::dispatcher(effSetBlockSize, 0, value, nullptr, 0.0f);
        setSampleRate(opt);
        return 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
        return ptr && getEffectName(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorString:
        return ptr && getVendorString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetProductString:
        return ptr && getProductString(static_cast<char*>(ptr)) ? 1 : 0;
    case effGetVendorVersion:
        return getVendorVersion();
    case effCanDo:
        return ptr ? canDo(static_cast<const char*>(ptr)) : 0;
    case effGetTailSize:
        return getGetTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
        if (editor)
        {
            // The modifier bits come as a float; anything outside a byte
            // (or NaN) carries no modifier rather than an undefined cast.
            const unsigned char modifiers =
                opt >= 0.0f && opt <= 255.0f ? static_cast<unsigned char>(opt) : 0;
            VstKeyCode key{index, static_cast<unsigned char>(value), modifiers};
            bool handled = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
            return handled ? 1 : 0;
        }
        return 0;
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

int32_t AudioEffectX::processEvents(VstEvents*)
{
    return 0;
}
bool AudioEffectX::canParameterBeAutomated(int32_t)
{
    return true;
}
bool AudioEffectX::string2parameter(int32_t, const char*)
{
    return false;
}
bool AudioEffectX::getProgramNameIndexed(int32_t, int32_t, char*)
{
    return false;
}
bool AudioEffectX::copyProgram(int32_t)
{
    return false;
}
bool AudioEffectX::getInputProperties(int32_t, VstPinProperties*)
{
    return false;
}
bool AudioEffectX::getOutputProperties(int32_t, VstPinProperties*)
{
    return false;
}

VstPlugCategory AudioEffectX::getPlugCategory()
{
    return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

bool AudioEffectX::getEffectName(char*)
{
    return false;
}
bool AudioEffectX::getVendorString(char*)
{
    return false;
}
bool AudioEffectX::getProductString(char*)
{
    return false;
}
int32_t AudioEffectX::getVendorVersion()
{
    return 0;
}
int32_t AudioEffectX::canDo(const char*)
{
    return 0;
}
int32_t AudioEffectX::getGetTailSize()
{
    return 0;
}
int32_t AudioEffectX::getVstVersion()
{
    return kVstVersion;
}
bool AudioEffectX::setBypass(bool)
{
    return false;
}

void AudioEffectX::isSynth(bool state)
{
    setFlag(effFlagsIsSynth, state);
}

intptr_t AudioEffectX::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffectX::wantEvents(int32_t filter)
{
    callHost(audioMasterWantMidi, 0, filter);
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter)
{
    return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

int32_t AudioEffectX::updateBlockSize()
{
    intptr_t answer = callHost(audioMasterGetBlockSize);
    if (answer > 0 && answer <= INT32_MAX) blockSize = static_cast<int32_t>(answer);
    return blockSize;
}

float AudioEffectX::updateSampleRate()
{
    intptr_t answer = callHost(audioMasterGetSampleRate);
    if (answer > 0 && answer <= INT32_MAX) sampleRate = static_cast<float>(answer);
    return sampleRate;
}

int32_t AudioEffectX::getMasterVersion()
{
    intptr_t answer = callHost(audioMasterVersion);
    return answer > 0 && answer <= INT32_MAX ? static_cast<int32_t>(answer) : 0;
}

bool AudioEffectX::ioChanged()
{
    return callHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::sizeWindow(int32_t width, int32_t height)
{
    return callHost(audioMasterSizeWindow, width, height) != 0;
}

bool AudioEffectX::beginEdit(int32_t index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}
bool AudioEffectX::endEdit(int32_t index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}
bool AudioEffectX::updateDisplay()
{
    return callHost(audioMasterUpdateDisplay) != 0;
}

int32_t AudioEffectX::canHostDo(const char* text)
{
    intptr_t answer = callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text));
    return answer > 0 ? 1 : (answer < 0 ? -1 : 0);
}
