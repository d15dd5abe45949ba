// The host's loading code and block loop against the fixture instrument:
// the ABI round trip through a real dlopen, event offsets, time info,
// chunks, automation, and refusals of libraries that are not plug-ins.
#include "tools/qmrender/PluginHost.h"
#include "platform/SmfBuilder.h"
#include "tools/qmrender/SongRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{

// The first sample at or after `from` where the channel is not 0.
int firstNonZero(const float* samples, int count, int from = 0)
{
    for (int i = from; i < count; ++i)
        if (samples[i] != 0.0f) return i;
    return -1;
}

class Host : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(host.load(QM_FIXTURE_SYNTH)) << host.error(); }
    PluginHost host;
};

TEST_F(Host, IdentityAndCapabilitiesThroughTheDispatcher)
{
    AEffect* effect = host.effect();
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, vstFourCC('Q', 'm', 'F', 'x'));
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 3);
    EXPECT_EQ(effect->flags & (effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth |
                               effFlagsHasEditor),
              effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth | effFlagsHasEditor);
    EXPECT_EQ(host.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(host.dispatch(effGetVstVersion), 2400);
    EXPECT_EQ(host.effectName(), "FixtureSynth");
    EXPECT_EQ(host.vendorString(), "Quillmont tests");
    EXPECT_EQ(host.productString(), "embedded fixture text"); // a resource inside the .so
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 7);
    EXPECT_EQ(host.canDo("receiveVstEvents"), 1);
    EXPECT_EQ(host.canDo("sendVstMidiEvent"), -1);

    VstPinProperties pin;
    ASSERT_TRUE(host.outputProperties(1, pin));
    EXPECT_STREQ(pin.label, "Right");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_FALSE(host.outputProperties(2, pin));

    ERect* rect = nullptr;
    EXPECT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right, 200);
}

TEST_F(Host, ModuleFolderInsideTheLibraryIsTheLibrarysFolder)
{
    TextAnswer folder = host.askText(effVendorSpecific, 0, 1024, 1024);
    EXPECT_EQ(folder.result, 1);
    std::string expected =
        std::filesystem::canonical(QM_FIXTURE_SYNTH).parent_path().string() + "/";
    EXPECT_EQ(folder.text, expected);
}

TEST_F(Host, TextAnswersReportHowMuchOfTheBufferWasWritten)
{
    TextAnswer name = host.askText(effGetEffectName);
    EXPECT_EQ(name.text, "FixtureSynth");
    EXPECT_EQ(name.bytesWritten, 13u);
    host.setProgram(2);
    EXPECT_EQ(host.program(), 2);
    EXPECT_EQ(host.programName(), "Gamma");
    EXPECT_EQ(host.askText(effGetProgramNameIndexed, 1).text, "Beta");
    EXPECT_EQ(host.askText(effGetProgramNameIndexed, 3).result, 0);
}

TEST_F(Host, StartSwitchesOnAndTheCallbackAnswers)
{
    host.clearCalls();
    ASSERT_TRUE(host.start(48000.0, 64));
    // The fixture asks for MIDI on resume.
    ASSERT_FALSE(host.calls().empty());
    EXPECT_EQ(host.calls().back().opcode, audioMasterWantMidi);
    host.setTempo(93.0);
    ASSERT_TRUE(host.process(64));
    EXPECT_FLOAT_EQ(host.output(1)[0], 0.093f);
    EXPECT_EQ(host.timeQueries(), 1u);
    EXPECT_DOUBLE_EQ(host.timeInfo().samplePos, 64.0);
    EXPECT_NEAR(host.timeInfo().ppqPos, 64 / 48000.0 * 93.0 / 60.0, 1e-12);

    host.answers.timeInfo = false;
    ASSERT_TRUE(host.process(64));
    EXPECT_FLOAT_EQ(host.output(1)[0], -1.0f);
    EXPECT_FALSE(host.process(65)) << "more than the block size";
}

