// A small VST 2 host: loads a plug-in library through its entry point the
// way a host does (dlopen, VSTPluginMain or main, the dispatcher), answers
// the plug-in's callback (version, time info with tempo and position,
// sample rate, block size, automation), hands over MIDI as VstEvents before
// each block and collects the output. It also drives a plug-in's editor
// through the editor opcodes the way Ardour does, answering audioMasterIdle
// with a nested effEditIdle (EditorHost adds the X11 parent window). Used
// by qmrender and by tests that load a real plug-in.
#pragma once

#include "platform/vst2/Vst2Abi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" intptr_t qmPluginHostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt);

// What the host answers when the plug-in asks.
struct HostAnswers
{
    intptr_t version = kVstVersion; // audioMasterVersion; 0 makes a plug-in refuse to start
    bool timeInfo = true;           // audioMasterGetTime gives a record (else null)
};

// One call of the plug-in back into the host, as the host saw it.
struct HostCall
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

// A text the plug-in wrote into a host buffer: the text up to its NUL, and
// how many bytes of the buffer the plug-in touched (0 when none).
struct TextAnswer
{
    intptr_t result;
    std::string text;
    size_t bytesWritten;
};

class PluginHost
{
public:
    PluginHost() = default;
    ~PluginHost(); // close()

    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // Answers to set before load() (version) or at any time (timeInfo).
    HostAnswers answers;

    // Loads the library, calls its entry point, checks the record and sends
    // effOpen. False with a one-line reason in error() when the file cannot
    // be loaded, has no entry point, the entry gives no record, or the
    // record is not a VST 2 effect.
    bool load(const std::string& path);
    const std::string& error() const { return lastError; }

    // Sets sample rate and block size, sizes the buffers, and switches the
    // plug-in on (effMainsChanged 1, then effStartProcess). blockSize is
    // the most a process call may render. False for a rate or size of 0 or
    // below.
    bool start(double sampleRate, int32_t blockSize);
    // effStopProcess and effMainsChanged 0 when on.
    void stop();
    // stop(), effClose and dlclose; safe to call twice.
    void close();

    AEffect* effect() const { return plugin; }
    bool isLoaded() const { return plugin != nullptr; }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    // Name and text queries. The plug-in gets a 1024-byte buffer filled
    // with a marker, so that bytesWritten shows how far it wrote, also past
    // the `capacity` a host would give; the text keeps at most capacity - 1
    // characters, as such a host would see it.
    TextAnswer askText(int32_t opcode, int32_t index = 0, intptr_t value = 0,
                       size_t capacity = 256);
    std::string effectName() { return askText(effGetEffectName).text; }
    std::string vendorString() { return askText(effGetVendorString).text; }
    std::string productString() { return askText(effGetProductString).text; }
    int32_t canDo(const char* text);
    // False when the plug-in does not describe the pin; the record is
    // cleared to zero before the call.
    bool outputProperties(int32_t index, VstPinProperties& properties);

    // Programs and parameters.
    void setProgram(int32_t program) { dispatch(effSetProgram, 0, program); }
    int32_t program() { return static_cast<int32_t>(dispatch(effGetProgram)); }
    std::string programName() { return askText(effGetProgramName, 0, 0, kVstMaxProgNameLen).text; }
    void setParameter(int32_t index, float value);
    float getParameter(int32_t index);
    std::string parameterName(int32_t index) { return askText(effGetParamName, index).text; }
    std::string parameterDisplay(int32_t index) { return askText(effGetParamDisplay, index).text; }

    // Chunks: a copy of what the plug-in hands out (empty when it gives
    // none), and a chunk handed to the plug-in (true when it took it).
    std::vector<uint8_t> getChunk(bool isPreset);
    bool setChunk(const void* data, size_t size, bool isPreset);

    // Events: queued ones go to the plug-in, in queue order, in one
    // VstEvents list right before the next process call. sendEvents hands a
    // list over at once.
    void queueMidi(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2);
    void queueEvent(const VstMidiEvent& event);
    intptr_t sendEvents(const VstMidiEvent* events, size_t count);
    size_t droppedEvents() const { return dropped; }

    // Transport reported in the time record. The position advances by
    // each processed block at the current tempo unless set again.
    void setTempo(double bpm) { time.tempo = bpm; }
    void setPosition(double samplePos, double ppqPos);
    void setPlaying(bool playing);
    const VstTimeInfo& timeInfo() const { return time; }

    // Renders `frames` (0 to the block size) into the output buffers:
    // queued events first, then processReplacing, or the accumulating
    // process when `accumulate` (the buffers are not cleared first) or when
    // the plug-in cannot replace (they are). False when not started or
    // frames is out of range.
    bool process(int32_t frames, bool accumulate = false);
    int32_t numOutputs() const { return static_cast<int32_t>(outputs.size()); }
    float* output(int32_t channel) { return outputs[static_cast<size_t>(channel)].data(); }

    // The editor, by its opcodes. editorRect is false when the plug-in gives
    // no rectangle. openEditor hands the parent window id in ptr and the
    // host's own connection in value (as Ardour passes its Display*; a
    // plug-in must not read events from it) and returns the plug-in's
    // answer: 1 when the editor opened. idleEditor sends one effEditIdle;
    // an audioMasterIdle the plug-in sends during it is answered by one
    // nested effEditIdle, as Ardour does, never deeper. closeEditor sends
    // effEditClose once after a successful open.
    bool editorRect(ERect& rect);
    intptr_t openEditor(uintptr_t parentWindow, void* hostDisplay = nullptr);
    void idleEditor();
    void closeEditor();
    bool editorIsOpen() const { return editorOpen; }
    size_t nestedIdles() const { return nestedIdleCount; }

    // Every callback call since load (not the time and size queries, which
    // come every block), and the number of time queries. The log takes no
    // lock: a test that calls the plug-in from several threads at once must
    // not expect the plug-in to call back from more than one of them.
    const std::vector<HostCall>& calls() const { return callLog; }
    size_t timeQueries() const { return timeQueryCount; }
    void clearCalls() { callLog.clear(); }

private:
    // Parenthesised so that the return type and the global name do not read
    // as one qualified name.
    friend intptr_t(::qmPluginHostCallback)(AEffect*, int32_t, int32_t, intptr_t, void*, float);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    static constexpr size_t kMaxEventsPerBlock = 4096;

    void* library = nullptr;
    AEffect* plugin = nullptr;
    bool running = false;
    std::string lastError;
    double rate = 44100.0;
    int32_t maxFrames = 0;
    VstTimeInfo time{};
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    std::vector<VstMidiEvent> queued;
    std::vector<VstMidiEvent> sending; // the list the plug-in reads during a call
    std::vector<intptr_t> eventList;   // the VstEvents record handed over
    size_t dropped = 0;
    std::vector<HostCall> callLog;
    size_t timeQueryCount = 0;
    bool editorOpen = false;
    int idleDepth = 0; // effEditIdle calls in progress
    size_t nestedIdleCount = 0;
};
