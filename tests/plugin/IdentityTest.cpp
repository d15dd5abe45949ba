// What a host learns from the plug-in while it loads and scans it.
#include "PluginFixture.h"

#include <cstring>

TEST_F(PluginTest, DeclaresItselfAsAStereoSynthWithChunks)
{
    loadDefault(false);
    const AEffect* effect = host.effect();
    EXPECT_EQ(effect->uniqueID, vstFourCC('Q', 'm', 'v', 'z'));
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 128);
    EXPECT_EQ(effect->numParams, 155);
    const int32_t flags = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth;
    EXPECT_EQ(effect->flags & flags, flags);
    EXPECT_EQ(effect->flags & (effFlagsHasVu | effFlagsHasClip), 0);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(host.dispatch(effGetVstVersion), kVstVersion);
    EXPECT_EQ(host.dispatch(effCanBeAutomated, 5), 1);

    struct Text
    {
        int32_t opcode;
        const char* text;
        size_t limit;
    };
    for (const Text& t : {Text{effGetEffectName, "Tessarine", kVstMaxEffectNameLen},
                          Text{effGetProductString, "Tessarine", kVstMaxProductStrLen},
                          Text{effGetVendorString, "Plox", kVstMaxVendorStrLen}})
    {
        const TextAnswer answer = host.askText(t.opcode);
        EXPECT_EQ(answer.result, 1);
        EXPECT_EQ(answer.text, t.text);
        EXPECT_LE(answer.bytesWritten, t.limit);
    }
}

TEST_F(PluginTest, DescribesTwoStereoOutputPins)
{
    loadDefault(false);
    struct Pin
    {
        int32_t index;
        bool described;
        const char* label;
    };
    for (const Pin& pin :
         {Pin{0, true, "Vstx 1"}, Pin{1, true, "Vstx 2"}, Pin{2, false, ""}, Pin{-1, false, ""}})
    {
        VstPinProperties properties;
        EXPECT_EQ(host.outputProperties(pin.index, properties), pin.described) << pin.index;
        EXPECT_STREQ(properties.label, pin.label);
        EXPECT_EQ(properties.flags, pin.described ? kVstPinIsActive | kVstPinIsStereo : 0);
    }
}

TEST_F(PluginTest, CanDoAnswersYesOnlyForReceivingMidi)
{
    loadDefault(false);
    struct Case
    {
        const char* text;
        int32_t answer;
    };
    for (const Case& c :
         {Case{"receiveVstEvents", 1}, Case{"receiveVstMidiEvent", 1}, Case{"sendVstMidiEvent", -1},
          Case{"", -1}, Case{"receiveVstMidiEvents", -1}, Case{"ReceiveVstEvents", -1},
          Case{"receiveVstTimeInfo", -1}})
        EXPECT_EQ(host.canDo(c.text), c.answer) << c.text;
}

TEST_F(PluginTest, HostThatDoesNotAnswerTheVersionQueryGetsNoInstance)
{
    copyFile(QM_PLUGIN_PATH, installDir + "/Quillmont.so");
    host.answers.version = 0;
    EXPECT_FALSE(host.load(installDir + "/Quillmont.so"));
}

// A plug-in scanner asks for names and capabilities, switches the plug-in
// off without ever switching it on, and closes it.
TEST_F(PluginTest, SurvivesAScannerThatNeverSwitchesItOn)
{
    copyFile(QM_PLUGIN_PATH, installDir + "/Quillmont.so");
    ASSERT_TRUE(host.load(installDir + "/Quillmont.so"));
    EXPECT_EQ(host.effectName(), "Tessarine");
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.canDo("receiveVstEvents"), 1);
    host.dispatch(effMainsChanged, 0, 0);
    host.close();
    EXPECT_FALSE(fileExists(installDir + "/QMWaveRom.dat"));
}
