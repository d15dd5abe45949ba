// The engine's voices rendered side by side on the SSE2 path (four lanes)
// and on the AVX2 path (eight lanes) must give the same output bit for bit,
// for patches that run every oscillator reader (FM, hard sync with the
// clone, plain at half rate with an inverted clone, ring modulation), a
// unison stack with random phases, modulation of pitch, clone and FM depth,
// and notes that start at different points of the control period; and the
// same patches' 28-voice chords on both paths against windows recorded from
// the earlier voice render. Beside it, the voice's oscillator mix, four host
// samples at a time, against the sum sample by sample.
#include "EngineTestSupport.h"

#include "dsp/Simd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using namespace enginetest;

namespace
{
struct LanePatch
{
    const char* name;
    void (*apply)(SynthEngine&);
    bool randomPhases = false; // its oscillators start at phases std::rand() deals
};

void PrintTo(const LanePatch& p, std::ostream* os)
{
    *os << p.name;
}

void route(SynthEngine& e, int slot, ModSource source, ModDestination dest, float amount)
{
    e.modSource[slot] = modIndex(source);
    e.modDest[slot] = modIndex(dest);
    e.modAmount[slot] = amount;
}

void threeOscillators(SynthEngine& e)
{
    e.osc2Vol = e.osc3Vol = 0.7f;
    e.osc1Wave = 0;
    e.osc2Wave = 1;
    e.osc3Wave = 1;
    e.osc2Semi = 7.0f;
    e.osc3Semi = -12.0f;
    e.osc3Detune = 13.0f;
}

void fmSyncedClones(SynthEngine& e)
{
    threeOscillators(e);
    e.clone1 = e.clone2 = e.clone3 = 0.3f;
    e.osc2FM = e.fmSmoother.current = e.fmSmoother.target = 0.4f;
    e.osc2Sync = e.osc3Sync = 1;
    e.multiEnv1Free = e.multiEnv2Free = 0;
    e.multiEnv1.setLength(0.05f);
    e.multiEnv2.setLength(0.02f);
    route(e, 0, ModSource::MultiEnv2, ModDestination::PitchOsc3, 0.2f);
    route(e, 1, ModSource::Env1, ModDestination::FMLevel, 0.3f);
    route(e, 2, ModSource::MultiEnv1, ModDestination::Clone2, 0.5f);
    route(e, 3, ModSource::Velocity, ModDestination::Pitch, 0.05f);
}

void halfRateInvertedClones(SynthEngine& e)
{
    threeOscillators(e);
    e.clone2 = 0.2f;
    e.clone3 = -0.15f;
    e.osc2Invert = e.osc3Invert = 1;
    e.multiEnv1Free = 0;
    e.multiEnv1.setLength(0.03f);
    route(e, 0, ModSource::MultiEnv1, ModDestination::Clone3, 0.4f);
    route(e, 1, ModSource::MultiEnv1, ModDestination::Pitch, 0.1f);
}

void ringModulated(SynthEngine& e)
{
    threeOscillators(e);
    e.osc3Ringmod = 1;
    e.osc3Sync = 1;
    e.clone3 = 0.1f;
}

void unisonStack(SynthEngine& e)
{
    threeOscillators(e);
    e.unisonVoices = 3;
    e.unisonDetune = 30;
    e.clone1 = 0.25f;
    e.osc2Sync = 1;
}

const LanePatch kPatches[] = {
    {"FmAndSyncedClones", fmSyncedClones},
    {"HalfRateInvertedClones", halfRateInvertedClones},
    {"RingModulated", ringModulated},
    {"UnisonStack", unisonStack, true},
};

class VoiceLanesTest : public EngineTest, public ::testing::WithParamInterface<LanePatch>
{
protected:
    void TearDown() override
    {
        setSimdPath(bestSimdPath());
        EngineTest::TearDown();
    }

