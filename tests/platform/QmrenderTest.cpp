// The qmrender program end to end: a MIDI file rendered through the fixture
// instrument into a WAV file, one-line errors with a failing exit for bad
// input, warnings for silent and clipped output, and the program list.
#include "platform/SmfBuilder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{

struct RunResult
{
    int exitCode;
    std::string output;
};

// Runs qmrender with the arguments, inside `folder` when one is given, with
// XDG_CONFIG_HOME set to `configHome` when one is given.
RunResult run(const std::string& arguments, const std::string& folder = "",
              const std::string& configHome = "")
{
    std::string command = std::string(QM_QMRENDER) + " " + arguments + " 2>&1";
    if (!configHome.empty()) command = "XDG_CONFIG_HOME='" + configHome + "' " + command;
    if (!folder.empty()) command = "cd '" + folder + "' && " + command;
    FILE* pipe = popen(command.c_str(), "r");
    RunResult result{-1, {}};
    if (!pipe) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe))
        result.output += buffer;
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class Qmrender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder =
            std::filesystem::temp_directory_path() / ("qm_qmrender_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        SmfTrack track;
        track.event(96, {0x90, 60, 127}).event(96, {0x80, 60, 0}).end(96); // 120 bpm
        write("song.mid", buildSmf(0, 96, {track}));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }
    void write(const char* name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }

    std::filesystem::path folder;
};

