// Our VST 2 layer driven in-process through the effect record, as a host
// drives it: opcode routing, the record's declarations, editor ownership,
// host services and the text helpers.
#include "platform/vst2/AEffEditor.h"
#include "platform/vst2/AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// What the plug-in asked of the host, and what the host answers.
struct FakeHost
{
    static inline std::vector<int32_t> opcodes;
    static inline std::vector<std::pair<int32_t, float>> automated;
    static inline intptr_t blockSizeAnswer = 0;
    static inline VstTimeInfo time{};

    static intptr_t callback(AEffect*, int32_t opcode, int32_t index, intptr_t value, void*,
                             float opt)
    {
        opcodes.push_back(opcode);
        switch (opcode)
        {
        case audioMasterVersion:
            return 2400;
        case audioMasterAutomate:
            automated.push_back({index, opt});
            return 1;
        case audioMasterGetBlockSize:
            return blockSizeAnswer;
        case audioMasterGetTime:
            return value == kVstTempoValid ? reinterpret_cast<intptr_t>(&time) : 0;
        default:
            return 0;
        }
    }
    static void reset()
    {
        opcodes.clear();
        automated.clear();
        blockSizeAnswer = 0;
    }
};

// Records every virtual operation the dispatcher reaches.
class ProbeEffect : public AudioEffectX
{
public:
    static inline int destroyed = 0;
    std::string log;
    float parameters[4] = {};
    char chunk[16] = "chunk-data";

    explicit ProbeEffect(audioMasterCallback host) : AudioEffectX(host, 5, 4) {}
    ~ProbeEffect() override { ++destroyed; }

    void open() override { log += "open;"; }
    void close() override { log += "close;"; }
    void suspend() override { log += "suspend;"; }
    void resume() override { log += "resume;"; }
    void setProgram(int32_t program) override { log += "program " + std::to_string(program) + ";"; }
    void setSampleRate(float rate) override
    {
        AudioEffectX::setSampleRate(rate);
        log += "rate;";
    }
    void setBlockSize(int32_t size) override
    {
        AudioEffectX::setBlockSize(size);
        log += "block " + std::to_string(size) + ";";
    }
    void setParameter(int32_t index, float value) override
    {
        if (index >= 0 && index < 4) parameters[index] = value;
    }
    float getParameter(int32_t index) override
    {
        return index >= 0 && index < 4 ? parameters[index] : 0.0f;
    }
    void getParameterName(int32_t index, char* text) override
    {
        std::snprintf(text, kVstMaxNameLen, "P%d", index);
    }
    int32_t getChunk(void** data, bool isPreset) override
    {
        log += isPreset ? "get program chunk;" : "get bank chunk;";
        *data = chunk;
        return sizeof(chunk);
    }
    int32_t setChunk(void*, int32_t byteSize, bool isPreset) override
    {
        log += std::string(isPreset ? "set program chunk " : "set bank chunk ") +
               std::to_string(byteSize) + ";";
        return 1;
    }
    int32_t processEvents(VstEvents* events) override
    {
        log += "events " + std::to_string(events->numEvents) + ";";
        return 1;
    }
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override
    {
        std::snprintf(text, kVstMaxProgNameLen, "C%dI%d", category, index);
        return true;
    }
    bool getOutputProperties(int32_t index, VstPinProperties* pin) override
    {
        pin->flags = index;
        return index < 2;
    }
    bool getEffectName(char* text) override
    {
        copyString(text, "Probe", kVstMaxEffectNameLen);
        return true;
    }
    int32_t canDo(const char* text) override { return std::strcmp(text, "yes") == 0 ? 1 : -1; }
    void processReplacing(float**, float** outputs, int32_t frames) override
    {
        for (int32_t i = 0; i < frames; ++i)
            outputs[0][i] = 1.0f;
    }
};

class ProbeEditor : public AEffEditor
{
public:
    static inline int destroyed = 0;
    ERect size{0, 0, 490, 750};
    std::string log;

    explicit ProbeEditor(AudioEffect* effect) : AEffEditor(effect) {}
    ~ProbeEditor() override { ++destroyed; }
    int32_t getRect(ERect** rect) override
    {
        *rect = &size;
        return 1;
    }
    int32_t open(void* window) override
    {
        AEffEditor::open(window);
        log += "open;";
        return 1;
    }
    void close() override { log += "close;"; }
    void update() override { log += "update;"; }
    bool onKeyDown(VstKeyCode& key) override
    {
        log += "key " + std::to_string(key.character) + " " + std::to_string(key.virt) + ";";
        return true;
    }
};

class Vst2Layer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeHost::reset();
        probe = new ProbeEffect(FakeHost::callback);
        effect = probe->getAeffect();
    }
    void TearDown() override
    {
        if (effect) call(effClose);
    }
    intptr_t call(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    ProbeEffect* probe = nullptr;
    AEffect* effect = nullptr;
};