    // Eleven notes, started between pieces of odd lengths, held, then released.
    Stereo playOn(SimdPath path)
    {
        EXPECT_TRUE(setSimdPath(path));
        SetUp();
        GetParam().apply(*engine);
        std::srand(12345);
        Stereo s;
        for (int k = 0; k < 11; ++k)
        {
            play(40 + 3 * k, 60 + 5 * k);
            render(s, 37 + 11 * k, 100);
        }
        render(s, 4096, 211);
        for (int k = 0; k < 11; ++k)
            engine->noteOff(static_cast<uint8_t>(40 + 3 * k));
        render(s, 4096);
        return s;
    }
};
} // namespace

TEST_P(VoiceLanesTest, BothPathsRenderTheSameSamples)
{
    if (bestSimdPath() != SimdPath::Avx2) GTEST_SKIP() << "this CPU has no AVX2 path";
    const Stereo narrow = playOn(SimdPath::Sse2);
    const Stereo wide = playOn(SimdPath::Avx2);
    ASSERT_EQ(narrow.out0.size(), wide.out0.size());
    ASSERT_GT(rms(narrow.out0, 0, narrow.out0.size()), 0.01);
    size_t differing = 0;
    for (size_t i = 0; i < narrow.out0.size(); ++i)
        differing += std::memcmp(&narrow.out0[i], &wide.out0[i], sizeof(float)) != 0 ||
                     std::memcmp(&narrow.out1[i], &wide.out1[i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Patches, VoiceLanesTest, ::testing::ValuesIn(kPatches),
                         [](const auto& info) { return std::string(info.param.name); });

namespace
{
// The full chord's windows as the engine rendered them when its voices'
// last oscillators all ran in one call and their mixes after it, patch by
// patch in kPatches' order (written by this test with
// QM_WRITE_FULL_CHORD=<file>).
const char* const kFullChordFile = QM_SOURCE_DIR "/tests/engine/fixtures/full-chord-windows.f32";
// Two windows of each output: the held chord and its release.
constexpr int kWindowFrames = 512;
constexpr size_t kWindowStarts[] = {1800, 3400};
constexpr size_t kFloatsPerPatch = 2 * std::size(kWindowStarts) * kWindowFrames;
// The chords are dealt std::rand() after std::srand(kChordSeed). The windows
// were recorded with glibc's sequence, whose first value is this one; another
// C library (the Windows build's) deals other random phases.
constexpr unsigned kChordSeed = 4321;
constexpr int kRecordedFirstRandom = 1159144554;

bool randomSequenceIsTheRecordedOne()
{
    std::srand(kChordSeed);
    return std::rand() == kRecordedFirstRandom;
}

class FullChord : public VoiceLanesTest
{
protected:
    // All 28 voices: keys started between pieces of odd lengths, held, then
    // released; the windows of both outputs.
    std::vector<float> fullChordOn(SimdPath path)
    {
        EXPECT_TRUE(setSimdPath(path));
        SetUp();
        GetParam().apply(*engine);
        std::srand(kChordSeed);
        Stereo s;
        for (int k = 0; k < kNumVoices; ++k)
        {
            play(30 + 2 * k, 50 + 2 * k);
            if (k % 4 == 3) render(s, 29 + 7 * k, 100);
        }
        render(s, 2048, 256);
        render(s, 300, 77);
        for (int k = 0; k < kNumVoices; ++k)
            engine->noteOff(static_cast<uint8_t>(30 + 2 * k));
        render(s, 1024);
        EXPECT_GT(rms(s.out0, 0, s.out0.size()), 0.01);
        std::vector<float> windows;
        for (const std::vector<float>* channel : {&s.out0, &s.out1})
            for (size_t start : kWindowStarts)
                windows.insert(windows.end(), channel->begin() + start,
                               channel->begin() + start + kWindowFrames);
        return windows;
    }
};
} // namespace

// The 28-voice chord of each patch on each path against its recorded
// windows: within -100 dB of the signal (the same IEEE operations give the
// same bits; the bound leaves room for another libm's last bits). The
// measured figure is printed.
TEST_P(FullChord, EachPathRendersTheRecordedWindows)
{
    size_t patch = 0;
    while (patch < std::size(kPatches) && std::string(kPatches[patch].name) != GetParam().name)
        ++patch;
    if (const char* writeTo = std::getenv("QM_WRITE_FULL_CHORD"))
    {
        // One patch at a time, in order: the first truncates the file.
        const std::vector<float> windows = fullChordOn(SimdPath::Sse2);
        FILE* file = std::fopen(writeTo, patch == 0 ? "wb" : "ab");
        ASSERT_NE(file, nullptr);
        std::fwrite(windows.data(), sizeof(float), windows.size(), file);
        std::fclose(file);
        return;
    }
    if (GetParam().randomPhases && !randomSequenceIsTheRecordedOne())
        GTEST_SKIP() << "this C library's std::rand() deals other phases than the recorded ones";
    FILE* file = std::fopen(kFullChordFile, "rb");
    ASSERT_NE(file, nullptr) << kFullChordFile;
    std::vector<float> recorded(kFloatsPerPatch);
    std::fseek(file, static_cast<long>(patch * kFloatsPerPatch * sizeof(float)), SEEK_SET);
    const size_t got = std::fread(recorded.data(), sizeof(float), kFloatsPerPatch, file);
    std::fclose(file);
    ASSERT_EQ(got, kFloatsPerPatch);
    for (SimdPath path : {SimdPath::Sse2, SimdPath::Avx2})
    {
        if (path == SimdPath::Avx2 && bestSimdPath() != SimdPath::Avx2) continue;
        const std::vector<float> windows = fullChordOn(path);
        ASSERT_EQ(windows.size(), kFloatsPerPatch);
        double signal = 0.0, error = 0.0;
        for (size_t i = 0; i < kFloatsPerPatch; ++i)
        {
            signal += static_cast<double>(recorded[i]) * recorded[i];
            const double d = static_cast<double>(windows[i]) - recorded[i];
            error += d * d;
        }
        const double db = error > 0.0 ? 10.0 * std::log10(error / signal) : -400.0;
        std::printf("%s on %s: largest difference %.1f dB of the signal\n", GetParam().name,
                    path == SimdPath::Sse2 ? "SSE2" : "AVX2", db);
        EXPECT_LT(db, -100.0) << (path == SimdPath::Sse2 ? "SSE2" : "AVX2");
    }
}

INSTANTIATE_TEST_SUITE_P(Patches, FullChord, ::testing::ValuesIn(kPatches),
                         [](const auto& info) { return std::string(info.param.name); });

namespace
{
// A voice's oscillator mix, which runs four host samples side by side,
// against the sum worked out sample by sample: one to three parts, full and
// half rate (the odd samples of a half-rate part hold junk that must not
// leak in), with and without the ring modulation, for lengths that leave
// every remainder of four. Negative gains make the masked products -0,
// which the sum from +0 still turns into +0. A part marked as holding its
// weight (a resting pad) gets one weight for all samples; the others' vary.
struct MixCase
{
    const char* name;
    int parts;
    bool halfRate[3];
    bool ring;
    bool negativeGains = false;
    bool heldWeight[3] = {};
};

const MixCase kMixCases[] = {
    {"OneFullRate", 1, {false}, false},
    {"OneHalfRate", 1, {true}, false},
    {"TwoMixedRates", 2, {false, true}, false},
    {"ThreeMixedRates", 3, {true, false, true}, false},
    {"TwoRingModulated", 2, {false, false}, true},
    {"ThreeHalfRateRingModulated", 3, {true, true, true}, true},
    {"ThreeFullRate", 3, {false, false, false}, false},
    {"TwoHalfRate", 2, {true, true}, false},
    {"ThreeHalfRate", 3, {true, true, true}, false},
    {"ThreeHalfRateNegativeGains", 3, {true, true, true}, false, true},
    {"ThreeFullRateRingModulated", 3, {false, false, false}, true},
    {"ThreeMixedRatesNegativeGains", 3, {false, true, false}, false, true},
    {"OneFullRateHeldWeight", 1, {false}, false, false, {true}},
    {"ThreeFullRateHeldWeights", 3, {false, false, false}, false, false, {true, true, true}},
    {"ThreeMixedRatesHeldWeights", 3, {true, false, true}, false, false, {true, true, true}},
    {"ThreeHalfRateHeldWeights", 3, {true, true, true}, false, false, {true, true, true}},
    {"ThreeHalfRateNegativeGainsHeldWeights",
     3,
     {true, true, true},
     false,
     true,
     {true, true, true}},
    {"TwoRingModulatedHeldWeights", 2, {false, true}, true, false, {true, true}},
    {"ThreeFullRateSomeWeightsHeld", 3, {false, false, false}, false, false, {true, false, true}},
    {"ThreeHalfRateSomeWeightsHeld", 3, {true, true, true}, false, false, {false, true, true}},
};

// The mix as the voice defines it, one host sample and one lane at a time.
float mixedSample(const Voice::MixPart* parts, int count, const float* ringSource, float ringVolume,
                  int i, int j)
{
    float sum = 0.0f;
    for (int p = 0; p < count; ++p)
    {
        const float sample = parts[p].evenOnly && j % 2 == 1 ? 0.0f : parts[p].samples[4 * i + j];
        sum += sample * (parts[p].gain * parts[p].weight[i]);
    }
    if (ringSource == nullptr) return sum;
    const float carrier = ringSource[4 * i + j] + 1.000001f;
    return carrier * (sum + 0.00001f) * ringVolume + (1.0f - ringVolume) * sum;
}

void PrintTo(const MixCase& c, std::ostream* os)
{
    *os << c.name;
}

struct OscillatorMix : ::testing::TestWithParam<MixCase>
{
};
} // namespace

namespace
{
// Mixes c with the path now in use and counts the samples that differ from
// the sample-by-sample sum.
void expectTheSampleBySampleSum(const MixCase& c)
{
    constexpr int kMost = 67;
    std::vector<float> samples[3], weights[3], ring(4 * kMost);
    Voice::MixPart parts[3];
    for (int p = 0; p < 3; ++p)
    {
        samples[p].resize(4 * kMost);
        weights[p].resize(kMost);
        for (int i = 0; i < 4 * kMost; ++i)
            samples[p][i] = (i % 2 == 1 && c.halfRate[p])
                                ? 1e30f // left behind by an earlier block
                                : static_cast<float>(std::sin(0.37 * i + p));
        for (int i = 0; i < kMost; ++i)
            weights[p][i] = static_cast<float>(
                0.3 + 0.2 * std::cos(0.11 * (c.heldWeight[p] ? 5 : i) * (p + 1)));
        const float gain = (c.negativeGains ? -1.0f : 1.0f) * (0.55f + 0.7f * p);
        parts[p] = {samples[p].data(), weights[p].data(), gain, c.halfRate[p], c.heldWeight[p]};
    }
    for (int i = 0; i < 4 * kMost; ++i)
        ring[i] = static_cast<float>(std::sin(0.05 * i));
    const float* ringSource = c.ring ? ring.data() : nullptr;
    for (int n : {1, 2, 3, 4, 5, 6, 7, 64, kMost})
    {
        alignas(16) float mix[4 * kMost];
        Voice::mixParts(n, parts, c.parts, ringSource, 0.6f, mix);
        int differing = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < 4; ++j)
            {
                const float want = mixedSample(parts, c.parts, ringSource, 0.6f, i, j);
                differing += std::memcmp(&want, &mix[4 * i + j], sizeof want) != 0;
            }
        EXPECT_EQ(differing, 0) << n << " host samples";
    }
}
} // namespace

TEST_P(OscillatorMix, EverySampleAsTheSampleBySampleSum)
{
    expectTheSampleBySampleSum(GetParam());
}

// The mix has a kernel of its own for each vector path: the one not in use
// by default is held to the same sum.
TEST_P(OscillatorMix, EverySampleAsTheSampleBySampleSumOnEachPath)
{
    const SimdPath saved = activeSimdPath();
    for (SimdPath path : {SimdPath::Sse2, SimdPath::Avx2})
    {
        if (!setSimdPath(path)) continue;
        SCOPED_TRACE(path == SimdPath::Avx2 ? "AVX2" : "SSE2");
        expectTheSampleBySampleSum(GetParam());
    }
    setSimdPath(saved);
}

INSTANTIATE_TEST_SUITE_P(Voice, OscillatorMix, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return std::string(info.param.name); });
