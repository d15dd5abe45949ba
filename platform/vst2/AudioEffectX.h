// The extended VST 2 plug-in base: MIDI events, program names by index,
// pins, category, names and vendor, capability queries, and the host
// services a plug-in calls (time info, block size and sample rate queries,
// the request for MIDI, edit gestures, display and window updates).
#pragma once

#include "platform/vst2/AudioEffect.h"

#include <cstdint>

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                        float opt) override;

    // Operations the host reaches through the dispatcher.
    virtual int32_t processEvents(VstEvents* events); // returns 1 when taken
    virtual bool canParameterBeAutomated(int32_t index);
    virtual bool string2parameter(int32_t index, const char* text);
    // `text` holds kVstMaxProgNameLen bytes.
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool copyProgram(int32_t destination);
    virtual bool getInputProperties(int32_t index, VstPinProperties* properties);
    virtual bool getOutputProperties(int32_t index, VstPinProperties* properties);
    // kPlugCategSynth when isSynth was declared, else kPlugCategUnknown.
    virtual VstPlugCategory getPlugCategory();
    // Buffers of kVstMaxEffectNameLen, kVstMaxVendorStrLen and
    // kVstMaxProductStrLen bytes.
    virtual bool getEffectName(char* name);
    virtual bool getVendorString(char* text);
    virtual bool getProductString(char* text);
    virtual int32_t getVendorVersion();
    // 1 yes, -1 no, 0 don't know.
    virtual int32_t canDo(const char* text);
    virtual int32_t getGetTailSize();
    virtual int32_t getVstVersion();
    virtual bool setBypass(bool onOff);

    // Declarations to the host.
    void isSynth(bool state = true);
    void noTail(bool state = true) { setFlag(effFlagsNoSoundInStop, state); }

    // Host services. Each asks the host through its callback and is safe to
    // call without one.
    // Asks the host to send MIDI events (filter 1).
    void wantEvents(int32_t filter = 1);
    // The host's time record, or null when it gives none.
    VstTimeInfo* getTimeInfo(int32_t filter);
    // The host's block size and sample rate; the last valid answer is kept
    // (1024 and 44100 until the host gives one).
    int32_t updateBlockSize();
    float updateSampleRate();
    // The host's VST version, 0 when it has no callback or does not answer.
    int32_t getMasterVersion();
    bool ioChanged();
    bool sizeWindow(int32_t width, int32_t height);
    bool beginEdit(int32_t index);
    bool endEdit(int32_t index);
    bool updateDisplay();
    // 1 yes, -1 no, 0 don't know.
    int32_t canHostDo(const char* text);

protected:
    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
};
