// The effect chain after the voices: phaser, chorus and echo stop after
// their stretch of silence and resume with their state when a voice sounds
// again; the echo of the second output is not cut by the gate.
#include "EngineTestSupport.h"

#include <functional>

using namespace enginetest;

namespace
{
struct GateCase
{
    const char* name;
    std::function<void(SynthEngine&)> enable;
    std::function<double(const SynthEngine&)> probe; // a value that moves while the unit runs
    int silenceLimit;                                // silent samples after which it stops
};

class EffectGate : public EngineTest, public ::testing::WithParamInterface<GateCase>
{
};
} // namespace

TEST_P(EffectGate, StopsAfterSilenceAndResumesWithTheNextNote)
{
    const GateCase c = GetParam();
    c.enable(*engine);
    play(60);
    render(2048);
    engine->noteOff(60);
    // Until the voice has ended and the gate's stretch of silence has passed.
    for (int i = 0; i < 2000 && activeVoices() > 0; ++i)
        render(64, 64);
    ASSERT_EQ(activeVoices(), 0);
    ASSERT_EQ(engine->silentSamples, 0);
    render(c.silenceLimit - 256, 64);
    const double running = c.probe(*engine);
    render(64, 64);
    EXPECT_NE(c.probe(*engine), running) << "stopped too early";
    render(512, 64);
    const double stopped = c.probe(*engine);
    render(2048, 64);
    EXPECT_EQ(c.probe(*engine), stopped) << "kept running in silence";
    play(60);
    render(64, 64);
    EXPECT_NE(c.probe(*engine), stopped) << "did not resume";
}

INSTANTIATE_TEST_SUITE_P(
    Effects, EffectGate,
    ::testing::Values(GateCase{"Phaser", [](SynthEngine& e) { e.phaserOnOff = 1; },
                               [](const SynthEngine& e)
                               { return static_cast<double>(e.phaserLfo[0].phase); },
                               2048},
                      GateCase{"Chorus", [](SynthEngine& e) { e.chorusOnOff = 1; },
                               [](const SynthEngine& e)
                               { return static_cast<double>(e.chorus[0].headPos); },
                               2 * 44100},
                      // Feedback 0, time t: line 0 rings out after t, output 1 after 1.5 t.
                      GateCase{"Echo",
                               [](SynthEngine& e)
                               {
                                   e.delayOnOff = 1;
                                   e.delaySync = 0;
                                   e.delayTime = 0.1f; // 0.01 of three seconds: 1323 samples
                                   e.delayFeedback = 0.0f;
                                   e.delayMix = 0.5f;
                               },
                               [](const SynthEngine& e)
                               { return static_cast<double>(e.delayLine[1].writeIndex); },
                               1323 + 661}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, SecondOutputKeepsItsLaterEchoAfterTheFirstOutputRangOut)
{
    SynthEngine& e = *engine;
    e.delayOnOff = 1;
    e.delaySync = 0;
    e.delayTime = 0.2f; // 0.04 of three seconds: 5292 samples, 7938 on output 1
    e.delayFeedback = 0.0f;
    e.delayMix = 0.5f;
    e.ampRelease = 0.0f;
    play(69);
    Stereo s = render(512);
    e.noteOff(69);
    render(s, 16384);
    const double note = rms(s.out1, 0, 512);
    const double echo = rms(s.out1, 7938, 7938 + 512);
    EXPECT_GT(echo, 0.3 * note);
    EXPECT_LT(rms(s.out0, 7938, 7938 + 512), 0.01 * note);
}

TEST_F(EngineTest, ReverbAndEqRunWithoutAGate)
{
    SynthEngine& e = *engine;
    e.reverbOnOff = 1;
    e.reverbWet = 1.0f;
    e.reverbDry = 0.0f;
    play(69);
    render(2048);
    e.noteOff(69);
    render(44100);
    const int write = e.reverb.lines[0].write;
    render(1000);
    EXPECT_NE(e.reverb.lines[0].write, write);
}
