// The base class of a VST 2 plug-in: it owns the effect record the host
// holds, routes the host's calls on that record (dispatcher, process,
// parameters) to virtual operations, keeps the sample rate, block size,
// current program and editor, and offers the setters that declare the
// plug-in's shape and capabilities to the host.
#pragma once

#include "platform/vst2/Vst2Abi.h"

#include <cstddef>
#include <cstdint>

class AEffEditor;

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    virtual ~AudioEffect(); // deletes the editor

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host; its `object` field points at this.
    AEffect* getAeffect() { return &cEffect; }

    // Routes one host request; opcodes this class does not know answer 0.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                float opt);

    virtual void open() {}
    virtual void close() {}

    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual int32_t getProgram() { return curProgram; }
    // Names are at most kVstMaxProgNameLen bytes with the NUL.
    virtual void setProgramName(const char* name);
    virtual void getProgramName(char* name);

    // Texts are at most kVstMaxNameLen bytes with the NUL.
    virtual void getParameterLabel(int32_t index, char* label);
    virtual void getParameterDisplay(int32_t index, char* text);
    virtual void getParameterName(int32_t index, char* text);
    virtual float getVu() { return 0.0f; }

    // Chunks: getChunk points *data at the plug-in's own memory and returns
    // its size; setChunk returns nonzero when the chunk was taken.
    virtual int32_t getChunk(void** data, bool isPreset);
    virtual int32_t setChunk(void* data, int32_t byteSize, bool isPreset);

    virtual void setSampleRate(float newSampleRate) { sampleRate = newSampleRate; }
    virtual void setBlockSize(int32_t newBlockSize) { blockSize = newBlockSize; }
    virtual void suspend() {} // effMainsChanged 0
    virtual void resume() {}  // effMainsChanged 1

    // process adds to the outputs (old hosts), processReplacing overwrites.
    virtual void process(float** inputs, float** outputs, int32_t sampleFrames);
    virtual void processReplacing(float** inputs, float** outputs, int32_t sampleFrames);

    virtual void setParameter(int32_t index, float value);
    virtual float getParameter(int32_t index);
    // Sets the parameter, then reports the change to the host for automation.
    virtual void setParameterAutomated(int32_t index, float value);

    // Registers the editor (also done by the AEffEditor constructor) and
    // sets the host's has-editor flag; the effect deletes it.
    void setEditor(AEffEditor* newEditor);
    AEffEditor* getEditor() { return editor; }

    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // Declarations to the host, made from the constructor.
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    void setVersion(int32_t version) { cEffect.version = version; }
    void hasVu(bool state = true) { setFlag(effFlagsHasVu, state); }
    void hasClip(bool state = true) { setFlag(effFlagsHasClip, state); }
    void canMono(bool state = true) { setFlag(effFlagsCanMono, state); }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

    // Value-to-text helpers for parameter displays. Each writes at most
    // maxLen bytes including the NUL (maxLen of at least 2 expected).
    // float2string: a fixed-point text of at most 8 characters, sign and
    // decimal point included, as many decimals as fit ("0.500000",
    // "-12.3400", "1234567."); "Huge!" when the integer part does not fit.
    static void float2string(float value, char* text, size_t maxLen = kVstMaxParamStrLen + 1);
    static void int2string(int32_t value, char* text, size_t maxLen = kVstMaxParamStrLen + 1);
    // Gain factor to decibels ("-oo" for 0).
    static void dB2string(float gain, char* text, size_t maxLen = kVstMaxParamStrLen + 1);
    // Samples to hertz and milliseconds at the current sample rate.
    void Hz2string(float samples, char* text, size_t maxLen = kVstMaxParamStrLen + 1) const;
    void ms2string(float samples, char* text, size_t maxLen = kVstMaxParamStrLen + 1) const;

    // Copies src into a host buffer of `capacity` bytes, cutting it so that
    // the terminating NUL always fits. Does nothing when dst is null or
    // capacity is 0.
    static void copyString(char* dst, const char* src, size_t capacity);

protected:
    void setFlag(int32_t flag, bool state);

    float sampleRate = 44100.0f;
    AEffEditor* editor = nullptr;
    audioMasterCallback audioMaster;
    int32_t numPrograms;
    int32_t numParams;
    int32_t curProgram = 0;
    int32_t blockSize = 1024;
    AEffect cEffect;
};