TEST_F(Host, QueuedEventsArriveAtTheirSampleOffsets)
{
    ASSERT_TRUE(host.start(44100.0, 256));
    for (int offset : {0, 1, 100, 255})
    {
        host.queueMidi(offset, 0x90, 60, 127);
        host.queueMidi(offset, 0x80, 60, 0); // the same offset: the order of the list counts
        host.queueMidi(offset, 0x91, 64, 127);
        ASSERT_TRUE(host.process(256));
        EXPECT_EQ(firstNonZero(host.output(0), 256), offset);
        host.queueMidi(0, 0x81, 64, 0);
        ASSERT_TRUE(host.process(256));
        EXPECT_EQ(firstNonZero(host.output(0), 256), -1);
    }
}

TEST_F(Host, ChunksRoundTripAndWrongSizesAreRefused)
{
    std::vector<uint8_t> program = host.getChunk(true);
    ASSERT_EQ(program.size(), 32u);
    EXPECT_STREQ(reinterpret_cast<const char*>(program.data()), "Alpha");
    std::vector<uint8_t> bank = host.getChunk(false);
    ASSERT_EQ(bank.size(), 96u);

    std::memcpy(program.data(), "Renamed", 8);
    host.setProgram(1);
    EXPECT_TRUE(host.setChunk(program.data(), program.size(), true));
    EXPECT_EQ(host.programName(), "Renamed");
    EXPECT_FALSE(host.setChunk(program.data(), program.size() - 1, true));
    EXPECT_TRUE(host.setChunk(bank.data(), bank.size(), false));
    EXPECT_EQ(host.programName(), "Beta");
    EXPECT_FALSE(host.setChunk(nullptr, 0, false));
}

TEST_F(Host, ParametersAndAutomationFromInsideThePlugin)
{
    ASSERT_TRUE(host.start(44100.0, 32));
    host.setParameter(1, 0.75f);
    EXPECT_FLOAT_EQ(host.getParameter(1), 0.75f);
    EXPECT_EQ(host.parameterName(0), "Level");
    EXPECT_EQ(host.parameterDisplay(1), "0.750000");
    host.clearCalls();
    host.queueMidi(3, 0xB0, 7, 127);
    ASSERT_TRUE(host.process(32));
    EXPECT_FLOAT_EQ(host.getParameter(0), 1.0f);
    ASSERT_EQ(host.calls().size(), 1u);
    EXPECT_EQ(host.calls()[0].opcode, audioMasterAutomate);
    EXPECT_EQ(host.calls()[0].index, 0);
    EXPECT_FLOAT_EQ(host.calls()[0].opt, 1.0f);
}

TEST(HostLoading, OldEntryNameMainIsFound)
{
    PluginHost host;
    ASSERT_TRUE(host.load(QM_FIXTURE_SYNTH_MAIN)) << host.error();
    EXPECT_EQ(host.effectName(), "FixtureSynth");
}

TEST(HostLoading, APluginThatRefusesTheHostVersionGivesNoEffect)
{
    PluginHost host;
    host.answers.version = 0;
    EXPECT_FALSE(host.load(QM_FIXTURE_SYNTH));
    EXPECT_NE(host.error().find("gave no effect"), std::string::npos) << host.error();
    EXPECT_FALSE(host.isLoaded());
}

TEST(HostLoading, LibrariesThatAreNotPluginsAreRefusedWithOneLine)
{
    auto textFile = std::filesystem::temp_directory_path() / "qm_not_a_library.so";
    std::ofstream(textFile) << "not an ELF file\n";
    struct Case
    {
        std::string path;
        const char* reasonPart;
    };
    const Case cases[] = {
        {QM_FIXTURE_NOT_A_PLUGIN, "neither VSTPluginMain nor main"},
        {QM_FIXTURE_BAD_RECORD, "no effect record"},
        {textFile.string(), "cannot load"},
        {"/nonexistent/plugin.so", "cannot load"},
    };
    for (const Case& c : cases)
    {
        PluginHost host;
        EXPECT_FALSE(host.load(c.path)) << c.path;
        EXPECT_NE(host.error().find(c.reasonPart), std::string::npos) << host.error();
        EXPECT_NE(host.error().find(c.path), std::string::npos) << host.error();
        EXPECT_EQ(host.error().find('\n'), std::string::npos) << host.error();
        EXPECT_FALSE(host.isLoaded());
    }
    std::filesystem::remove(textFile);
}

