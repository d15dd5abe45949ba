// The oscillators rendered side by side in vector lanes against the same
// oscillators rendered one by one: for every reader (plain at full and half
// rate, with and without an inverted clone, hard sync with and without the
// clone, FM), on both the SSE2 and the AVX2 path, eleven oscillators of
// different waves, pitches, modulation and control-step timing must give
// bit-identical blocks and end in the same state, block after block and for
// odd block lengths.
#include "dsp/Globals.h"
#include "dsp/Oscillator.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"
#include "support/OscillatorFixtures.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

const double kPi = std::acos(-1.0);
// One batch of eight and a partial one (on four lanes), or three of four.
constexpr int kVoices = 11;
// Eight and five: a batch that only partly fills the eight lanes.
constexpr int kMostVoices = 13;
constexpr int kMostCount = 256;

// A cycle of n samples with a few harmonics, all levels built.
void makeWave(WaveSlot& slot, int n, int harmonics)
{
    buildHarmonicWave(slot, n, 44100.0f / static_cast<float>(n), harmonics, 2.0, 1.0);
}

struct ReaderCase
{
    const char* name;
    bool fm;
    bool sync;
    bool clone;
    bool fullRate;
    bool invert;
    bool mixed; // every voice picks its own reader from the index
    // All waves a power of two long, as in the wave ROM (the FM lanes then
    // fold by a product instead of a division); otherwise lengths of every kind.
    bool powerOfTwoWaves = false;
    int voices = kVoices;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

using VoiceInputs = OscillatorInputs<kMostCount>;

struct LanesTest : SimdPathTest<ReaderCase>
{
};

void fillInputs(VoiceInputs& in, const ReaderCase& c, int voice, int block, int count)
{
    const ReaderCase own = c.mixed ? ReaderCase{"",
                                                voice % 3 == 0,
                                                voice % 3 == 1,
                                                voice % 2 == 0,
                                                voice % 4 != 1,
                                                voice % 5 == 0,
                                                false}
                                   : c;
    for (int i = 0; i < count; ++i)
    {
        const double t = (block * kMostCount + i) / 44100.0;
        in.pitch[i] = static_cast<float>(0.3 * std::sin(2.0 * kPi * (0.7 + 0.1 * voice) * t));
        in.oscPitch[i] = static_cast<float>(0.05 * voice - 0.2);
        in.clone[i] = static_cast<float>(0.2 + 0.15 * std::sin(2.0 * kPi * 1.3 * t + voice));
        in.depth[i] = static_cast<float>(0.2 * std::sin(2.0 * kPi * 0.9 * t));
    }
    for (int i = 0; i < kOversampling * count; ++i)
        in.modulator[i] = static_cast<float>(
            std::sin(2.0 * kPi * (110.0 + 37.0 * voice) * (block * kMostCount * 4 + i) / 176400.0));
    VoiceBlockParams& p = in.params;
    p = VoiceBlockParams{};
    p.frequency = static_cast<float>(55.0 * std::pow(1.31, voice));
    p.syncFrequency = static_cast<float>(70.0 + 23.0 * voice);
    p.pitchMod = voice % 4 != 3 ? in.pitch.data() : nullptr;
    p.oscPitchMod = voice % 3 == 2 ? in.oscPitch.data() : nullptr;
    if (own.clone) p.clone = {voice % 2 == 0 ? in.clone.data() : nullptr, 0.1f * (voice + 1)};
    p.invert = own.invert ? 1 : 0;
    p.sync = own.sync ? 1 : 0;
    p.fullRate = own.fullRate || own.sync || own.fm ? 1 : 0;
    if (own.fm)
    {
        p.fmInput = in.modulator.data();
        p.fmDepth = {voice % 2 == 1 ? in.depth.data() : nullptr, 0.05f * (voice + 1)};
    }
}

bool sameState(const Oscillator& a, const Oscillator& b)
{
    const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.countdown == b.countdown && same(a.phase, b.phase) &&
           same(a.clonePhase, b.clonePhase) && same(a.syncCounter, b.syncCounter) &&
           same(a.cloneSyncCounter, b.cloneSyncCounter) && same(a.increment, b.increment) &&
           same(a.cloneIncrement, b.cloneIncrement) && same(a.syncPeriod, b.syncPeriod) &&
           same(a.lastFmDepth, b.lastFmDepth) && a.level == b.level;
}

} // namespace

