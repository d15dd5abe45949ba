// The wavetable oscillator, rendered and measured: pitch of every wave of
// the generated ROM, the level it reads, silence from empty slots, the
// limits on hostile control values, half rate, clone, FM and hard sync.
#include "GeneratedWaveRom.h"

#include "dsp/Globals.h"
#include "dsp/Oscillator.h"
#include "dsp/Tables.h"
#include "support/OscillatorFixtures.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

const double kPi = std::acos(-1.0);
constexpr int kN = 2048;
constexpr float kBase = 44100.0f / kN;

struct OscillatorTest : ::testing::Test
{
    int32_t savedRate = gSampleRate;
    void SetUp() override
    {
        buildExp2Table();
        gSampleRate = 44100;
    }
    void TearDown() override { gSampleRate = savedRate; }
};

// Every level (guards included) holds the constant (level + 1) / 16, so the
// output tells which level was read.
void makeLevelMarkers(WaveSlot& slot)
{
    slot.baseFrequency = kBase;
    slot.allocateSamples(kN);
    for (int level = 0; level < kWaveLevels; ++level)
        for (int i = -1; i <= kN + 1; ++i)
            slot.levelSamples(level)[i] = (level + 1) / 16.0f;
}

// A cycle of the given harmonics (amplitude 1/k) with its filtered levels.
void makeWave(WaveSlot& slot, int harmonics)
{
    buildHarmonicWave(slot, kN, kBase, harmonics, 1.8);
}

std::vector<float> renderBlocks(Oscillator& osc, const VoiceBlockParams& params, int blocks,
                                int count)
{
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        osc.render(count, &params);
        out.insert(out.end(), osc.output.out, osc.output.out + kOversampling * count);
    }
    return out;
}

// Frequency in cycles per sample from the upward zero crossings.
double crossingFrequency(const std::vector<float>& x)
{
    return measure::crossingsPerSample(x, 0, x.size());
}

// The period in samples: the first clear dip of the cumulative-mean
// normalised difference function (so a wave is not taken for a multiple or
// a fraction of its cycle), refined by a parabola through its neighbours.
double measuredPeriod(const std::vector<float>& x, double expected)
{
    const int maxLag = static_cast<int>(1.6 * expected);
    const int window = static_cast<int>(2.0 * expected);
    std::vector<double> d(maxLag + 2, 0.0), normalised(maxLag + 2, 1.0);
    double running = 0.0;
    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        for (int t = 0; t < window; ++t)
        {
            const double e = x[t] - x[t + lag];
            d[lag] += e * e;
        }
        running += d[lag];
        normalised[lag] = running > 0.0 ? d[lag] * lag / running : 1.0;
    }
    int lag = 2;
    while (lag < maxLag && normalised[lag] >= 0.1)
        ++lag;
    while (lag < maxLag && normalised[lag + 1] < normalised[lag])
        ++lag;
    const double a = d[lag - 1], b = d[lag], c = d[lag + 1];
    const double denominator = a - 2.0 * b + c;
    return lag + (denominator > 0.0 ? 0.5 * (a - c) / denominator : 0.0);
}

} // namespace

TEST_F(OscillatorTest, EveryWavePlaysAtItsPitchAndReadsItsLevel)
{
    const WaveRom* rom = generatedWaveRom();
    ASSERT_NE(rom, nullptr) << "cannot load " << generatedWaveRomPath();
    const double frequency = 440.0;
    const double expectedPeriod = kOversampling * 44100.0 / frequency;
    // ln(440 / 21.53) / ln(1.5) = 7.44
    const int expectedLevel = 7;
    VoiceBlockParams params;
    params.frequency = static_cast<float>(frequency);
    params.fullRate = 1;
    double worst = 0.0;
    for (int s = 0; s < kWaveSlots; ++s)
    {
        SCOPED_TRACE((*rom)[s].name);
        Oscillator osc;
        osc.start(&(*rom)[s], OscPhaseReset);
        const std::vector<float> out = renderBlocks(osc, params, 3, 300);
        EXPECT_EQ(osc.level, expectedLevel);
        const double period = measuredPeriod(out, expectedPeriod);
        const double error = std::fabs(period / expectedPeriod - 1.0);
        worst = std::fmax(worst, error);
        EXPECT_LT(error, 1e-4) << "period " << period << ", expected " << expectedPeriod;
    }
    RecordProperty("worstPitchErrorPpm", static_cast<int>(worst * 1e6));
}

