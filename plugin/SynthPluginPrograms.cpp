// The program bank: switching, names, copies, and the program and bank
// chunks, with the save and load steps that move a program's engine-held
// data (MultiEnv curves, vector path, loop points) between the engine and
// the current record. Chunk contents are taken as they are, but nothing in
// them is used as an index or length without being limited first.
#include "plugin/SynthPlugin.h"

#include "plugin/ParameterTable.h"

#include <cstring>

namespace
{
void limitPathLength(ProgramRecord& record)
{
    if (record.vectorPathLength < 0) record.vectorPathLength = 0;
    if (record.vectorPathLength > kProgramPathPoints) record.vectorPathLength = kProgramPathPoints;
}

// Curve and path values reach the engine within 0..1, NaN as 0.
void copyUnitValues(float* target, const float* source, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] = unitRange(source[i]);
}

static_assert(kProgramCurvePoints == kMultiEnvPoints);
static_assert(kProgramPathPoints == kVectorPathPoints);
} // namespace

void SynthPlugin::saveProgramData()
{
    ProgramRecord& record = currentRecord();
    std::memcpy(record.multiEnv1Curve, engine.multiEnv1Curve, sizeof record.multiEnv1Curve);
    std::memcpy(record.multiEnv2Curve, engine.multiEnv2Curve, sizeof record.multiEnv2Curve);
    std::memcpy(record.vectorPathX, engine.vectorPathX, sizeof record.vectorPathX);
    std::memcpy(record.vectorPathY, engine.vectorPathY, sizeof record.vectorPathY);
    record.vectorPathLength = engine.vectorPathLength;
    record.params[MultiEnv1LoopStart] = static_cast<float>(engine.multiEnv1.loopStart) / 256.0f;
    record.params[MultiEnv1LoopEnd] = static_cast<float>(engine.multiEnv1.loopEnd) / 256.0f;
    record.params[MultiEnv2LoopStart] = static_cast<float>(engine.multiEnv2.loopStart) / 256.0f;
    record.params[MultiEnv2LoopEnd] = static_cast<float>(engine.multiEnv2.loopEnd) / 256.0f;
}

void SynthPlugin::loadProgramData()
{
    ProgramRecord& record = currentRecord();
    limitPathLength(record);
    engine.vectorPathLength = record.vectorPathLength;
    copyUnitValues(engine.multiEnv1Curve, record.multiEnv1Curve, kProgramCurvePoints);
    copyUnitValues(engine.multiEnv2Curve, record.multiEnv2Curve, kProgramCurvePoints);
    copyUnitValues(engine.vectorPathX, record.vectorPathX, kProgramPathPoints);
    copyUnitValues(engine.vectorPathY, record.vectorPathY, kProgramPathPoints);
    engine.multiEnv1.loopStart = loopStartFromValue(record.params[MultiEnv1LoopStart]);
    engine.multiEnv1.loopEnd = loopEndFromValue(record.params[MultiEnv1LoopEnd]);
    engine.multiEnv2.loopStart = loopStartFromValue(record.params[MultiEnv2LoopStart]);
    engine.multiEnv2.loopEnd = loopEndFromValue(record.params[MultiEnv2LoopEnd]);
}

void SynthPlugin::setProgram(int32_t index)
{
    if (index < 0 || index >= kNumPrograms) return;
    engine.allNotesOff();
    saveProgramData();
    curProgram = index;
    for (int32_t k = 0; k < kNumParameters; ++k)
        setParameter(k, currentRecord().params[k]);
    loadProgramData();
    engine.padX = -1.0f;
    engine.padY = -1.0f;
    engine.vectorRecordOn = 0;
    engine.vectorRecordArmed = 0;
    if (editorLink != nullptr) editorLink->refreshProgramDisplay(currentRecord());
}

void SynthPlugin::setProgramName(const char* name)
{
    copyString(currentRecord().name, name, kProgramNameBytes);
}

void SynthPlugin::getProgramName(char* name)
{
    copyString(name, currentRecord().name, kVstMaxProgNameLen);
}

bool SynthPlugin::getProgramNameIndexed(int32_t /*category*/, int32_t index, char* text)
{
    if (index < 0 || index >= kNumPrograms)
    {
        text[0] = '\0';
        return false;
    }
    copyString(text, programs[index].name, kVstMaxProgNameLen);
    return true;
}

bool SynthPlugin::copyProgram(int32_t destination)
{
    if (destination < 0 || destination >= kNumPrograms) return false;
    std::memmove(&programs[destination], &currentRecord(), sizeof(ProgramRecord));
    return true;
}

int32_t SynthPlugin::getChunk(void** data, bool isPreset)
{
    saveProgramData();
    if (isPreset)
    {
        *data = &currentRecord();
        return static_cast<int32_t>(kProgramRecordBytes);
    }
    // Hosts that save a chunk plug-in's state only through the bank form
    // would otherwise lose the sound on reload.
    *data = programs;
    return static_cast<int32_t>(kProgramBankBytes);
}

int32_t SynthPlugin::setChunk(void* data, int32_t byteSize, bool isPreset)
{
    return loadChunk(data, byteSize, isPreset);
}

int32_t SynthPlugin::loadChunk(const void* data, int32_t byteSize, bool isPreset)
{
    if (data == nullptr || byteSize < 0) return 0;
    const auto size = static_cast<size_t>(byteSize);
    // The data may be the very memory getChunk handed out: copies allow overlap.
    if (isPreset)
    {
        if (size != kProgramRecordBytes) return 0;
        std::memmove(&currentRecord(), data, kProgramRecordBytes);
    }
    else
    {
        if (size != kProgramBankBytes) return 0;
        std::memmove(programs, data, kProgramBankBytes);
        for (int k = 0; k < kNumPrograms; ++k)
            limitPathLength(programs[k]);
    }
    loadProgramData();
    setProgram(curProgram);
    return 1;
}
