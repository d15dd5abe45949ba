// The object a host holds for one instance of the instrument. It owns the
// engine, the install settings, the program bank and the MIDI event queue,
// answers the host through the VST 2 base class, stores and routes the
// parameters, switches and saves programs, and renders each block in pieces
// so that every MIDI event takes effect at its exact sample.
#pragma once

#include "engine/SynthEngine.h"
#include "platform/vst2/AudioEffectX.h"
#include "plugin/EditorLink.h"
#include "plugin/EventQueue.h"
#include "plugin/InstallSettings.h"
#include "plugin/Program.h"

#include <cstdint>

// The VST identity the host sees.
inline constexpr int32_t kPluginUniqueId = vstFourCC('Q', 'm', 'v', 'z');
inline constexpr int32_t kPluginVendorVersion = 1000;
// Host block sizes beyond this are not taken: no host sends them, and the
// engine's buffers would outgrow any sensible memory.
inline constexpr int32_t kMaxHostBlockSize = 1 << 16;

class SynthPlugin : public AudioEffectX
{
public:
    SynthEngine engine;
    InstallSettings settings;
    ProgramRecord* programs = nullptr; // the bank: kNumPrograms records
    EventQueue events;

    // With a factory the plug-in makes its editor; without one it has none.
    explicit SynthPlugin(audioMasterCallback audioMaster, EditorFactory makeEditor = nullptr);
    ~SynthPlugin() override;

    // Parameters.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void getParameterLabel(int32_t index, char* label) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;

    // Processing.
    void process(float** inputs, float** outputs, int32_t sampleFrames) override;
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;
    int32_t processEvents(VstEvents* events) override;

    // Programs and chunks.
    void setProgram(int32_t index) override;
    void setProgramName(const char* name) override;
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool copyProgram(int32_t destination) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t byteSize, bool isPreset) override;
    // Takes a program (4104 bytes) or bank (525,312 bytes) image; 1 when
    // taken, 0 (and nothing changed) for any other size.
    int32_t loadChunk(const void* data, int32_t byteSize, bool isPreset);
    int32_t currentProgramClamped() const { return curProgram; }

    // Host settings.
    void setSampleRate(float rate) override;
    void setBlockSize(int32_t size) override;
    void resume() override;
    // Clears the event queue: events of a stream that stopped never run later.
    void suspend() override;

    // Identity and capabilities.
    bool getOutputProperties(int32_t index, VstPinProperties* properties) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t canDo(const char* text) override;

    // A switch value rounded to 0 or 1, also stored in the current program.
    void roundToggle(int32_t index, float& value);

private:
    ProgramRecord& currentRecord() { return programs[curProgram]; }
    // Engine-held program data (curves, path, loop points) into the current record.
    void saveProgramData();
    // The current record's curves, path and loop points into the engine.
    void loadProgramData();
    // Follows the host tempo when it moved by more than a thousandth of a beat.
    void followHostTempo();
    // Renders one piece of at most kMaxRenderChunk samples.
    void renderPiece(int count, float* out0, float* out1);
    // The wave ROM files (plugin/SynthPluginWaveRom.cpp): loaded at start-up,
    // the full file written at shut-down when it is due.
    void loadWaveRom();
    // The loaded slots hold everything the compact file gives (true when
    // there is none).
    bool fullFileHoldsCompact() const;
    void saveWaveRom();

    bool waveRomComplete = false; // every slot was read whole from one file
    EditorLink* editorLink = nullptr; // the editor, owned by the VST base
};
