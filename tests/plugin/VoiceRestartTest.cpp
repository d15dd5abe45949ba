// A note played after every voice was stopped at once sounds as it does on a
// freshly loaded instance: nothing of the stopped sound comes back at its
// first samples, while the effect tails of the stopped sound ring on.
#include "PluginFixture.h"

#include "plugin/ParameterTable.h"
#include "plugin/Program.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;
// The loud chord plays this long before it is stopped; the offset inside
// the block puts the stop in the middle of a wave cycle.
constexpr int32_t kChordFrames = 6 * kBlock;
constexpr int32_t kStopOffset = 137;
constexpr int kOnsetFrames = 64; // the new note's first samples, where the click was
constexpr uint8_t kQuietVelocity = 20;
constexpr uint8_t kQuietKey = 60;
constexpr uint8_t kChord[] = {48, 55, 60, 64, 67};

enum class Stop
{
    Controller123, // all notes off
    Controller126, // mono mode on
    ProgramChange,
    ProgramChunk,
    ShortRelease, // note-offs of a sound with the shortest release: the voices end on their own
};

struct RestartCase
{
    const char* name;
    Stop stop;
    bool factoryProgram; // program 127 with the real wave ROM, else the default program
    bool distortion;     // the four-times-rate distortion switched on
};

class VoiceRestartTest : public PluginTest, public testing::WithParamInterface<RestartCase>
{
protected:
    // A new instance with the case's sound in programs 0 and 1, program 0
    // selected.
    void loadInstance()
    {
        const RestartCase& c = GetParam();
        copyFile(QM_PLUGIN_PATH, installDir + "/Quillmont.so");
        if (c.factoryProgram)
            copyFile(std::string(QM_BUNDLE_DIR) + "/QMWaveRom._dt", installDir + "/QMWaveRom._dt");
        else
            writeFile(installDir + "/QMWaveRom._dt", asText(testWaveRom(true)));
        ASSERT_TRUE(host.load(installDir + "/Quillmont.so")) << host.error();
        ASSERT_TRUE(host.start(kRate, kBlock));
        std::vector<uint8_t> sound;
        if (c.factoryProgram)
        {
            host.setProgram(127);
            sound = host.getChunk(true);
        }
        else
        {
            const ProgramRecord init;
            sound.assign(reinterpret_cast<const uint8_t*>(&init),
                         reinterpret_cast<const uint8_t*>(&init) + sizeof init);
        }
        for (int32_t program : {1, 0})
        {
            host.setProgram(program);
            ASSERT_TRUE(host.setChunk(sound.data(), sound.size(), true));
            if (c.distortion) host.setParameter(DistOnOff, 1.0f);
            if (c.stop == Stop::ShortRelease) host.setParameter(AmpRelease, 0.0f);
        }
        programChunk = host.getChunk(true);
    }

    // On a new instance: the loud chord (or silence as long), the stop, a
    // second of silence (or of effect tails), then the quiet note from its
    // first sample on.
    std::vector<float> playAfterStop(bool withChord)
    {
        loadInstance();
        if (HasFatalFailure()) return {};
        if (withChord)
            for (uint8_t key : kChord)
                noteOn(0, key, 127);
        chordPeak = peakOf(render(kChordFrames, kBlock));
        stopEveryVoice();
        if (HasFatalFailure()) return {};
        render(kRate, kBlock);
        noteOn(0, kQuietKey, kQuietVelocity);
        return render(kOnsetFrames, kBlock);
    }

    static float peakOf(const std::vector<float>& samples)
    {
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        return peak;
    }

    void stopEveryVoice()
    {
        switch (GetParam().stop)
        {
        case Stop::Controller123:
        case Stop::Controller126:
            host.queueMidi(kStopOffset, 0xB0, GetParam().stop == Stop::Controller123 ? 123 : 126,
                           0);
            render(kBlock, kBlock);
            break;
        case Stop::ProgramChange:
            render(kStopOffset, kBlock);
            host.setProgram(1);
            break;
        case Stop::ProgramChunk:
            render(kStopOffset, kBlock);
            ASSERT_TRUE(host.setChunk(programChunk.data(), programChunk.size(), true));
            break;
        case Stop::ShortRelease:
            for (uint8_t key : kChord)
                noteOff(kStopOffset, key);
            render(kBlock, kBlock);
            break;
        }
    }

    static std::string asText(const std::vector<uint8_t>& bytes)
    {
        return std::string(bytes.begin(), bytes.end());
    }

    std::vector<uint8_t> programChunk;
    float chordPeak = 0.0f;
};

// Both instances run the same timeline, so that everything that moves with
// time alone (the parameter smoothers gliding to the program's values, the
// free-running MultiEnvs) stands at the same place when the quiet note
// comes; only one of them plays the loud chord first.
TEST_P(VoiceRestartTest, NoteAfterAStopStartsAsOnAFreshInstance)
{
    const std::vector<float> fresh = playAfterStop(false);
    ASSERT_FALSE(HasFatalFailure());
    const float freshPeak = peakOf(fresh);
    ASSERT_GT(freshPeak, 0.001f) << "the quiet note itself is silent";
    host.close();

    const std::vector<float> after = playAfterStop(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GT(chordPeak, 5.0f * freshPeak) << "the chord is not loud";

    if (GetParam().factoryProgram || GetParam().distortion)
    {
        // The program's echo and reverb still carry a little of the chord,
        // and the distortion's filter fades in over the first note an
        // instance plays: the quiet note may differ, but only as little.
        EXPECT_LT(peakOf(after), 1.25f * freshPeak)
            << "fresh instance peak " << freshPeak << ", after the stop " << peakOf(after);
    }
    else
    {
        float worst = 0.0f;
        for (int i = 0; i < kOnsetFrames; ++i)
            worst = std::max(worst, std::fabs(after[i] - fresh[i]));
        EXPECT_LT(worst, 0.01f * freshPeak)
            << "fresh instance peak " << freshPeak << ", after the stop " << peakOf(after);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, VoiceRestartTest,
    testing::Values(RestartCase{"Controller123", Stop::Controller123, false, false},
                    RestartCase{"Controller126", Stop::Controller126, false, false},
                    RestartCase{"ProgramChange", Stop::ProgramChange, false, false},
                    RestartCase{"ProgramChunk", Stop::ProgramChunk, false, false},
                    RestartCase{"ShortRelease", Stop::ShortRelease, false, false},
                    RestartCase{"Controller123Distorted", Stop::Controller123, false, true},
                    RestartCase{"ProgramChangeDistorted", Stop::ProgramChange, false, true},
                    RestartCase{"Controller123FactoryProgram127", Stop::Controller123, true,
                                false}),
    [](const testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

// Stopping the voices leaves the effects after the decimators alone: the
// reverb of the stopped chord rings on.
class EffectTailTest : public PluginTest
{
};

TEST_F(EffectTailTest, ReverbRingsOnAfterAllNotesOff)
{
    loadDefault(true, kBlock);
    host.setParameter(ReverbOnOff, 1.0f);
    host.setParameter(ReverbWet, 1.0f);
    for (uint8_t key : {48, 60, 64})
        noteOn(0, key, 127);
    render(4 * kBlock, kBlock);
    host.queueMidi(0, 0xB0, 123, 0);
    const std::vector<float> tail = render(4 * kBlock, kBlock);
    EXPECT_GT(rms(tail, 0, kBlock), 0.001);
}
} // namespace
