// The effect record's entry points and the base dispatcher. The record's
// function pointers are C trampolines that find the object through
// `cEffect.object`; effClose destroys it.
#include "platform/vst2/AudioEffect.h"

#include "platform/vst2/AEffEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{

AudioEffect* effectOf(AEffect* e)
{
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

bool fitsInt32(intptr_t value)
{
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

extern "C" intptr_t dispatchEntry(AEffect* e, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt)
{
    AudioEffect* effect = effectOf(e);
    if (!effect) return 0;
    intptr_t result = effect->dispatcher(opcode, index, value, ptr, opt);
    if (opcode == effClose)
    {
        e->object = nullptr;
        delete effect;
        return 1;
    }
    return result;
}

// A host that hands no output array gets nothing done rather than a crash.
extern "C" void processEntry(AEffect* e, float** inputs, float** outputs, int32_t sampleFrames)
{
    AudioEffect* effect = effectOf(e);
    if (effect && outputs && sampleFrames >= 0) effect->process(inputs, outputs, sampleFrames);
}

extern "C" void processReplacingEntry(AEffect* e, float** inputs, float** outputs,
                                      int32_t sampleFrames)
{
    AudioEffect* effect = effectOf(e);
    if (effect && outputs && sampleFrames >= 0)
        effect->processReplacing(inputs, outputs, sampleFrames);
}

extern "C" void setParameterEntry(AEffect* e, int32_t index, float value)
{
    if (AudioEffect* effect = effectOf(e)) effect->setParameter(index, value);
}

extern "C" float getParameterEntry(AEffect* e, int32_t index)
{
    AudioEffect* effect = effectOf(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

} // namespace

AudioEffect::AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams)
    : audioMaster(audioMaster), numPrograms(numPrograms), numParams(numParams)
{
    std::memset(&cEffect, 0, sizeof(cEffect));
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEntry;
    cEffect.process = processEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.numPrograms = numPrograms;
    cEffect.numParams = numParams;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = vstFourCC('N', 'o', 'E', 'f');
    cEffect.version = 1;
}

AudioEffect::~AudioEffect()
{
    delete editor;
    editor = nullptr;
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt)
{
    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 0;
    case effSetProgram:
        if (fitsInt32(value)) setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (ptr) setProgramName(static_cast<const char*>(ptr));
        return 0;
    case effGetProgramName:
        if (ptr) getProgramName(static_cast<char*>(ptr));
        return 0;
    case effGetParamLabel:
        if (ptr) getParameterLabel(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamDisplay:
        if (ptr) getParameterDisplay(index, static_cast<char*>(ptr));
        return 0;
    case effGetParamName:
        if (ptr) getParameterName(index, static_cast<char*>(ptr));
        return 0;
    case effGetVu:
        return static_cast<intptr_t>(getVu() * 32767.0f);
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        // A block size the plug-in cannot size buffers for is not passed on.
        if (value > 0 && fitsInt32(value)) setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        return editor && ptr ? editor->getRect(static_cast<ERect**>(ptr)) : 0;
    case effEditOpen:
        return editor ? editor->open(ptr) : 0;
    case effEditClose:
        if (editor) editor->close();
        return 0;
    case effEditIdle:
        if (editor) editor->idle();
        return 0;
    case effIdentify:
        return vstFourCC('N', 'v', 'E', 'f');
    case effGetChunk:
        return ptr ? getChunk(static_cast<void**>(ptr), index != 0) : 0;
    case effSetChunk:
        if (!ptr || !fitsInt32(value)) return 0;
        return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
        return 0;
    }
}

void AudioEffect::setProgramName(const char*) {}
void AudioEffect::getProgramName(char* name)
{
    *name = 0;
}
void AudioEffect::getParameterLabel(int32_t, char* label)
{
    *label = 0;
}
void AudioEffect::getParameterDisplay(int32_t, char* text)
{
    *text = 0;
}
void AudioEffect::getParameterName(int32_t, char* text)
{
    *text = 0;
}
int32_t AudioEffect::getChunk(void**, bool)
{
    return 0;
}
int32_t AudioEffect::setChunk(void*, int32_t, bool)
{
    return 0;
}
void AudioEffect::process(float**, float**, int32_t) {}
void AudioEffect::processReplacing(float**, float**, int32_t) {}
void AudioEffect::setParameter(int32_t, float) {}
float AudioEffect::getParameter(int32_t)
{
    return 0.0f;
}

void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    setParameter(index, value);
    if (audioMaster) audioMaster(&cEffect, audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    editor = newEditor;
    setFlag(effFlagsHasEditor, newEditor != nullptr);
}

void AudioEffect::setFlag(int32_t flag, bool state)
{
    if (state)
        cEffect.flags |= flag;
    else
        cEffect.flags &= ~flag;
}

void AudioEffect::copyString(char* dst, const char* src, size_t capacity)
{
    if (!dst || capacity == 0) return;
    size_t length = src ? strnlen(src, capacity - 1) : 0;
    if (length > 0) std::memcpy(dst, src, length);
    dst[length] = 0;
}

// At most eight characters: the sign, the integer digits and the point
// first, then as many decimals as are left.
void AudioEffect::float2string(float value, char* text, size_t maxLen)
{
    constexpr int kWidth = 8;
    double v = value;
    if (!std::isfinite(v) || std::fabs(v) >= (v < 0 ? 1e7 : 1e8))
    {
        copyString(text, "Huge!", maxLen);
        return;
    }
    char buffer[64];
    int integerDigits = std::snprintf(buffer, sizeof(buffer), "%.0f", std::trunc(std::fabs(v)));
    int decimals = std::max(kWidth - integerDigits - 1 - (v < 0 ? 1 : 0), 0);
    // Rounding can carry into one more integer digit: then one decimal less.
    while (std::snprintf(buffer, sizeof(buffer), "%#.*f", decimals, v) > kWidth && decimals > 0)
        --decimals;
    buffer[kWidth] = 0;
    copyString(text, buffer, maxLen);
}

void AudioEffect::int2string(int32_t value, char* text, size_t maxLen)
{
    char buffer[16];
    if (value >= 100000000 || value <= -10000000)
        copyString(text, "Huge!", maxLen);
    else
    {
        std::snprintf(buffer, sizeof(buffer), "%d", value);
        copyString(text, buffer, maxLen);
    }
}

void AudioEffect::dB2string(float gain, char* text, size_t maxLen)
{
    if (gain <= 0.0f)
        copyString(text, "-oo", maxLen);
    else
        float2string(static_cast<float>(20.0 * std::log10(gain)), text, maxLen);
}

void AudioEffect::Hz2string(float samples, char* text, size_t maxLen) const
{
    if (samples == 0.0f)
        float2string(0.0f, text, maxLen);
    else
        float2string(sampleRate / samples, text, maxLen);
}

void AudioEffect::ms2string(float samples, char* text, size_t maxLen) const
{
    float2string(samples * 1000.0f / sampleRate, text, maxLen);
}
