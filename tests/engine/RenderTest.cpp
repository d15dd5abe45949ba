// The engine object as the shell drives it: refused render calls, block and
// sample-rate changes, the vector pad, and values the shell should never
// pass (a tempo or rate of 0, an overlong piece).
#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
struct RefusedCase
{
    const char* name;
    int blockSize; // 0: never sized
    int count;
};

class RefusedRender : public ::testing::TestWithParam<RefusedCase>
{
};
} // namespace

TEST_P(RefusedRender, LeavesTheOutputsAsTheyWere)
{
    const RefusedCase c = GetParam();
    buildExp2Table();
    const auto engine = std::make_unique<SynthEngine>();
    if (c.blockSize > 0) engine->setBlockSize(c.blockSize);
    engine->osc1Vol = 1.0f;
    engine->noteOn(60, 100, 0, 1, 0);
    std::vector<float> a(600, 0.25f), b(600, 0.25f);
    EXPECT_EQ(engine->render(c.count, a.data(), b.data()), 0);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(a[i] == 0.25f && b[i] == 0.25f);
}

INSTANTIATE_TEST_SUITE_P(Render, RefusedRender,
                         ::testing::Values(RefusedCase{"NotSized", 0, 64},
                                           RefusedCase{"Empty", 256, 0},
                                           RefusedCase{"LongerThanBlock", 256, 257}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, BlockSizeReallocatesOnlyWhenItChanges)
{
    SynthEngine& e = *engine;
    const float* mix = e.mixBuffer[0].out;
    e.setBlockSize(kPiece);
    EXPECT_EQ(e.mixBuffer[0].out, mix);
    e.setBlockSize(64);
    EXPECT_EQ(e.blockSize, 64);
    EXPECT_EQ(e.mixBuffer[0].capacity, 4 * 64 + 16);
    EXPECT_EQ(e.voices[3].osc[1].output.capacity, 4 * (64 + 4));
    EXPECT_EQ(e.modBuffers[5].count, 64);
    play(60);
    const Stereo s = render(4410, 64);
    EXPECT_GT(rms(s.out0, 2205, 4410), 0.01);
}

TEST_F(EngineTest, LongPiecesAreSplitWithinTheOversampledBuffers)
{
    SynthEngine& e = *engine;
    e.setBlockSize(4096);
    play(69);
    const Stereo s = render(3 * 4096, 4096);
    EXPECT_NEAR(measureFrequency(s.out0, 4096, s.out0.size()), noteHz(69), 2.0);
}

TEST_F(EngineTest, SampleRateChangeResizesLinesAndRetunes)
{
    SynthEngine& e = *engine;
    gSampleRate = 48000;
    e.setSampleRate();
    EXPECT_EQ(e.delayLine[0].length, 144000);
    EXPECT_EQ(e.delayLine[1].length, 144000);
    EXPECT_EQ(e.delayLine[2].length, 72000);
    EXPECT_EQ(e.chorus[0].length, 2400);
    EXPECT_EQ(e.reverb.lines[0].length, static_cast<int>(48000 * 0.000046 * 0.45 * 839));
    e.eq[0].setLow(6.0f);
    const float tunedFor48k = e.eq[0].low[0];
    gSampleRate = 96000;
    e.setSampleRate();
    FX_EQ reference;
    reference.setLow(6.0f);
    EXPECT_NE(e.eq[0].low[0], tunedFor48k);
    EXPECT_EQ(e.eq[0].low[0], reference.low[0]);
    play(69);
    const Stereo s = render(96000 / 2);
    EXPECT_NEAR(measureFrequency(s.out0, 9600, s.out0.size()), noteHz(69), 2.0);
}

TEST_F(EngineTest, ZeroTempoOrRateNeitherHangsNorMakesNaN)
{
    SynthEngine& e = *engine;
    e.arpEnabled = 1;
    e.delayOnOff = 1;
    e.delaySync = 1;
    e.delayMix = 0.5f;
    e.multiEnv1.sync = 1;
    gTempo = 0.0f;
    e.tempoChanged();
    play(60);
    play(64);
    Stereo s = render(8820);
    gSampleRate = 0;
    e.setSampleRate();
    std::vector<float> a(kPiece, 0.0f), b(kPiece, 0.0f);
    EXPECT_EQ(e.render(kPiece, a.data(), b.data()), 0);
    gSampleRate = 44100;
    e.setSampleRate();
    render(s, 8820);
    for (size_t i = 0; i < s.out0.size(); ++i)
        ASSERT_TRUE(std::isfinite(s.out0[i]) && std::isfinite(s.out1[i])) << i;
    EXPECT_GT(rms(s.out0, 0, s.out0.size()), 0.001);
}

TEST_F(EngineTest, VectorPadFollowsThePadPositionAfterAReset)
{
    SynthEngine& e = *engine;
    e.resetVector();
    e.padX = kVectorPadCorners[2].x;
    e.padY = kVectorPadCorners[2].y;
    play(60);
    render(256);
    const VectorPad& pad = e.voices[0].vectorPad;
    EXPECT_NEAR(pad.target[2], 0.75f, 1e-6);
    EXPECT_NEAR(pad.target[0], 0.001f, 1e-6);
    render(44100);
    EXPECT_NEAR(pad.weights[2].out[255], 0.75f, 1e-4);
    EXPECT_NEAR(pad.weights[0].out[255], 0.001f, 1e-4);

    e.padX = -1.0f; // no position: head for the centre's weights
    render(44100);
    EXPECT_NEAR(
        pad.target[2],
        vectorPadWeight(std::hypot(0.5f - kVectorPadCorners[2].x, 0.5f - kVectorPadCorners[2].y)),
        1e-6);
}

TEST_F(EngineTest, VectorPathRecordsOneStepPerPointAndPlaysItBack)
{
    SynthEngine& e = *engine;
    e.vectorPlayRate = 0.0f; // 300-sample steps
    e.setVectorRecord(1);
    EXPECT_EQ(e.vectorRecordArmed, 1);
    play(60);
    EXPECT_EQ(e.voices[0].vectorPad.recording, 1);
    EXPECT_EQ(e.padX, -1.0f);
    e.padX = kVectorPadCorners[0].x;
    e.padY = kVectorPadCorners[0].y;
    render(300 * 10);
    e.padX = kVectorPadCorners[1].x;
    e.padY = kVectorPadCorners[1].y;
    render(300 * 127);
    EXPECT_EQ(e.voices[0].vectorPad.recording, 0);
    EXPECT_EQ(e.vectorPathLength, 128);
    EXPECT_EQ(e.vectorRecordOn, 0);
    EXPECT_EQ(e.vectorPathX[0], kVectorPadCorners[0].x);
    EXPECT_EQ(e.vectorPathY[126], kVectorPadCorners[1].y);

    // Playback: the first steps head for corner 1 again.
    e.noteOff(60);
    e.padX = kVectorPadCorners[2].x;
    e.padY = kVectorPadCorners[2].y;
    play(62);
    render(300 * 3);
    EXPECT_NEAR(e.voices[1].vectorPad.target[0], 0.75f, 1e-4);
}