// A song's note-on lands in the rendered output at the sample its tick
// names, across blocks and tempo changes, and the tempo the plug-in sees
// follows the file.
TEST(SongRendering, NotesLandAtTheirSamplesAndTempoFollowsTheFile)
{
    SmfTrack conductor;
    conductor.tempo(0, 500000).tempo(480, 1000000).end(); // 120 bpm, after one quarter 60 bpm
    SmfTrack notes;
    notes
        .event(240, {0x90, 60, 127}) // 0.25 s
        .event(240, {0x80, 60, 0})   // 0.5 s
        .event(240, {0x90, 62, 127}) // 0.5 + 0.5 = 1.0 s
        .event(1, {0x80, 62, 0})
        .end(479); // ends at 2.0 s
    std::vector<uint8_t> bytes = buildSmf(1, 480, {conductor, notes});
    MidiSong song;
    std::string error;
    ASSERT_TRUE(parseMidiFile(bytes.data(), bytes.size(), song, error)) << error;

    PluginHost host;
    ASSERT_TRUE(host.load(QM_FIXTURE_SYNTH)) << host.error();
    RenderOptions options;
    options.sampleRate = 48000.0;
    options.blockSize = 100; // events fall inside blocks, not on their edges
    options.program = 2;
    options.tailSeconds = 0.5;
    std::vector<float> left, right;
    auto sink = [&](const float* l, const float* r, int32_t frames)
    {
        left.insert(left.end(), l, l + frames);
        right.insert(right.end(), r, r + frames);
        return true;
    };
    int64_t lastDone = 0;
    ASSERT_TRUE(renderSong(
        host, song, options, sink, [&](int64_t done, int64_t) { lastDone = done; }, error))
        << error;
    EXPECT_EQ(host.program(), 2);
    ASSERT_EQ(left.size(), 2.5 * 48000);
    EXPECT_EQ(lastDone, static_cast<int64_t>(left.size()));
    const int count = static_cast<int>(left.size());
    EXPECT_EQ(firstNonZero(left.data(), count), 12000);
    int off = 12000;
    while (off < count && left[off] != 0.0f)
        ++off;
    EXPECT_EQ(off, 24000);
    EXPECT_EQ(firstNonZero(left.data(), count, off), 48000);
    EXPECT_FLOAT_EQ(right[0], 0.12f);
    EXPECT_FLOAT_EQ(right[30000], 0.06f); // the block after the tempo change at 0.5 s
}

TEST(SongRendering, AProgramThePluginLacksOrAnAbsurdLengthIsRefused)
{
    SmfTrack shortSong, endless;
    shortSong.end();
    endless.end(0x0FFFFFFF); // the largest delta time: about 16 days
    struct Case
    {
        SmfTrack track;
        int32_t program;
        const char* reasonPart;
    };
    const Case cases[] = {{shortSong, 3, "program 3"}, {endless, 0, "rendered at most"}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = buildSmf(0, 96, {c.track});
        MidiSong song;
        std::string error;
        ASSERT_TRUE(parseMidiFile(bytes.data(), bytes.size(), song, error));
        PluginHost host;
        ASSERT_TRUE(host.load(QM_FIXTURE_SYNTH));
        RenderOptions options;
        options.program = c.program;
        int blocks = 0;
        auto sink = [&](const float*, const float*, int32_t) { return ++blocks > 0; };
        EXPECT_FALSE(renderSong(host, song, options, sink, nullptr, error));
        EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
        EXPECT_EQ(blocks, 0);
    }
}

} // namespace