TEST_F(OscillatorTest, SinePitchAcrossRangeRatesAndModulation)
{
    WaveSlot sine;
    makeWave(sine, 1);
    std::vector<float> octaveUp(512, 1.0f), fifthDown(512, -7.0f / 12.0f);
    struct Case
    {
        int rate;
        float frequency;
        float* pitchMod;
        float* oscPitchMod;
        uint8_t fullRate;
        double expected;  // Hz
        double tolerance; // relative
    };
    // The pitch offsets are summed, then go through fastExp2, whose octave
    // fraction is held to 1/2048 (0.6 cent) toward zero.
    const double fifthUp = std::exp2(std::trunc((1.0f - 7.0f / 12.0f) * 2048.0f) / 2048.0);
    const Case cases[] = {
        // Slow increments lose a little to the rounding of the float phase.
        {44100, 27.5f, nullptr, nullptr, 1, 27.5, 2e-4},
        {44100, 440.0f, nullptr, nullptr, 1, 440.0, 1e-5},
        {44100, 440.0f, nullptr, nullptr, 0, 440.0, 1e-5},
        {44100, 4186.0f, nullptr, nullptr, 1, 4186.0, 1e-5},
        {96000, 1000.0f, nullptr, nullptr, 1, 1000.0, 1e-5},
        {48000, 440.0f, octaveUp.data(), nullptr, 1, 880.0, 1e-5},
        {44100, 440.0f, octaveUp.data(), fifthDown.data(), 1, 440.0 * fifthUp, 1e-5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.frequency << " Hz at " << c.rate);
        gSampleRate = c.rate;
        VoiceBlockParams params;
        params.frequency = c.frequency;
        params.pitchMod = c.pitchMod;
        params.oscPitchMod = c.oscPitchMod;
        params.fullRate = c.fullRate;
        Oscillator osc;
        osc.start(&sine, OscPhaseReset);
        std::vector<float> out = renderBlocks(osc, params, 40, 256);
        // At half rate only the even samples are written, at twice the rate.
        const int stride = c.fullRate != 0 ? 1 : 2;
        std::vector<float> written;
        for (size_t i = 0; i < out.size(); i += stride)
            written.push_back(out[i]);
        const double measured = crossingFrequency(written) * kOversampling * c.rate / stride;
        EXPECT_NEAR(measured / c.expected, 1.0, c.tolerance) << "measured " << measured;
    }
}

TEST_F(OscillatorTest, LevelFollowsHowFastTheWavePlays)
{
    WaveSlot markers;
    makeLevelMarkers(markers);
    std::vector<float> threeOctaves(64, 3.0f);
    struct Case
    {
        double ratio; // frequency / baseFrequency
        float* pitchMod;
        int level;
    };
    const Case cases[] = {
        {0.5, nullptr, 0},
        {1.0, nullptr, 0},
        {1.49, nullptr, 0},
        {1.51, nullptr, 1},
        {std::pow(1.5, 3.5), nullptr, 3},
        {std::pow(1.5, 8.9), nullptr, 8},
        {std::pow(1.5, 9.0), nullptr, 8},
        {std::pow(1.5, 12.0), nullptr, 8},
        {1.0, threeOctaves.data(), 5}, // 8 times faster: ln 8 / ln 1.5 = 5.13
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ratio);
        VoiceBlockParams params;
        params.frequency = static_cast<float>(c.ratio * kBase);
        params.pitchMod = c.pitchMod;
        params.fullRate = 1;
        Oscillator osc;
        osc.start(&markers, OscPhaseReset);
        osc.render(64, &params);
        EXPECT_EQ(osc.level, c.level);
        for (int i = 0; i < 4 * 64; ++i)
            ASSERT_EQ(osc.output.out[i], (c.level + 1) / 16.0f) << i;
    }
}

