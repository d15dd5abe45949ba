// The single road by which a parameter value reaches the sound: stored in
// the current program, rounded where the parameter is a switch or a choice,
// then handed to the engine. Also the names and texts the host shows.
#include "plugin/SynthPlugin.h"

#include "plugin/ParameterRouting.h"
#include "plugin/ParameterTable.h"

void SynthPlugin::roundToggle(int32_t index, float& value)
{
    value = value >= 0.5f ? 1.0f : 0.0f;
    if (index >= 0 && index < kNumParameters) currentRecord().params[index] = value;
}

void SynthPlugin::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kNumParameters)
    {
        const ParameterInfo& info = kParameterTable[index];
        float& stored = currentRecord().params[index];
        stored = value;
        if (info.kind == ParamQuantisation::Switch)
            roundToggle(index, value);
        else if (info.kind == ParamQuantisation::Integer || info.kind == ParamQuantisation::Choice)
            stored = value = quantiseParameter(info, value);
    }
    routeParameter(engine, index, value);
    if (editorLink != nullptr) editorLink->setParameter(index, value);
}

float SynthPlugin::getParameter(int32_t index)
{
    return index >= 0 && index < kNumParameters ? currentRecord().params[index] : 0.0f;
}

void SynthPlugin::getParameterName(int32_t index, char* text)
{
    // Indices above 147 are shown without a name.
    const bool named = index >= 1 && index <= UnisonDetune;
    copyString(text, named ? kParameterTable[index].hostName : kHiddenParameterName,
               kVstMaxNameLen);
}

void SynthPlugin::getParameterLabel(int32_t /*index*/, char* label)
{
    copyString(label, "Value", kVstMaxNameLen);
}

void SynthPlugin::getParameterDisplay(int32_t index, char* text)
{
    float2string(getParameter(index), text, kVstMaxNameLen);
}
