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

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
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

// Three waves of different cycles, all powers of two or none.
void makeReaderWaves(WaveSlot (&waves)[3], bool powersOfTwo)
{
    makeWave(waves[0], 2048, 12);
    makeWave(waves[1], powersOfTwo ? 512 : 600, 5);
    makeWave(waves[2], powersOfTwo ? 4096 : 1001, 30);
}

// Every sample the block wrote (each second one at half rate) the same in
// its bits.
::testing::AssertionResult sameOutput(const Oscillator& alone, const Oscillator& lanes, int count,
                                      const VoiceBlockParams& params)
{
    const int total = kOversampling * count;
    const int step = params.fullRate != 0 ? 1 : 2;
    int differing = 0;
    for (int i = 0; i < total; i += step)
        differing += std::memcmp(&alone.output.out[i], &lanes.output.out[i], sizeof(float)) != 0;
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " samples differ";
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
    makeReaderWaves(waves, c.powerOfTwoWaves);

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
            ASSERT_TRUE(sameOutput(alone[v], lanes[v], count, *params[v]));
            ASSERT_TRUE(sameState(alone[v], lanes[v]));
        }
        ++block;
    }
}

// The FM lanes fold the read position into the cycle as the single reader's
// four-at-a-time loop does, for every float the position can take: here the
// modulator is the position itself (the phase stands still at 0, the depth
// is exactly 1), running through values that land on the edges of the fold:
// +-0, denormals, the cycle's ends, whole cycles past the int32 range on
// either side, the largest floats, infinities and NaNs. The cycle's first
// two samples are -0, so that a read at -0 and one at +0 differ in their
// bits; each block starts at a phase of -0, which gives the first read a
// position of -0 where the modulator is -0.
namespace
{
struct FoldCase
{
    const char* name;
    int cycle;
};

void PrintTo(const FoldCase& c, std::ostream* os)
{
    *os << c.name;
}

struct FoldEdgesTest : SimdPathTest<FoldCase>
{
};

std::vector<float> foldEdges(float n)
{
    const float wrap = 2147483648.0f * n; // whole cycles at 2^31
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    return {-0.0f,
            0.0f,
            -tiny,
            tiny,
            -1e-40f,
            0.5f,
            -0.5f,
            std::nextafter(n, 0.0f),
            n,
            -n,
            std::nextafter(-n, 0.0f),
            -(n - 0.25f),
            3.0f * n + 0.75f,
            -7.0f * n - 0.125f,
            16777216.0f * n + n,
            wrap,
            -wrap,
            std::nextafter(wrap, 0.0f),
            std::nextafter(wrap, inf),
            std::nextafter(-wrap, 0.0f),
            std::nextafter(-wrap, -inf),
            (2147483648.0f - 64.0f) * n,
            -(2147483648.0f - 64.0f) * n,
            3e9f * n,
            -5e9f * n,
            1e20f,
            -1e20f,
            std::numeric_limits<float>::max(),
            std::numeric_limits<float>::lowest(),
            inf,
            -inf,
            nan,
            -nan};
}
} // namespace