TEST_F(OscillatorTest, EmptySlotWritesSilenceOverOldContents)
{
    WaveSlot markers;
    makeLevelMarkers(markers);
    WaveSlot noSamples;
    WaveSlot noFrequency;
    makeLevelMarkers(noFrequency);
    noFrequency.baseFrequency = 0.0f;
    VoiceBlockParams params;
    params.frequency = 440.0f;
    params.fullRate = 1;
    const WaveSlot* empties[] = {nullptr, &noSamples, &noFrequency};
    for (const WaveSlot* empty : empties)
    {
        Oscillator osc;
        osc.start(&markers, OscPhaseReset);
        osc.render(32, &params);
        ASSERT_NE(osc.output.out[5], 0.0f);
        osc.start(empty, OscPhaseRandom);
        EXPECT_EQ(osc.phase, 0.0f);
        osc.render(32, &params);
        for (int i = 0; i < 4 * 32; ++i)
            ASSERT_EQ(osc.output.out[i], 0.0f) << i;
    }
}

TEST_F(OscillatorTest, IncrementIsHeldWithinHalfTheCycle)
{
    WaveSlot markers;
    makeLevelMarkers(markers);
    struct Case
    {
        float frequency;
        uint8_t fullRate;
        float increment;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Case c :
         {Case{1e9f, 1, kN / 2 * 0.25f}, Case{1e9f, 0, kN / 2 * 0.5f}, Case{inf, 1, kN / 2 * 0.25f},
          Case{nan, 1, 0.0f}, Case{-440.0f, 1, 0.0f}, Case{kBase, 1, 0.25f}, Case{kBase, 0, 0.5f}})
    {
        VoiceBlockParams params;
        params.frequency = c.frequency;
        params.fullRate = c.fullRate;
        Oscillator osc;
        osc.start(&markers, OscPhaseReset);
        osc.render(16, &params);
        EXPECT_EQ(osc.increment, c.increment) << c.frequency;
        EXPECT_GE(osc.level, 0);
        EXPECT_LE(osc.level, kMaxReadLevel);
    }
}