TEST_P(LanesTest, LanesRenderEveryOscillatorBitForBitAsAlone)
{
    const ReaderCase& c = std::get<0>(GetParam());
    WaveSlot waves[3];
    makeWave(waves[0], 2048, 12);
    makeWave(waves[1], c.powerOfTwoWaves ? 512 : 600, 5);
    makeWave(waves[2], c.powerOfTwoWaves ? 4096 : 1001, 30);

    std::vector<std::unique_ptr<VoiceInputs>> inputs;
    Oscillator alone[kMostVoices], lanes[kMostVoices];
    for (int v = 0; v < c.voices; ++v)
    {
        inputs.push_back(std::make_unique<VoiceInputs>());
        const OscPhaseMode mode = v % 2 == 0 ? OscPhaseReset : OscPhaseKeep;
        alone[v].start(&waves[v % 3], mode);
        lanes[v].start(&waves[v % 3], mode);
    }
    // Staggered control steps: each voice first plays a block of its own
    // length, alone, on both copies.
    for (int v = 0; v < c.voices; ++v)
    {
        fillInputs(*inputs[v], c, v, 0, 1 + 7 * v);
        alone[v].render(1 + 7 * v, &inputs[v]->params);
        lanes[v].render(1 + 7 * v, &inputs[v]->params);
    }

    const int counts[] = {256, 256, 100, 37, 1, 255, 256, 64};
    int block = 1;
    for (int count : counts)
    {
        Oscillator* batch[kMostVoices];
        const VoiceBlockParams* params[kMostVoices];
        for (int v = 0; v < c.voices; ++v)
        {
            fillInputs(*inputs[v], c, v, block, count);
            batch[v] = &lanes[v];
            params[v] = &inputs[v]->params;
        }
        Oscillator::renderLanes(count, batch, params, c.voices);
        for (int v = 0; v < c.voices; ++v)
        {
            alone[v].render(count, params[v]);
            SCOPED_TRACE(::testing::Message()
                         << "block " << block << " of " << count << " samples, voice " << v);
            const int total = kOversampling * count;
            const int step = params[v]->fullRate != 0 ? 1 : 2;
            int differing = 0;
            for (int i = 0; i < total; i += step)
                differing += std::memcmp(&alone[v].output.out[i], &lanes[v].output.out[i],
                                         sizeof(float)) != 0;
            ASSERT_EQ(differing, 0);
            ASSERT_TRUE(sameState(alone[v], lanes[v]));
        }
        ++block;
    }
}

namespace
{
const ReaderCase kReaders[] = {
    {"PlainFullRate", false, false, false, true, false, false},
    {"PlainHalfRate", false, false, false, false, false, false},
    {"CloneFullRate", false, false, true, true, false, false},
    {"InvertedCloneHalfRate", false, false, true, false, true, false},
    {"Synced", false, true, false, true, false, false},
    {"SyncedInvertedClone", false, true, true, true, true, false},
    {"Modulated", true, false, false, true, false, false},
    {"ModulatedPowerOfTwoWaves", true, false, false, true, false, false, true},
    {"EveryReaderMixed", false, false, false, false, false, true},
    {"EveryReaderMixedPowerOfTwoWaves", false, false, false, false, false, true, true},
    {"PlainHalfRateThirteenVoices", false, false, false, false, false, false, false, kMostVoices},
    {"SyncedInvertedCloneThirteenVoices", false, true, true, true, true, false, false, kMostVoices},
    {"ModulatedThirteenVoices", true, false, false, true, false, false, true, kMostVoices},
    // Eight and four: on the AVX2 path the four run on its four-lane kernel.
    {"CloneFullRateTwelveVoices", false, false, true, true, false, false, false, 12},
    {"SyncedInvertedCloneTwelveVoices", false, true, true, true, true, false, false, 12},
    {"ModulatedTwelveVoices", true, false, false, true, false, false, true, 12},
};

std::string caseName(const ::testing::TestParamInfo<LanesTest::ParamType>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == SimdPath::Avx2 ? "_Avx2" : "_Sse2");
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Readers, LanesTest,
                         ::testing::Combine(::testing::ValuesIn(kReaders),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         caseName);