TEST_F(Vst2Layer, RecordDeclaresWhatThePluginSets)
{
    EXPECT_EQ(effect->magic, vstFourCC('V', 's', 't', 'P'));
    EXPECT_EQ(effect->magic, 0x56737450);
    EXPECT_EQ(effect->object, probe);
    EXPECT_EQ(effect->numPrograms, 5);
    EXPECT_EQ(effect->numParams, 4);
    EXPECT_EQ(effect->flags, 0);
    probe->setNumInputs(0);
    probe->setNumOutputs(2);
    probe->canProcessReplacing();
    probe->programsAreChunks();
    probe->hasVu(false);
    probe->hasClip(false);
    probe->isSynth();
    probe->setUniqueID(vstFourCC('Q', 'm', 'v', 'z'));
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->flags, effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
    EXPECT_EQ(effect->flags, 0x130);
    EXPECT_EQ(effect->uniqueID, 0x516d767a);
    EXPECT_EQ(call(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(call(effGetVstVersion), 2400);
    EXPECT_EQ(call(effCanBeAutomated, 3), 1);
}

TEST_F(Vst2Layer, DispatcherRoutesOpcodesWithTheirArguments)
{
    char text[256] = {};
    VstEvents events{1, 0, {nullptr, nullptr}};
    call(effOpen);
    call(effSetSampleRate, 0, 0, nullptr, 48000.5f);
    call(effSetBlockSize, 0, 256);
    call(effMainsChanged, 0, 1);
    call(effSetProgram, 0, 3);
    call(effProcessEvents, 0, 0, &events);
    call(effMainsChanged, 0, 0);
    EXPECT_EQ(probe->log, "open;rate;block 256;resume;program 3;events 1;suspend;");
    EXPECT_FLOAT_EQ(probe->getSampleRate(), 48000.5f);
    EXPECT_EQ(probe->getBlockSize(), 256);

    probe->log.clear();
    void* data = nullptr;
    EXPECT_EQ(call(effGetChunk, 1, 0, &data), 16);
    EXPECT_EQ(data, probe->chunk);
    EXPECT_EQ(call(effGetChunk, 0, 0, &data), 16);
    EXPECT_EQ(call(effSetChunk, 1, 4104, probe->chunk), 1);
    EXPECT_EQ(call(effSetChunk, 0, 525312, probe->chunk), 1);
    EXPECT_EQ(probe->log,
              "get program chunk;get bank chunk;set program chunk 4104;set bank chunk 525312;");

    EXPECT_EQ(call(effGetProgramNameIndexed, 7, 2, text), 1);
    EXPECT_STREQ(text, "C2I7");
    EXPECT_EQ(call(effGetParamName, 3, 0, text), 0);
    EXPECT_STREQ(text, "P3");
    EXPECT_EQ(call(effGetEffectName, 0, 0, text), 1);
    EXPECT_STREQ(text, "Probe");
    char yes[] = "yes", no[] = "no";
    EXPECT_EQ(call(effCanDo, 0, 0, yes), 1);
    EXPECT_EQ(call(effCanDo, 0, 0, no), -1);
    VstPinProperties pin{};
    EXPECT_EQ(call(effGetOutputProperties, 1, 0, &pin), 1);
    EXPECT_EQ(pin.flags, 1);
    EXPECT_EQ(call(effGetOutputProperties, 2, 0, &pin), 0);
    EXPECT_EQ(call(effGetProgram), 0);
}

TEST_F(Vst2Layer, OpcodesWithoutAnOperationAnswerZeroAndNullBuffersAreNotPassedOn)
{
    for (int32_t opcode : std::initializer_list<int32_t>{
             effGetVendorString, effGetProductString, effGetVendorVersion, effGetTailSize, effIdle,
             effKeysRequired, effStartProcess, effGetNumMidiInputChannels, 200, -1})
        EXPECT_EQ(call(opcode), 0) << opcode;
    probe->log.clear();
    for (int32_t opcode : std::initializer_list<int32_t>{
             effGetParamName, effGetProgramName, effGetEffectName, effCanDo, effProcessEvents,
             effGetChunk, effSetChunk, effGetOutputProperties, effEditGetRect})
        EXPECT_EQ(call(opcode, 0, 4104, nullptr), 0) << opcode;
    EXPECT_EQ(probe->log, "");
    // Values that do not fit the operation's int are not cut into another one.
    call(effSetProgram, 0, intptr_t{1} << 32);
    call(effSetBlockSize, 0, 0);
    call(effSetBlockSize, 0, -64);
    EXPECT_EQ(probe->log, "");
}

TEST_F(Vst2Layer, CloseDestroysTheEffectAndItsEditor)
{
    ProbeEffect::destroyed = 0;
    ProbeEditor::destroyed = 0;
    auto* editor = new ProbeEditor(probe);
    EXPECT_EQ(probe->getEditor(), editor);
    EXPECT_TRUE(effect->flags & effFlagsHasEditor);

    ERect* rect = nullptr;
    EXPECT_EQ(call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 750);
    EXPECT_EQ(rect->bottom - rect->top, 490);
    int window = 0;
    EXPECT_EQ(call(effEditOpen, 0, 0, &window), 1);
    editor->postUpdate();
    call(effEditIdle);
    call(effEditIdle); // the update runs once
    EXPECT_EQ(call(effEditKeyDown, 65, 3, nullptr, 0.0f), 1);
    call(effEditClose);
    EXPECT_EQ(editor->log, "open;update;key 65 3;close;");

    EXPECT_EQ(call(effClose), 1);
    effect = nullptr;
    EXPECT_EQ(ProbeEffect::destroyed, 1);
    EXPECT_EQ(ProbeEditor::destroyed, 1);
}

TEST_F(Vst2Layer, ProcessEntriesReachThePluginAndRefuseNoOutputs)
{
    float left[4] = {}, right[4] = {};
    float* outputs[2] = {left, right};
    effect->processReplacing(effect, nullptr, outputs, 4);
    EXPECT_EQ(left[3], 1.0f);
    effect->processReplacing(effect, nullptr, nullptr, 4); // no crash, nothing done
    effect->setParameter(effect, 2, 0.75f);
    EXPECT_FLOAT_EQ(effect->getParameter(effect, 2), 0.75f);
}

TEST_F(Vst2Layer, HostServicesAskTheCallback)
{
    probe->setParameterAutomated(1, 0.25f);
    EXPECT_FLOAT_EQ(probe->parameters[1], 0.25f);
    ASSERT_EQ(FakeHost::automated.size(), 1u);
    EXPECT_EQ(FakeHost::automated[0].first, 1);
    EXPECT_FLOAT_EQ(FakeHost::automated[0].second, 0.25f);

    // The block size keeps the last valid answer.
    EXPECT_EQ(probe->updateBlockSize(), 1024);
    FakeHost::blockSizeAnswer = 128;
    EXPECT_EQ(probe->updateBlockSize(), 128);
    FakeHost::blockSizeAnswer = 0;
    EXPECT_EQ(probe->updateBlockSize(), 128);

    FakeHost::time.tempo = 93.0;
    ASSERT_NE(probe->getTimeInfo(kVstTempoValid), nullptr);
    EXPECT_DOUBLE_EQ(probe->getTimeInfo(kVstTempoValid)->tempo, 93.0);
    EXPECT_EQ(probe->getMasterVersion(), 2400);

    FakeHost::opcodes.clear();
    probe->wantEvents();
    probe->beginEdit(3);
    probe->endEdit(3);
    probe->updateDisplay();
    probe->ioChanged();
    probe->sizeWindow(750, 490);
    EXPECT_EQ(FakeHost::opcodes,
              (std::vector<int32_t>{audioMasterWantMidi, audioMasterBeginEdit, audioMasterEndEdit,
                                    audioMasterUpdateDisplay, audioMasterIOChanged,
                                    audioMasterSizeWindow}));
}

TEST(Vst2LayerWithoutHost, ServicesAreSafeWithoutACallback)
{
    ProbeEffect effect(nullptr);
    effect.setParameterAutomated(0, 0.5f);
    EXPECT_FLOAT_EQ(effect.parameters[0], 0.5f);
    EXPECT_EQ(effect.getTimeInfo(kVstTempoValid), nullptr);
    EXPECT_EQ(effect.updateBlockSize(), 1024);
    EXPECT_EQ(effect.getMasterVersion(), 0);
    effect.wantEvents();
}

TEST(Vst2Text, Float2StringFillsEightCharacters)
{
    struct Case
    {
        float value;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "0.000000"},     {0.5f, "0.500000"},       {1.0f, "1.000000"},
        {0.7f, "0.700000"},     {-0.25f, "-0.25000"},     {12.34f, "12.34000"},
        {-12.34f, "-12.3400"},  {1234567.0f, "1234567."}, {100.0f, "100.0000"},
        {99999999.0f, "Huge!"}, {-1.0e7f, "Huge!"},
    };
    for (const Case& c : cases)
    {
        char text[64];
        std::memset(text, 'x', sizeof(text));
        AudioEffect::float2string(c.value, text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
    char small[4];
    AudioEffect::float2string(0.5f, small, sizeof(small));
    EXPECT_STREQ(small, "0.5");
}

TEST(Vst2Text, CopyStringNeverPassesTheCapacity)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    AudioEffect::copyString(buffer, "Tessarine", 5);
    EXPECT_STREQ(buffer, "Tess");
    EXPECT_EQ(buffer[5], 'x');
    AudioEffect::copyString(buffer, "ab", 8);
    EXPECT_STREQ(buffer, "ab");
    AudioEffect::copyString(buffer, "zzz", 0); // nothing written
    EXPECT_STREQ(buffer, "ab");
}

} // namespace