TEST_F(OscillatorTest, HostileControlValuesStayInsideTheTable)
{
    WaveSlot saw;
    makeWave(saw, 60);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    constexpr int count = 64;
    std::vector<float> huge(count, 1e30f), negativeHuge(count, -1e30f), notANumber(count, nan),
        modulator(4 * count), infiniteModulator(4 * count, inf);
    for (int i = 0; i < 4 * count; ++i)
        modulator[i] = static_cast<float>(std::sin(0.05 * i));

    using Apply = void (*)(VoiceBlockParams&, float* huge, float* negativeHuge, float* nan,
                           float* modulator, float* infiniteModulator);
    struct Case
    {
        const char* what;
        Apply apply;
    };
    const Case cases[] = {
        {"pitch +1e30",
         [](VoiceBlockParams& p, float* h, float*, float*, float*, float*) { p.pitchMod = h; }},
        {"pitch -1e30",
         [](VoiceBlockParams& p, float*, float* nh, float*, float*, float*) { p.pitchMod = nh; }},
        {"pitch NaN",
         [](VoiceBlockParams& p, float*, float*, float* q, float*, float*) { p.oscPitchMod = q; }},
        {"clone 1e30 inverted",
         [](VoiceBlockParams& p, float*, float*, float*, float*, float*)
         {
             p.clone.value = 1e30f;
             p.invert = 1;
         }},
        {"clone NaN",
         [](VoiceBlockParams& p, float*, float*, float* q, float*, float*) { p.clone.mod = q; }},
        {"FM depth 1e30",
         [](VoiceBlockParams& p, float*, float*, float*, float* m, float*)
         {
             p.fmInput = m;
             p.fmDepth.value = 1e30f;
         }},
        {"FM depth NaN",
         [](VoiceBlockParams& p, float*, float*, float* q, float* m, float*)
         {
             p.fmInput = m;
             p.fmDepth.mod = q;
         }},
        {"FM input infinite",
         [](VoiceBlockParams& p, float*, float*, float*, float*, float* b)
         {
             p.fmInput = b;
             p.fmDepth.value = 1.0f;
         }},
        {"FM depth without modulator", [](VoiceBlockParams& p, float*, float*, float*, float*,
                                          float*) { p.fmDepth.value = 1.0f; }},
        {"sync to 0 Hz",
         [](VoiceBlockParams& p, float*, float*, float*, float*, float*)
         {
             p.sync = 1;
             p.syncFrequency = 0.0f;
             p.clone.value = 7.0f;
         }},
        {"sync to -300 Hz",
         [](VoiceBlockParams& p, float*, float*, float*, float*, float*)
         {
             p.sync = 1;
             p.syncFrequency = -300.0f;
             p.clone.value = -5.0f;
         }},
        {"sync with NaN pitch",
         [](VoiceBlockParams& p, float*, float*, float* q, float*, float*)
         {
             p.sync = 1;
             p.pitchMod = q;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (uint8_t fullRate : {0, 1})
        {
            VoiceBlockParams params;
            params.frequency = 300.0f;
            params.syncFrequency = 250.0f;
            params.fullRate = fullRate;
            c.apply(params, huge.data(), negativeHuge.data(), notANumber.data(), modulator.data(),
                    infiniteModulator.data());
            Oscillator osc;
            osc.start(&saw, OscPhaseRandom);
            const int step = fullRate != 0 || params.sync != 0 || params.fmInput != nullptr ? 1 : 2;
            for (int block = 0; block < 6; ++block)
            {
                osc.render(count, &params);
                for (int i = 0; i < 4 * count; i += step)
                {
                    const float v = osc.output.out[i];
                    ASSERT_TRUE(std::isfinite(v)) << "block " << block << " sample " << i;
                    ASSERT_LE(std::fabs(v), 2.1f) << "block " << block << " sample " << i;
                }
            }
        }
    }
}

TEST_F(OscillatorTest, HalfRateWritesOnlyEvenSamples)
{
    WaveSlot first, second;
    makeLevelMarkers(first);
    makeLevelMarkers(second);
    for (int i = -1; i <= kN + 1; ++i)
        second.levelSamples(0)[i] = -0.5f;
    VoiceBlockParams params;
    params.frequency = kBase; // level 0
    params.fullRate = 1;
    Oscillator osc;
    osc.start(&first, OscPhaseReset);
    osc.render(40, &params);
    osc.start(&second, OscPhaseKeep);
    params.fullRate = 0;
    osc.render(40, &params);
    for (int i = 0; i < 4 * 40; ++i)
        ASSERT_EQ(osc.output.out[i], i % 2 == 0 ? -0.5f : 1.0f / 16.0f) << i;
}

TEST_F(OscillatorTest, CloneAddsOrCancelsAndFmReaderAloneWritesUnderFm)
{
    WaveSlot saw;
    makeWave(saw, 60);
    constexpr int count = 100;
    std::vector<float> noDetune(count, 0.0f), modulator(4 * count);
    for (int i = 0; i < 4 * count; ++i)
        modulator[i] = static_cast<float>(std::sin(2.0 * kPi * i / 37.0));

    const auto render = [&](VoiceBlockParams params)
    {
        params.frequency = 220.0f;
        params.fullRate = 1;
        Oscillator osc;
        osc.start(&saw, OscPhaseReset);
        return renderBlocks(osc, params, 3, count);
    };
    const std::vector<float> plain = render({});

    VoiceBlockParams clone;
    clone.clone.mod = noDetune.data(); // active, at zero detune
    const std::vector<float> doubled = render(clone);
    clone.invert = 1;
    const std::vector<float> cancelled = render(clone);
    for (size_t i = 0; i < plain.size(); ++i)
    {
        ASSERT_FLOAT_EQ(doubled[i], 2.0f * plain[i]) << i;
        ASSERT_EQ(cancelled[i], 0.0f) << i;
    }

    VoiceBlockParams fm;
    fm.fmInput = modulator.data();
    fm.fmDepth.value = 0.01f;
    const std::vector<float> fmAlone = render(fm);
    fm.clone.value = 7.0f;
    fm.invert = 1;
    EXPECT_EQ(render(fm), fmAlone);
    double difference = 0.0;
    for (size_t i = 0; i < plain.size(); ++i)
        difference = std::fmax(difference, std::fabs(fmAlone[i] - plain[i]));
    EXPECT_GT(difference, 0.1) << "the modulator moves the read position";
}

TEST_F(OscillatorTest, HardSyncRepeatsEveryFourMasterCycles)
{
    WaveSlot saw;
    makeWave(saw, 60);
    VoiceBlockParams params;
    params.syncFrequency = 441.0f; // 400 samples at the fourfold rate
    params.frequency = 1.3f * 441.0f;
    params.sync = 1;
    params.fullRate = 1;
    Oscillator osc;
    osc.start(&saw, OscPhaseReset);
    const std::vector<float> out = renderBlocks(osc, params, 30, 128);
    const auto mismatch = [&](int lag)
    {
        double worst = 0.0;
        for (size_t i = 2000; i + lag < out.size(); ++i)
            worst = std::fmax(worst, std::fabs(out[i] - out[i + lag]));
        return worst;
    };
    EXPECT_LT(mismatch(1600), 0.02);
    EXPECT_GT(mismatch(400), 0.5);  // not every master cycle
    EXPECT_GT(mismatch(1231), 0.5); // nor its own period of 307.7 samples
}

TEST_F(OscillatorTest, PhaseIsTheRunningSumOfItsIncrements)
{
    WaveSlot saw;
    makeWave(saw, 60);
    std::vector<float> modulator(4 * 256);
    for (size_t i = 0; i < modulator.size(); ++i)
        modulator[i] = static_cast<float>(std::sin(0.01 * i));
    struct Case
    {
        uint8_t fullRate;
        bool fm;
    };
    for (const Case c : {Case{1, false}, Case{0, false}, Case{1, true}})
    {
        SCOPED_TRACE(::testing::Message() << "full rate " << int(c.fullRate) << " FM " << c.fm);
        VoiceBlockParams params;
        params.frequency = 337.7f;
        params.fullRate = c.fullRate;
        if (c.fm)
        {
            params.fmInput = modulator.data();
            params.fmDepth.value = 0.001f;
        }
        Oscillator osc;
        osc.start(&saw, OscPhaseReset);
        // One float addition per read, wrapped as it reaches the cycle
        // length; the rounding of that sum decides where each read lands.
        float expected = 0.0f;
        const int readsPerBlock = 4 * 256 / (c.fullRate != 0 || c.fm ? 1 : 2);
        for (int block = 0; block < 20; ++block)
        {
            osc.render(256, &params);
            for (int i = 0; i < readsPerBlock; ++i)
            {
                expected += osc.increment;
                if (expected >= static_cast<float>(kN)) expected -= static_cast<float>(kN);
            }
            ASSERT_EQ(osc.phase, expected) << "block " << block;
        }
    }
}

TEST_F(OscillatorTest, RandomStartPicksOneWholeSamplePhaseForBothReaders)
{
    WaveSlot markers;
    makeLevelMarkers(markers);
    for (int trial = 0; trial < 20; ++trial)
    {
        Oscillator osc;
        osc.phase = 5.5f;
        osc.start(&markers, OscPhaseRandom);
        EXPECT_EQ(osc.phase, osc.clonePhase);
        EXPECT_EQ(osc.phase, std::floor(osc.phase));
        EXPECT_GE(osc.phase, 0.0f);
        EXPECT_LT(osc.phase, static_cast<float>(kN));
        EXPECT_EQ(osc.syncPeriod, -1.0f);
        EXPECT_EQ(osc.countdown, 4);
    }
}

// What a control step works out at one frequency must not outlive a change
// of what it was worked out from: the wave reloaded into the same slot (other
// base frequency or cycle length), the sample rate or the clone's detune,
// while the note plays on at the same pitch. After the next control step the playing oscillator
// must step and read as one started afresh on the changed slot.
TEST_F(OscillatorTest, ControlStepFollowsAWaveOrRateChangedUnderIt)
{
    struct Change
    {
        const char* name;
        float baseFactor;
        int cycle;
        int32_t rate;
        float frequency;              // high enough for the shorter cycle to limit the increment
        float cloneDetune;            // semitones, from 0.2 before the change
        float syncFrequency = 200.0f; // from 200 before the change
        float masterPitch = 0.0f;     // octaves, from none before the change
    };
    const Change changes[] = {
        {"base frequency", 1.7f, kN, 44100, 300.0f, 0.2f},
        {"cycle length", 1.0f, 1000, 44100, 15000.0f, 0.2f},
        {"sample rate", 1.0f, kN, 96000, 300.0f, 0.2f},
        // Held at half the cycle at both rates: only the sync period moves.
        {"sample rate, increment at its limit", 1.0f, kN, 96000, 60000.0f, 0.2f},
        {"clone detune", 1.0f, kN, 44100, 300.0f, 7.0f},
        {"clone detune to -0", 1.0f, kN, 44100, 300.0f, -0.0f},
        // Only the sync periods move.
        {"master frequency", 1.0f, kN, 44100, 300.0f, 0.2f, 330.0f},
        // The pitch moves the master too; the increment stays at its limit.
        {"master pitch, increment at its limit", 1.0f, kN, 44100, 60000.0f, 0.2f, 200.0f, 0.5f},
    };
    for (const Change& change : changes)
    {
        SCOPED_TRACE(change.name);
        gSampleRate = 44100;
        WaveSlot slot;
        makeWave(slot, 3);
        VoiceBlockParams params;
        params.frequency = change.frequency;
        params.fullRate = 1;
        params.sync = 1;
        params.syncFrequency = 200.0f;
        params.clone.value = 0.2f;
        Oscillator playing;
        playing.start(&slot, OscPhaseReset);
        renderBlocks(playing, params, 4, 64);

        slot.baseFrequency = kBase * change.baseFactor;
        if (change.cycle != kN)
        {
            slot.allocateSamples(change.cycle);
            for (int i = 0; i < change.cycle; ++i)
                slot.levelSamples(0)[i] =
                    static_cast<float>(std::sin(2.0 * kPi * i / change.cycle));
            slot.setGuards(0);
            slot.buildLevels();
        }
        gSampleRate = change.rate;
        params.clone.value = change.cloneDetune;
        params.syncFrequency = change.syncFrequency;
        std::vector<float> pitch(64, change.masterPitch);
        if (change.masterPitch != 0.0f) params.pitchMod = pitch.data();
        Oscillator fresh;
        fresh.start(&slot, OscPhaseReset);
        // Enough samples for a control step of each.
        renderBlocks(playing, params, 1, 64);
        renderBlocks(fresh, params, 1, 64);
        EXPECT_EQ(playing.increment, fresh.increment);
        EXPECT_EQ(playing.cloneIncrement, fresh.cloneIncrement);
        EXPECT_EQ(playing.syncPeriod, fresh.syncPeriod);
        EXPECT_EQ(playing.cloneSyncPeriod, fresh.cloneSyncPeriod);
        EXPECT_EQ(playing.level, fresh.level);
    }
}

TEST(OscillatorRemainder, EveryBitAsStdFmod)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float values[] = {0.0f,    -0.0f,   1.0f,     -1.0f, 0.5f,   -0.5f,  2047.9999f,
                            2048.0f, 2049.5f, -2049.5f, 1e30f, -1e30f, tiny,   -tiny,
                            3.0f,    7.25f,   inf,      -inf,  nan,    1e-20f, 511.99997f};
    for (float x : values)
        for (float y : values)
        {
            const float expected = std::fmod(x, y), got = remainderOf(x, y);
            uint32_t e, g;
            std::memcpy(&e, &expected, sizeof e);
            std::memcpy(&g, &got, sizeof g);
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(got)) << x << " mod " << y;
            else
                EXPECT_EQ(e, g) << x << " mod " << y;
        }
}
