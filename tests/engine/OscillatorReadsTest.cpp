// The samples at which an oscillator reads its modulation inputs, as the
// voice lists them for its destination writes (Voice::listOscillatorReads):
// oscillators whose pitch, clone and FM depth buffers hold other values at
// every sample the list leaves out must render bit for bit as those fed
// the whole buffers, for every reader, on both vector paths, with control
// steps falling anywhere in the block and for odd block lengths. Beside it,
// the read lists' own merging.
#include "dsp/Globals.h"
#include "dsp/Oscillator.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"
#include "engine/Voice.h"
#include "support/OscillatorFixtures.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace
{
constexpr int kVoices = 11; // a batch of eight and a partial one, or three of four
constexpr int kMostCount = 256;
// What a left-out sample holds: far enough from the real inputs to move
// the pitch, the clone and the FM depth audibly.
constexpr float kUnread = -2.5f;

// A cycle of n samples: a saw softened by a few harmonics, all levels built.
void buildWave(WaveSlot& slot, int n, int harmonics)
{
    buildHarmonicWave(slot, n, 44100.0f / static_cast<float>(n), harmonics, 2.0);
}

enum class Reader
{
    Plain,
    HalfRateInvertedClone,
    SyncedClone,
    Modulated,
    Mixed, // each voice its own
};

using Inputs = OscillatorInputs<kMostCount>;

// Fills the inputs of voice v for block b; with a list, the samples it
// leaves out hold kUnread.
void fill(Inputs& in, Reader reader, int v, int b, int count, const ReadList* list)
{
    const Reader own = reader == Reader::Mixed ? static_cast<Reader>(v % 4) : reader;
    for (int i = 0; i < count; ++i)
    {
        const double t = (b * kMostCount + i) / 44100.0;
        in.pitch[i] = static_cast<float>(0.4 * std::sin(6.2831853 * (3.1 + 0.7 * v) * t));
        in.oscPitch[i] = static_cast<float>(0.2 * std::cos(6.2831853 * (5.3 + v) * t));
        in.clone[i] = static_cast<float>(0.3 + 0.2 * std::sin(6.2831853 * 4.1 * t + v));
        in.depth[i] = static_cast<float>(0.1 + 0.3 * std::sin(6.2831853 * 2.9 * t));
    }
    if (list != nullptr && !list->every())
    {
        std::vector<bool> read(count, false);
        for (int k = 0; k < list->count; ++k)
            read[list->at[k]] = true;
        for (int i = 0; i < count; ++i)
            if (!read[i]) in.pitch[i] = in.oscPitch[i] = in.clone[i] = in.depth[i] = kUnread;
    }
    for (int i = 0; i < kOversampling * count; ++i)
        in.modulator[i] = static_cast<float>(std::sin(0.013 * (v + 1) * (b * 1024 + i)));
    VoiceBlockParams& p = in.params;
    p = VoiceBlockParams{};
    p.frequency = static_cast<float>(70.0 * std::pow(1.27, v));
    p.syncFrequency = static_cast<float>(60.0 + 31.0 * v);
    p.pitchMod = in.pitch.data();
    p.oscPitchMod = v % 2 == 0 ? in.oscPitch.data() : nullptr;
    p.fullRate = own == Reader::HalfRateInvertedClone ? 0 : 1;
    if (own != Reader::Plain) p.clone = {in.clone.data(), 0.05f * v};
    p.invert = own == Reader::HalfRateInvertedClone ? 1 : 0;
    p.sync = own == Reader::SyncedClone ? 1 : 0;
    if (own == Reader::Modulated)
    {
        p.fmInput = in.modulator.data();
        p.fmDepth = {in.depth.data(), 0.02f * v};
    }
}

struct OscillatorReads : SimdPathTest<Reader>
{
};
} // namespace