TEST_F(Qmrender, RendersASongIntoAStereoWav)
{
    RunResult result = run("-q -r 48000 -b 333 -t 0.25 " + std::string(QM_FIXTURE_SYNTH) + " " +
                           path("song.mid") + " " + path("out.wav"));
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");

    SF_INFO info{};
    SNDFILE* wav = sf_open(path("out.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(info.frames, 48000 * 3 / 2 + 12000); // three eighths... 1.5 s and the tail
    std::vector<float> frames(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(wav, frames.data(), info.frames), info.frames);
    sf_close(wav);
    // The note sounds from 0.5 s to 1.0 s on the left; the right holds the tempo.
    auto left = [&](int i) { return frames[2 * static_cast<size_t>(i)]; };
    EXPECT_EQ(left(23999), 0.0f);
    EXPECT_NEAR(left(24000), 1.0f, 1e-6);
    EXPECT_NEAR(left(47999), 1.0f, 1e-6);
    EXPECT_EQ(left(48000), 0.0f);
    EXPECT_NEAR(frames[1], 0.12f, 1e-6);
}

TEST_F(Qmrender, BadInputGivesOneLineAndAFailingExit)
{
    std::vector<uint8_t> damaged{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T'};
    write("damaged.mid", damaged);
    const std::string synth = QM_FIXTURE_SYNTH;
    struct Case
    {
        std::string arguments;
        const char* reasonPart;
    };
    const Case cases[] = {
        {synth + " " + path("missing.mid") + " " + path("out.wav"), "cannot open"},
        {synth + " " + path("damaged.mid") + " " + path("out.wav"), "ends before track 1"},
        {std::string(QM_FIXTURE_NOT_A_PLUGIN) + " " + path("song.mid") + " " + path("out.wav"),
         "not a VST 2 plug-in"},
        {path("song.mid") + " " + path("song.mid") + " " + path("out.wav"), "cannot load"},
        {"-p 9 " + synth + " " + path("song.mid") + " " + path("out.wav"), "program 9"},
        {"-r 0 " + synth + " " + path("song.mid") + " " + path("out.wav"), "sample rate"},
        {"-b x " + synth + " " + path("song.mid") + " " + path("out.wav"), "block size"},
        {synth + " " + path("song.mid"), "expected"},
        {synth + " " + path("song.mid") + " /nonexistent/folder/out.wav", "cannot write"},
    };
    for (const Case& c : cases)
    {
        RunResult result = run(c.arguments);
        EXPECT_NE(result.exitCode, 0) << c.arguments;
        EXPECT_EQ(result.output.rfind("qmrender: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(c.reasonPart), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
        EXPECT_FALSE(std::filesystem::exists(path("out.wav"))) << c.arguments;
    }
}

// A plug-in named without a folder is the file in the current folder, not
// a library somewhere on the search path.
TEST_F(Qmrender, PlainPluginNameIsTheFileInTheCurrentFolder)
{
    std::filesystem::copy_file(QM_FIXTURE_SYNTH, folder / "synth.so");
    RunResult result = run("-q synth.so song.mid out.wav", folder.string());
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(std::filesystem::exists(path("out.wav")));
}

struct SilentCase
{
    const char* name;
    std::string (*plugin)(const std::filesystem::path& folder); // the library to load
    bool songHasNotes;
    const char* reasonPart;
};

class QmrenderSilence : public Qmrender, public ::testing::WithParamInterface<SilentCase>
{
};

// A silent render still succeeds, and says so with the likely reason.
TEST_P(QmrenderSilence, SilentOutputIsWarnedAboutWithTheReason)
{
    const SilentCase& c = GetParam();
    SmfTrack track;
    if (c.songHasNotes)
        track.event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end(0);
    else
        track.event(0, {0xB0, 7, 100}).end(96);
    write("quiet.mid", buildSmf(0, 96, {track}));
    RunResult result =
        run("-q -t 0.1 " + c.plugin(folder) + " " + path("quiet.mid") + " " + path("out.wav"),
            folder.string(), path("config"));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.rfind("qmrender: warning: the output is silent: ", 0), 0u)
        << result.output;
    EXPECT_NE(result.output.find(c.reasonPart), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
    EXPECT_TRUE(std::filesystem::exists(path("out.wav")));
}

std::string quillmontAlone(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder / "alone");
    std::filesystem::copy_file(QM_QUILLMONT, folder / "alone" / "Quillmont.so");
    return (folder / "alone" / "Quillmont.so").string();
}

std::string effectPlugin(const std::filesystem::path&)
{
    return QM_FIXTURE_EFFECT;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, QmrenderSilence,
    ::testing::Values(SilentCase{"QuillmontWithoutItsWaveRom", quillmontAlone, true, "wave ROM"},
                      SilentCase{"EffectGivenNotes", effectPlugin, true, "not an instrument"},
                      SilentCase{"SongWithoutNotes", effectPlugin, false, "no notes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Output above full scale is clipped in the file, and the user is told.
TEST_F(Qmrender, OutputAboveFullScaleIsWarnedAbout)
{
    // The fixture's right output is the tempo / 1000: 1.5 at 1500 beats per minute.
    SmfTrack track;
    track.tempo(0, 40000).event(0, {0x90, 60, 100}).event(96, {0x80, 60, 0}).end(0);
    write("fast.mid", buildSmf(0, 96, {track}));
    RunResult result = run("-q -t 0.1 " + std::string(QM_FIXTURE_SYNTH) + " " + path("fast.mid") +
                           " " + path("out.wav"));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.rfind("qmrender: warning: the output peaks at 1.500 (+3.5 dBFS)", 0),
              0u)
        << result.output;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
}

TEST_F(Qmrender, ListsThePluginsProgramsByNumberAndName)
{
    RunResult fixture = run("--list-programs " + std::string(QM_FIXTURE_SYNTH));
    EXPECT_EQ(fixture.exitCode, 0) << fixture.output;
    EXPECT_EQ(fixture.output, "0 Alpha\n1 Beta\n2 Gamma\n");

    RunResult quillmont = run("-l " + quillmontAlone(folder), "", path("config"));
    EXPECT_EQ(quillmont.exitCode, 0) << quillmont.output;
    std::istringstream lines(quillmont.output);
    int expected = 0;
    for (std::string line; std::getline(lines, line); ++expected)
    {
        EXPECT_EQ(line.rfind(std::to_string(expected) + " ", 0), 0u) << line;
        EXPECT_GT(line.size(), std::to_string(expected).size() + 1) << "no name: " << line;
    }
    EXPECT_EQ(expected, 128);
}

// Mistakes in the options give one line naming the option.
TEST_F(Qmrender, OptionMistakesNameTheOption)
{
    const std::string files =
        std::string(QM_FIXTURE_SYNTH) + " " + path("song.mid") + " " + path("out.wav");
    struct Case
    {
        std::string arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"-p -1 " + files,
         "qmrender: -p/--program: the program must be a whole number of 0 or more, not '-1'"},
        {"--program=x " + files,
         "qmrender: -p/--program: the program must be a whole number of 0 or more, not 'x'"},
        {"--bogus " + files, "qmrender: unknown option --bogus; see qmrender --help"},
        {"-z " + files, "qmrender: unknown option -z; see qmrender --help"},
        {files + " -p", "qmrender: the option -p needs a value; see qmrender --help"},
        {"-t 1000 " + files,
         "qmrender: -t/--tail: the tail must be a number of seconds from 0 to 600, not '1000'"},
        {"-l", "qmrender: expected PLUGIN.so after --list-programs"},
    };
    for (const Case& c : cases)
    {
        RunResult result = run(c.arguments);
        EXPECT_NE(result.exitCode, 0) << c.arguments;
        EXPECT_EQ(result.output, std::string(c.expected) + "\n") << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(path("out.wav"))) << c.arguments;
    }
}

} // namespace