TEST_P(FoldEdgesTest, ModulatedLanesFoldEveryPositionAsAlone)
{
    const FoldCase& c = std::get<0>(GetParam());
    // A base frequency that makes the depth scale (4 x rate / base) 2^16,
    // so that a depth of 2^-16 is exactly 1 cycle sample per unit.
    const float base = 4.0f * 44100.0f / 65536.0f;
    ASSERT_EQ(4.0f * static_cast<float>(gSampleRate) / base, 65536.0f);
    WaveSlot wave;
    buildHarmonicWave(wave, c.cycle, base, 7, 2.0, 0.3);
    wave.levelSamples(0)[0] = -0.0f;
    wave.levelSamples(0)[1] = -0.0f;

    const std::vector<float> edges = foldEdges(static_cast<float>(c.cycle));
    const int kCount = 64;
    // Eight and four: on the AVX2 path both of its kernels.
    constexpr int kFoldVoices = 12;
    std::vector<std::unique_ptr<VoiceInputs>> inputs;
    Oscillator alone[kFoldVoices], lanes[kFoldVoices];
    Oscillator* batch[kFoldVoices];
    const VoiceBlockParams* params[kFoldVoices];
    for (int v = 0; v < kFoldVoices; ++v)
    {
        inputs.push_back(std::make_unique<VoiceInputs>());
        VoiceBlockParams& p = inputs[v]->params;
        p.frequency = 0.0f; // the phase stands still
        p.fullRate = 1;
        p.fmInput = inputs[v]->modulator.data();
        p.fmDepth = {nullptr, 1.0f / 65536.0f};
        for (Oscillator* o : {&alone[v], &lanes[v]})
        {
            o->start(&wave, OscPhaseReset);
            o->lastFmDepth = 1.0f; // no ramp from the start
        }
        batch[v] = &lanes[v];
        params[v] = &p;
    }
    for (int block = 0; block < 3; ++block)
    {
        for (int v = 0; v < kFoldVoices; ++v)
        {
            for (int i = 0; i < kOversampling * kCount; ++i)
                inputs[v]->modulator[i] =
                    edges[(static_cast<size_t>(v) * 5 + block * 3 + i) % edges.size()];
            alone[v].phase = lanes[v].phase = -0.0f;
        }
        Oscillator::renderLanes(kCount, batch, params, kFoldVoices);
        for (int v = 0; v < kFoldVoices; ++v)
        {
            alone[v].render(kCount, params[v]);
            SCOPED_TRACE(::testing::Message() << "block " << block << ", voice " << v);
            for (int i = 0; i < kOversampling * kCount; ++i)
                ASSERT_EQ(
                    std::memcmp(&alone[v].output.out[i], &lanes[v].output.out[i], sizeof(float)), 0)
                    << "position " << inputs[v]->modulator[i] << " read " << lanes[v].output.out[i]
                    << " in lanes, " << alone[v].output.out[i] << " alone";
            ASSERT_TRUE(sameState(alone[v], lanes[v]));
        }
    }
}