TEST_P(OscillatorReads, SamplesLeftOutOfTheListChangeNothing)
{
    const Reader reader = std::get<0>(GetParam());
    WaveSlot waves[3];
    buildWave(waves[0], 2048, 9);
    buildWave(waves[1], 512, 4);
    buildWave(waves[2], 1001, 17);
    Oscillator whole[kVoices], listed[kVoices];
    std::vector<std::unique_ptr<Inputs>> wholeIn, listedIn;
    for (int v = 0; v < kVoices; ++v)
    {
        wholeIn.push_back(std::make_unique<Inputs>());
        listedIn.push_back(std::make_unique<Inputs>());
        whole[v].start(&waves[v % 3], OscPhaseReset);
        listed[v].start(&waves[v % 3], OscPhaseReset);
        // A first block of each voice's own length staggers the control steps.
        fill(*wholeIn[v], reader, v, 0, 1 + 9 * v, nullptr);
        whole[v].render(1 + 9 * v, &wholeIn[v]->params);
        listed[v].render(1 + 9 * v, &wholeIn[v]->params);
    }
    const int counts[] = {256, 256, 100, 37, 1, 255, 3, 128, 256, 64, 200};
    int block = 1;
    for (int count : counts)
    {
        Oscillator* wholeBatch[kVoices];
        Oscillator* listedBatch[kVoices];
        const VoiceBlockParams* wholeParams[kVoices];
        const VoiceBlockParams* listedParams[kVoices];
        for (int v = 0; v < kVoices; ++v)
        {
            ReadList list;
            Voice::listOscillatorReads(listed[v], count, list);
            ASSERT_FALSE(list.every()) << "a list this short fits";
            fill(*wholeIn[v], reader, v, block, count, nullptr);
            fill(*listedIn[v], reader, v, block, count, &list);
            wholeBatch[v] = &whole[v];
            listedBatch[v] = &listed[v];
            wholeParams[v] = &wholeIn[v]->params;
            listedParams[v] = &listedIn[v]->params;
        }
        Oscillator::renderLanes(count, wholeBatch, wholeParams, kVoices);
        Oscillator::renderLanes(count, listedBatch, listedParams, kVoices);
        for (int v = 0; v < kVoices; ++v)
        {
            SCOPED_TRACE(::testing::Message()
                         << "block " << block << " of " << count << " samples, voice " << v);
            const int step = wholeParams[v]->fullRate != 0 ? 1 : 2;
            int differing = 0;
            for (int i = 0; i < kOversampling * count; i += step)
                differing += std::memcmp(&whole[v].output.out[i], &listed[v].output.out[i],
                                         sizeof(float)) != 0;
            ASSERT_EQ(differing, 0);
            ASSERT_EQ(whole[v].countdown, listed[v].countdown);
            ASSERT_EQ(std::memcmp(&whole[v].phase, &listed[v].phase, sizeof(float)), 0);
        }
        ++block;
    }
}

namespace
{
std::string readerCaseName(const ::testing::TestParamInfo<OscillatorReads::ParamType>& info)
{
    static const char* const names[] = {"Plain", "HalfRateInvertedClone", "SyncedClone",
                                        "Modulated", "Mixed"};
    return nameOnPath(names[static_cast<int>(std::get<0>(info.param))], std::get<1>(info.param),
                      "_");
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Readers, OscillatorReads,
    ::testing::Combine(::testing::Values(Reader::Plain, Reader::HalfRateInvertedClone,
                                         Reader::SyncedClone, Reader::Modulated, Reader::Mixed),
                       ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
    readerCaseName);

namespace
{
struct UniteCase
{
    const char* name;
    std::vector<int> first, second; // second empty with secondEvery: every sample
    bool secondEvery;
    std::vector<int> united; // empty with unitedEvery: every sample
    bool unitedEvery;
};

// The samples one at a time, in the order given, each as a list of its own
// united into the others.
ReadList listOf(const std::vector<int>& samples)
{
    ReadList list;
    for (int s : samples)
    {
        ReadList one;
        one.count = 1;
        one.at[0] = static_cast<uint16_t>(s);
        list.unite(one);
    }
    return list;
}

std::vector<int> samplesOf(const ReadList& list)
{
    return std::vector<int>(list.at, list.at + list.count);
}

struct ReadListUnite : ::testing::TestWithParam<UniteCase>
{
};
} // namespace

TEST_P(ReadListUnite, KeepsTheSamplesOfBothRisingWithoutRepeats)
{
    const UniteCase& c = GetParam();
    ReadList a = listOf(c.first);
    ReadList b = listOf(c.second);
    if (c.secondEvery) b.setEvery();
    a.unite(b);
    ASSERT_EQ(a.every(), c.unitedEvery);
    if (!c.unitedEvery)
    {
        EXPECT_EQ(samplesOf(a), c.united);
    }
}

namespace
{
std::vector<int> stepsOf(int first, int step, int end)
{
    std::vector<int> s;
    for (int i = first; i < end; i += step)
        s.push_back(i);
    return s;
}

// Even samples from 0 with 1 put in its place.
std::vector<int> withOne(std::vector<int> even)
{
    even.insert(even.begin() + 1, 1);
    return even;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Lists, ReadListUnite,
    ::testing::Values(
        UniteCase{"IntoEmpty", {}, {0, 7, 39}, false, {0, 7, 39}, false},
        UniteCase{"EmptyInto", {0, 7, 39}, {}, false, {0, 7, 39}, false},
        UniteCase{"Interleaved",
                  {0, 32, 64, 96},
                  {0, 5, 37, 69, 101, 255},
                  false,
                  {0, 5, 32, 37, 64, 69, 96, 101, 255},
                  false},
        UniteCase{"AllBelow", {100, 200}, {1, 2, 3}, false, {1, 2, 3, 100, 200}, false},
        UniteCase{"Same", {0, 16, 32}, {0, 16, 32}, false, {0, 16, 32}, false},
        UniteCase{"AddedOutOfOrder", {50, 10, 30, 10, 0}, {20}, false, {0, 10, 20, 30, 50}, false},
        UniteCase{"WithEvery", {0, 16}, {}, true, {}, true},
        UniteCase{"JustFull",
                  stepsOf(0, 2, 2 * ReadList::kCapacity - 2),
                  {1},
                  false,
                  withOne(stepsOf(0, 2, 2 * ReadList::kCapacity - 2)),
                  false},
        UniteCase{"BeyondFull", stepsOf(0, 2, 2 * ReadList::kCapacity), {1}, false, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });
