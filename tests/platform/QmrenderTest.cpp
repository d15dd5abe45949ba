// The qmrender program end to end: a MIDI file rendered through the fixture
// instrument into a WAV file, and one-line errors with a failing exit for
// bad input.
#include "platform/SmfBuilder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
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

RunResult run(const std::string& arguments)
{
    std::string command = std::string(QM_QMRENDER) + " " + arguments + " 2>&1";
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

} // namespace