namespace
{
const FoldCase kFoldCases[] = {
    {"PowerOfTwoCycle", 2048},
    {"OtherCycle", 1000},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Readers, FoldEdgesTest,
                         ::testing::Combine(::testing::ValuesIn(kFoldCases),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         [](const auto& info)
                         {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SimdPath::Avx2 ? "_Avx2" : "_Sse2");
                         });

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

// The synced lane readers step four samples at once only where no lane's
// phase wraps, counter wraps or pulls the phase back in them; a group with
// such an event steps one by one, and what the next group may take for
// granted is carried from one to the next. Here the phases and counters of
// both readers are placed before each block so that events fall on every
// step of the first eight (the first and last step of each group), in one
// lane or in all, one kind or several in one group, and the counter starts
// level with the phase, behind it or below 0; the lanes must render every
// oscillator as it renders alone, bit for bit, and end in its state.
namespace
{

struct SyncEventCase
{
    const char* name;
    bool clone;
    bool invert;
};

void PrintTo(const SyncEventCase& c, std::ostream* os)
{
    *os << c.name;
}

struct SyncEventsTest : SimdPathTest<SyncEventCase>
{
};

// Where the events of one block fall: the lanes they fall in, and for those
// the step (1 to 8) at which the phase wraps and the one at which the
// counter wraps (0: none placed), or how the counter starts.
enum class CounterStart
{
    Placed,      // wraps at its step, or stays clear of the phase and the period
    LevelWithPhase,
    BehindPhase, // pulls the phase back at the first step
    BelowZero,   // pulls the phase to 0 until it has passed it
};

struct EventPattern
{
    bool allLanes;
    bool phaseWraps;
    bool counterWraps;
    CounterStart start;
    int counterStepFromEnd; // the counter's step counted from the eighth
};

const EventPattern kEventPatterns[] = {
    {false, true, false, CounterStart::Placed, 0},
    {false, false, true, CounterStart::Placed, 0},
    {true, true, false, CounterStart::Placed, 0},
    {true, false, true, CounterStart::Placed, 0},
    {false, true, true, CounterStart::Placed, 0}, // both at the same step
    {true, true, true, CounterStart::Placed, 1},  // the counter at 9 - step
    {false, false, false, CounterStart::LevelWithPhase, 0},
    {true, true, false, CounterStart::LevelWithPhase, 0},
    {false, false, false, CounterStart::BehindPhase, 0},
    {true, false, false, CounterStart::BehindPhase, 0},
    {false, false, false, CounterStart::BelowZero, 0},
    {true, true, false, CounterStart::BelowZero, 0},
};

// Places one reader's phase and counter: events at `step` where the pattern
// gives this lane any, else a phase and counter clear of every event in the
// block (which is shorter than a twentieth of a cycle and of a period).
void placeReader(float& phase, float& counter, float inc, float period, float length,
                 const EventPattern& pattern, bool eventful, int step)
{
    const float clearPhase = 0.05f * std::min(length, period);
    phase = clearPhase;
    counter = clearPhase + 0.5f * (period - clearPhase);
    if (!eventful) return;
    // Half an increment before the limit at the step: clear of rounding.
    const auto wrapAt = [inc](float limit, int k) { return limit - inc * (k - 0.5f); };
    if (pattern.phaseWraps) phase = wrapAt(length, step);
    switch (pattern.start)
    {
    case CounterStart::Placed:
        if (pattern.counterWraps)
            counter = wrapAt(period, pattern.counterStepFromEnd != 0 ? 9 - step : step);
        else if (period - phase > 64.0f * inc)
            counter = phase + 0.5f * (period - phase);
        else
            counter = phase;
        break;
    case CounterStart::LevelWithPhase:
        counter = phase;
        break;
    case CounterStart::BehindPhase:
        counter = 0.5f * phase;
        break;
    case CounterStart::BelowZero:
        counter = -inc * static_cast<float>(step);
        break;
    }
}

} // namespace

TEST_P(SyncEventsTest, EventsAtEveryStepOfAGroupAsAlone)
{
    const SyncEventCase& c = std::get<0>(GetParam());
    WaveSlot waves[3];
    makeReaderWaves(waves, false);
    // Eight and four: on the AVX2 path both of its kernels, three batches
    // of four on the SSE2 path.
    constexpr int kSyncVoices = 12;
    constexpr int kCount = 8; // 32 steps: the first eight placed, then on
    std::vector<std::unique_ptr<VoiceInputs>> inputs;
    Oscillator alone[kSyncVoices], lanes[kSyncVoices];
    Oscillator* batch[kSyncVoices];
    const VoiceBlockParams* params[kSyncVoices];
    for (int v = 0; v < kSyncVoices; ++v)
    {
        inputs.push_back(std::make_unique<VoiceInputs>());
        VoiceBlockParams& p = inputs[v]->params;
        p.frequency = static_cast<float>(55.0 * std::pow(1.31, v));
        p.syncFrequency = static_cast<float>(70.0 + 23.0 * v);
        p.fullRate = 1;
        p.sync = 1;
        p.invert = c.invert ? 1 : 0;
        if (c.clone) p.clone = {nullptr, 0.1f + 0.07f * v};
        for (Oscillator* o : {&alone[v], &lanes[v]})
        {
            o->start(&waves[v % 3], OscPhaseReset);
            o->render(64, &p); // increments and periods worked out
        }
        batch[v] = &lanes[v];
        params[v] = &p;
    }
    int block = 0;
    for (const EventPattern& pattern : kEventPatterns)
        for (int step = 1; step <= 8; ++step, ++block)
        {
            const int lone = block % kSyncVoices;
            for (int v = 0; v < kSyncVoices; ++v)
            {
                const bool eventful = pattern.allLanes || v == lone;
                // The clone's events at other steps than the main reader's.
                const int cloneStep = (step + 2) % 8 + 1;
                for (Oscillator* o : {&alone[v], &lanes[v]})
                {
                    const float length = static_cast<float>(o->slot->sampleCount);
                    placeReader(o->phase, o->syncCounter, o->increment, o->syncPeriod, length,
                                pattern, eventful, step);
                    placeReader(o->clonePhase, o->cloneSyncCounter, o->cloneIncrement,
                                o->cloneSyncPeriod, length, pattern, eventful, cloneStep);
                }
            }
            Oscillator::renderLanes(kCount, batch, params, kSyncVoices);
            for (int v = 0; v < kSyncVoices; ++v)
            {
                alone[v].render(kCount, params[v]);
                SCOPED_TRACE(::testing::Message() << "pattern " << block / 8 << ", event step "
                                                  << step << ", voice " << v);
                ASSERT_TRUE(sameOutput(alone[v], lanes[v], kCount, *params[v]));
                ASSERT_TRUE(sameState(alone[v], lanes[v]));
            }
        }
}

namespace
{
const SyncEventCase kSyncEventCases[] = {
    {"Synced", false, false},
    {"SyncedClone", true, false},
    {"SyncedInvertedClone", true, true},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Readers, SyncEventsTest,
                         ::testing::Combine(::testing::ValuesIn(kSyncEventCases),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         [](const auto& info)
                         {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SimdPath::Avx2 ? "_Avx2" : "_Sse2");
                         });

// The FM lanes step a phase whose counter holds the same bits as the plain
// reader steps it (the counter is left out and given the phase at the end),
// and any other phase with its own counter: with the pitch steady every
// counter stays at its phase; a counter set ahead of its phase runs apart
// from it until it wraps and pulls the phase back. Blocks of every length
// mod 8 after staggered starts give the lanes runs of every length they
// take; each lane's output and state must be the single reader's, bit for
// bit, on both paths and both AVX2 kernels (twelve voices: eight and four).
namespace
{
struct CounterCase
{
    const char* name;
    int apartVoice; // the voice whose counter starts ahead of its phase, or -1
    bool powerOfTwoWaves;
};

void PrintTo(const CounterCase& c, std::ostream* os)
{
    *os << c.name;
}

struct ModulatedCounterTest : SimdPathTest<CounterCase>
{
};
} // namespace

TEST_P(ModulatedCounterTest, LanesStepEachPhaseAndCounterAsAlone)
{
    const CounterCase& c = std::get<0>(GetParam());
    WaveSlot waves[3];
    makeReaderWaves(waves, c.powerOfTwoWaves);
    constexpr int kFmVoices = 12;
    const ReaderCase fm = {"", true, false, false, true, false, false};
    std::vector<std::unique_ptr<VoiceInputs>> inputs;
    Oscillator alone[kFmVoices], lanes[kFmVoices];
    const auto fill = [&](int v, int block, int count)
    {
        fillInputs(*inputs[v], fm, v, block, count);
        inputs[v]->params.pitchMod = nullptr;
        inputs[v]->params.oscPitchMod = nullptr;
    };
    for (int v = 0; v < kFmVoices; ++v)
    {
        inputs.push_back(std::make_unique<VoiceInputs>());
        alone[v].start(&waves[v % 3], OscPhaseReset);
        lanes[v].start(&waves[v % 3], OscPhaseReset);
        fill(v, 0, 1 + 7 * v);
        alone[v].render(1 + 7 * v, &inputs[v]->params);
        lanes[v].render(1 + 7 * v, &inputs[v]->params);
        ASSERT_TRUE(sameState(alone[v], lanes[v]));
    }
    if (c.apartVoice >= 0)
        for (Oscillator* o : {&alone[c.apartVoice], &lanes[c.apartVoice]})
        {
            o->phase = 3.25f;
            o->syncCounter = 0.75f * static_cast<float>(o->slot->sampleCount);
        }

    const int counts[] = {256, 1, 2, 3, 4, 5, 6, 7, 100, 37, 255, 64, 256};
    int block = 1;
    for (int count : counts)
    {
        Oscillator* batch[kFmVoices];
        const VoiceBlockParams* params[kFmVoices];
        for (int v = 0; v < kFmVoices; ++v)
        {
            fill(v, block, count);
            batch[v] = &lanes[v];
            params[v] = &inputs[v]->params;
        }
        Oscillator::renderLanes(count, batch, params, kFmVoices);
        for (int v = 0; v < kFmVoices; ++v)
        {
            alone[v].render(count, params[v]);
            SCOPED_TRACE(::testing::Message()
                         << "block " << block << " of " << count << " samples, voice " << v);
            ASSERT_TRUE(sameOutput(alone[v], lanes[v], count, *params[v]));
            ASSERT_TRUE(sameState(alone[v], lanes[v]));
        }
        ++block;
    }
}

namespace
{
const CounterCase kCounterCases[] = {
    {"CountersAtPhases", -1, true},
    {"CountersAtPhasesOtherCycles", -1, false},
    {"OneCounterAheadInTheEights", 5, true},
    {"OneCounterAheadInTheFours", 10, true},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Readers, ModulatedCounterTest,
                         ::testing::Combine(::testing::ValuesIn(kCounterCases),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         [](const auto& info)
                         {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SimdPath::Avx2 ? "_Avx2" : "_Sse2");
                         });

// The control steps across the lanes against the single step, with what
// they are worked out from moving under them block by block: the sync
// master, inputs out of range, increments at their limit or standing still,
// signed zeros, the FM depth, the sample rate. The oscillators rendered in
// lanes play every second block alone, so that each kind of step must leave
// the memos as the other expects them; outputs, states and memos must match
// an oscillator rendered alone throughout, bit for bit.
namespace
{

struct ControlCase
{
    const char* name;
    // Changes voice v's inputs of a block of count samples after fillInputs.
    void (*change)(VoiceInputs& in, int voice, int block, int count);
    const int32_t* rates = nullptr; // the sample rate of each block, when it moves
};

struct ControlReaders
{
    const char* name;
    ReaderCase readers;
};

using ControlParam = std::tuple<ControlCase, ControlReaders>;

void PrintTo(const ControlParam& c, std::ostream* os)
{
    *os << std::get<0>(c).name << "/" << std::get<1>(c).name;
}

struct ControlLanesTest : SimdPathTest<ControlParam>
{
};

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameMemos(const Oscillator& a, const Oscillator& b)
{
    const auto sameExp2 = [](const auto& x, const auto& y)
    { return sameBits(x.x, y.x) && sameBits(x.value, y.value); };
    const Oscillator::SyncMemo &m = a.syncMemo, &n = b.syncMemo;
    return sameExp2(a.pitchExp2, b.pitchExp2) && sameExp2(a.cloneExp2, b.cloneExp2) &&
           sameExp2(a.masterExp2, b.masterExp2) && sameBits(a.memoFrequency, b.memoFrequency) &&
           sameBits(a.memoBase, b.memoBase) && a.memoCycle == b.memoCycle &&
           a.memoRate == b.memoRate && sameBits(a.memoIncrement, b.memoIncrement) &&
           sameBits(a.memoSpeed, b.memoSpeed) && sameBits(a.levelSpeed, b.levelSpeed) &&
           m.usable == n.usable && m.rate == n.rate && sameBits(m.increment, n.increment) &&
           sameBits(m.cloneIncrement, n.cloneIncrement) && sameBits(m.cloneRatio, n.cloneRatio) &&
           sameBits(m.syncFrequency, n.syncFrequency) && sameBits(m.masterFactor, n.masterFactor) &&
           sameBits(m.period, n.period) && sameBits(m.clonePeriod, n.clonePeriod) &&
           sameBits(a.cloneSyncPeriod, b.cloneSyncPeriod);
}

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const int32_t kMovingRates[] = {44100, 48000, 48000, 96000, 22050, 44100, 192000, 8000, 44100};
// Which of a few values a block takes: moving at blocks in lanes (odd) and
// alone (even), and held for some.
const int kMoves[] = {0, 1, 1, 2, 3, 3, 0, 1, 1};

const ControlCase kControlCases[] = {
    {"SyncMasterMoving", [](VoiceInputs& in, int voice, int block, int)
     { in.params.syncFrequency = static_cast<float>(70.0 + 23.0 * voice + 40.0 * kMoves[block]); }},
    {"PitchAndCloneOutOfRange",
     [](VoiceInputs& in, int voice, int, int count)
     {
         const float odd[] = {kNan, kInf, -kInf, 200.0f, -200.0f, 64.0f, -64.0f, -0.0f};
         for (int i = 0; i < count; ++i)
         {
             const float x = odd[(i + voice) % 8];
             if ((i / 3 + voice) % 4 == 0) in.pitch[i] = x;
             if ((i / 5 + voice) % 3 == 0) in.clone[i] = x;
             if ((i / 7 + voice) % 5 == 0) in.oscPitch[i] = -x;
         }
     }},
    {"IncrementAtItsLimitOrStill",
     [](VoiceInputs& in, int voice, int block, int)
     {
         const float frequencies[] = {1e6f, 0.0f, -50.0f, 3e4f, 1e-30f};
         in.params.frequency = frequencies[(voice + block) % 5];
     }},
    {"SyncMasterSilentOrAbsurd",
     [](VoiceInputs& in, int voice, int block, int)
     {
         const float masters[] = {0.0f, -100.0f, kInf, 1e-38f, 300.0f};
         in.params.syncFrequency = masters[(voice + kMoves[block]) % 5];
     }},
    {"CloneSignedZeros",
     [](VoiceInputs& in, int voice, int block, int)
     {
         in.params.clone = {nullptr, (block + voice) % 2 == 0 ? 0.0f : -0.0f};
         if (voice % 3 == 0) in.params.clone.value = 0.5f;
     }},
    {"FmDepthJumping", [](VoiceInputs& in, int voice, int block, int)
     { in.params.fmDepth.value = static_cast<float>(((block * 7 + voice) % 5) - 2) * 0.3f; }},
    {"SampleRateMoving", [](VoiceInputs&, int, int, int) {}, kMovingRates},
};

const ControlReaders kControlReaders[] = {
    {"EveryReader", {"", false, false, false, false, false, true, false, 16}},
    {"SyncedInvertedClone", {"", false, true, true, true, true, false, false, 11}},
    {"Modulated", {"", true, false, false, true, false, false, true, 11}},
};

} // namespace

namespace
{

// Plays the voices block by block, in lanes every second block and alone in
// between, against copies played alone throughout; each voice first plays a
// block of firstCount(v) samples alone on both copies (0: none).
void checkControlSteps(const ControlCase& control, const ReaderCase& c, int (*firstCount)(int))
{
    constexpr int kMost = 16;
    WaveSlot waves[3];
    makeReaderWaves(waves, c.powerOfTwoWaves);

    std::vector<std::unique_ptr<VoiceInputs>> inputs;
    Oscillator alone[kMost], lanes[kMost];
    for (int v = 0; v < c.voices; ++v)
    {
        inputs.push_back(std::make_unique<VoiceInputs>());
        const OscPhaseMode mode = v % 2 == 0 ? OscPhaseReset : OscPhaseKeep;
        alone[v].start(&waves[v % 3], mode);
        lanes[v].start(&waves[v % 3], mode);
    }
    const auto fill = [&](int v, int block, int count)
    {
        fillInputs(*inputs[v], c, v, block, count);
        control.change(*inputs[v], v, block, count);
        if (control.rates != nullptr) gSampleRate = control.rates[block];
    };
    for (int v = 0; v < c.voices; ++v)
    {
        const int count = firstCount(v);
        fill(v, 0, count);
        alone[v].render(count, &inputs[v]->params);
        lanes[v].render(count, &inputs[v]->params);
    }

    const int counts[] = {256, 256, 100, 37, 1, 255, 256, 64};
    int block = 1;
    for (int count : counts)
    {
        Oscillator* batch[kMost];
        const VoiceBlockParams* params[kMost];
        for (int v = 0; v < c.voices; ++v)
        {
            fill(v, block, count);
            batch[v] = &lanes[v];
            params[v] = &inputs[v]->params;
        }
        if (block % 2 == 1)
            Oscillator::renderLanes(count, batch, params, c.voices);
        else
            for (int v = 0; v < c.voices; ++v)
                lanes[v].render(count, params[v]);
        for (int v = 0; v < c.voices; ++v)
        {
            alone[v].render(count, params[v]);
            SCOPED_TRACE(::testing::Message()
                         << "block " << block << " of " << count << " samples, voice " << v);
            ASSERT_TRUE(sameOutput(alone[v], lanes[v], count, *params[v]));
            ASSERT_TRUE(sameState(alone[v], lanes[v]));
            ASSERT_TRUE(sameMemos(alone[v], lanes[v]));
        }
        ++block;
    }
}

} // namespace

TEST_P(ControlLanesTest, StepsAcrossTheLanesAsAlone)
{
    const ControlCase& control = std::get<0>(std::get<0>(GetParam()));
    const ReaderCase& c = std::get<1>(std::get<0>(GetParam())).readers;
    // Staggered control steps, as in the test above; the voices past the
    // first eight start in step with one another.
    checkControlSteps(control, c, [](int v) { return v < 8 ? 1 + 7 * v : 9; });
}

// The control steps of batches whose voices all step together (voices
// started together, the usual case), which the lanes take as one stretch
// for all: full batches, batches with idle lanes, fresh starts (whose first
// step comes a host sample after the note's) and voices in step after a
// first block of their own, with the inputs of the cases above moving.
namespace
{

struct AlignedReaders
{
    const char* name;
    ReaderCase readers;
    bool fresh; // the first block in lanes starts the notes; else 9 samples alone first
};

using AlignedParam = std::tuple<ControlCase, AlignedReaders>;

void PrintTo(const AlignedParam& c, std::ostream* os)
{
    *os << std::get<0>(c).name << "/" << std::get<1>(c).name;
}

struct AlignedControlLanesTest : SimdPathTest<AlignedParam>
{
};

const AlignedReaders kAlignedReaders[] = {
    {"EightSyncedInvertedClone", {"", false, true, true, true, true, false, false, 8}, false},
    {"ThirteenModulatedFresh", {"", true, false, false, true, false, false, true, 13}, true},
    {"TwelveCloneFullRate", {"", false, false, true, true, false, false, false, 12}, false},
    {"SixteenEveryReaderFresh", {"", false, false, false, false, false, true, false, 16}, true},
    {"ElevenModulated", {"", true, false, false, true, false, false, false, 11}, false},
};

} // namespace

TEST_P(AlignedControlLanesTest, StepsTogetherAsAlone)
{
    const ControlCase& control = std::get<0>(std::get<0>(GetParam()));
    const AlignedReaders& r = std::get<1>(std::get<0>(GetParam()));
    checkControlSteps(
        control, r.readers, r.fresh ? +[](int) { return 0; } : +[](int) { return 9; });
}

namespace
{
// The name of a case of the control-step tests: its inputs, readers and path.
const auto controlCaseName = [](const auto& info)
{
    const auto& c = std::get<0>(info.param);
    return std::string(std::get<0>(c).name) + "_" + std::get<1>(c).name +
           (std::get<1>(info.param) == SimdPath::Avx2 ? "_Avx2" : "_Sse2");
};
} // namespace

INSTANTIATE_TEST_SUITE_P(
    ControlInputs, AlignedControlLanesTest,
    ::testing::Combine(::testing::Combine(::testing::ValuesIn(kControlCases),
                                          ::testing::ValuesIn(kAlignedReaders)),
                       ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
    controlCaseName);

INSTANTIATE_TEST_SUITE_P(
    ControlInputs, ControlLanesTest,
    ::testing::Combine(::testing::Combine(::testing::ValuesIn(kControlCases),
                                          ::testing::ValuesIn(kControlReaders)),
                       ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
    controlCaseName);
