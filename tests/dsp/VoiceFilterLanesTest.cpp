// The voice filter bank against a plain one-voice reference: each filter
// family written out as a scalar loop for a single voice, sample by sample,
// in the operations and order the bank's lanes must keep. On the SSE2 and
// the AVX2 path, batches of 1 to 28 voices (the single-voice path, partly
// filled and full batches of four or eight lanes, several batches) must give
// each voice's contribution to both mix buffers bit for bit, over blocks of
// odd lengths with modulated and fixed cutoffs, resonances, morph and pan,
// loud enough to reach every clip.
#include "dsp/FormantModes.h"
#include "dsp/Globals.h"
#include "dsp/SafeMath.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"
#include "dsp/VoiceFilterBank.h"
#include "support/SimdPathTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Host samples per block: odd lengths (the last piece of an eight-lane
// batch is part of one) and not whole numbers of control steps, then one of
// the engine's usual length.
constexpr int kBlockLengths[] = {101, 37, 64, 256};
constexpr int kTotal = 101 + 37 + 64 + 256; // the memory carries from block to block
constexpr int kMaxVoices = 28;

struct VoiceInputs
{
    std::vector<float> input; // four-times rate, whole render
    // An empty buffer: the input has no modulation.
    std::vector<float> cutoffMod, cutoff2Mod, resonanceMod, resonance2Mod, mixMod, panMod;
    std::vector<float> amp;
    float cutoff, cutoff2, resonance, resonance2, mix, pan;
};

float inputAt(float value, const std::vector<float>& mod, int j)
{
    return mod.empty() ? value : value + mod[j];
}

// Voice v: a detuned saw with a bright click, up to about 3 in level so that
// the band clips and the shapers bend; modulations that sweep each input,
// with some voices' cutoffs and second inputs left fixed, and the resonance
// shared by each pair of neighbours.
VoiceInputs makeVoice(int v)
{
    VoiceInputs in;
    in.input.resize(4 * kTotal);
    double phase = 0.1 * v;
    for (int t = 0; t < 4 * kTotal; ++t)
    {
        phase += (90.0 + 67.0 * v) / (4 * 44100.0);
        phase -= std::floor(phase);
        const double click = t % 997 == 0 ? 2.0 : 0.0;
        in.input[t] = float((0.6 + 0.5 * (v % 5)) * (2.0 * phase - 1.0) + click);
    }
    for (int j = 0; j < kTotal; ++j)
    {
        const double s = double(j) / kTotal;
        if (v % 4 != 3) in.cutoffMod.push_back(float(0.3 * std::sin(6.0 * s + v)));
        if (v % 2 == 1) in.cutoff2Mod.push_back(float(0.25 * std::cos(5.0 * s + v)));
        in.resonanceMod.push_back(float(0.4 * s - 0.1 * (v / 2 % 5)));
        if (v % 3 == 0) in.resonance2Mod.push_back(float(0.3 * std::sin(7.0 * s + v)));
        in.mixMod.push_back(float(0.8 * s - 0.2));
        in.panMod.push_back(float(0.3 * std::cos(4.0 * s + v)));
        in.amp.push_back(float(0.5 + 0.4 * std::sin(3.0 * s + v)));
    }
    in.cutoff = 0.35f + 0.1f * (v % 7);
    in.cutoff2 = 0.6f - 0.05f * (v % 5);
    in.resonance = 0.3f + 0.15f * (v / 2 % 5);
    in.resonance2 = 0.9f - 0.1f * (v % 6);
    in.mix = 0.4f;
    in.pan = 0.1f + 0.1f * (v % 9);
    return in;
}

struct Settings
{
    int mode, mode2, driveMode, routing;
    uint8_t linked;
    float drive;
};

struct Mix
{
    std::vector<float> first, second;
};

// ---- the one-voice reference ----------------------------------------------

struct Drive
{
    double g1, clip, k, g3, limit, a1, a3, a5;
};

Drive driveFor(int mode, double d)
{
    const double light = 0.1 * std::pow(10.0, 1.2 * (d - 0.5));
    const double boost = std::pow(10.0, d - 0.5);
    switch (mode)
    {
    case kDriveLight:
        return {light, 2.65, 0.05, 1.0, 10.0, 1.0, 0.0, 0.0};
    case kDriveMedium:
        return {light, 1.8, 0.1, 2.0 * boost, 2.65, 1.0, -0.05, 0.0};
    case kDriveTrashed:
        return {light, 0.25, -0.02, 4.0 * boost, 1.65, 0.3, -0.15, 0.1};
    case kDriveClipped:
        return {light, 0.25, 0.01, 2.0, 20.0, 1.0, 0.0, 0.0};
    case kDriveClipped2:
        return {2.0 * light, 0.25, 0.1, 2.0 * boost, 0.5, 1.0, -0.05, -0.02};
    default:
        return {d < 0.5 ? 0.1 * std::pow(10.0, 2.2 * (d - 0.5)) : 0.1,
                70.07,
                0.0,
                d < 0.5 ? std::pow(10.0, 1.5 * (d - 0.5)) : 1.0,
                10.0,
                1.0,
                0.0,
                0.0};
    }
}

struct Section
{
    float low = 0.0f, band = 0.0f;
};

float minf(float a, float b)
{
    return a < b ? a : b;
}
float maxf(float a, float b)
{
    return a > b ? a : b;
}

// Per control step of one voice: f and q of three sections, morph and pan.
struct StepDesign
{
    float f[3], q[3], m, pan;
};

StepDesign designStep(const VoiceInputs& in, const Settings& s, int j)
{
    StepDesign d{};
    const float x = inputAt(in.cutoff, in.cutoffMod, j);
    const float y = inputAt(in.cutoff2, in.cutoff2Mod, j);
    const float r = inputAt(in.resonance, in.resonanceMod, j);
    const float r2 = inputAt(in.resonance2, in.resonance2Mod, j);
    if (s.mode > kFilterNotch)
    {
        const int pair = s.mode - kFilterFormant1;
        const int a = formantVowelPairs[pair][0], b = formantVowelPairs[pair][1];
        const auto& set = formantTable[s.linked ? 1 : 0];
        const double factor[3] = {0.5, 0.72, 0.8};
        const double scale = fastExp2(4.0f * (y > 0.0f ? y : 0.0f) - 2.0f);
        const double shift = 800.0 * r2 - 400.0;
        for (int i = 0; i < 3; ++i)
        {
            const double lo = scale * set[i][a] + shift, hi = scale * set[i][b] + shift;
            tuneStateVariable(lo + (hi - lo) * double(x > 0.0f ? x : 0.0f), double(r) * factor[i],
                              d.f[i], d.q[i]);
        }
    }
    else
    {
        const float above = x - 0.25f;
        const double fc1 = 16.384 * fastExp2(12.0f * (above > 0.0f ? above : 0.0f));
        const double fc2 =
            s.linked ? fc1 * fastExp2(12.0f * (y - 0.5f)) : 16.384 * fastExp2(12.0f * (y - 0.25f));
        tuneStateVariable(fc1, r, d.f[0], d.q[0]);
        tuneStateVariable(fc2, r2, d.f[1], d.q[1]);
    }
    d.m = clampOrLow(in.mix + in.mixMod[j], 0.0f, 1.0f);
    d.pan = 2.0f * clampOrLow(in.pan + in.panMod[j], 0.01f, 0.99f);
    return d;
}

float pick(int mode, float notch, float low, float high, float band)
{
    switch (mode)
    {
    case kFilterHighpass:
        return high;
    case kFilterBandpass:
        return band;
    case kFilterNotch:
        return notch;
    default:
        return low;
    }
}

// One sample of a driven state-variable stage; returns the response of mode.
float drivenStage(float in, float gain, float f, float q, float clip, float k, int mode, Section& s)
{
    const float u = in * gain - q * s.band;
    s.low += f * s.band;
    const float high = u - s.low;
    s.band = minf(maxf(s.band, -clip), clip);
    s.band = s.band - k * (s.band * s.band * s.band) + f * high;
    return pick(mode, u, s.low, high, s.band);
}

// The whole render of one voice, added into its own mix.
Mix referenceVoice(const VoiceInputs& in, const Settings& s)
{
    Mix out{std::vector<float>(4 * kTotal), std::vector<float>(4 * kTotal)};
    // Where each host sample's block starts: the control steps count from there.
    std::vector<int> blockStart;
    for (int length : kBlockLengths)
        blockStart.insert(blockStart.end(), length, int(blockStart.size()));
    Section sec[3];
    const Drive c = driveFor(s.driveMode, s.drive);
    const float preF = float(2.0 * std::sin(std::numbers::pi * 0.05));
    const float preQ = float(2.0 * (1.0 - std::pow(0.3, 0.25)));
    const float g1 = float(c.g1), clip = float(c.clip), k = float(c.k);
    const float g2 = s.routing == 0 ? 1.0f : float(0.1 * std::pow(10.0, 1.2 * (s.drive - 0.5)));
    const bool preFilter = s.mode >= kFilterHighpass && s.mode <= kFilterNotch;
    StepDesign d{};
    for (int t = 0; t < 4 * kTotal; ++t)
    {
        const int j = t / 4, inBlock = j - blockStart[j];
        if (t % 4 == 0 && inBlock % 16 == 0) d = designStep(in, s, j);
        const float amp = in.amp[j] + 0.00001f;
        float y;
        if (s.mode > kFilterNotch)
        {
            const float x = in.input[t] * s.drive;
            const float weight[3] = {0.9f, 0.6f, 0.2f};
            float sum = 0.0f;
            for (int i = 0; i < 3; ++i)
            {
                const float keep = 1.0f - d.f[i] * (d.q[i] + d.f[i]);
                const float drive = d.f[i] * (x - sec[i].low);
                sec[i].low += d.f[i] * sec[i].band;
                sec[i].band = sec[i].band * keep + drive;
                sum = i == 0 ? weight[0] * sec[0].band : sum + weight[i] * sec[i].band;
            }
            const float z = minf(maxf(sum, -4.07f), 4.07f);
            y = (z - 0.02f * (z * z * z)) * amp;
        }
        else
        {
            float x = in.input[t];
            if (preFilter)
            {
                const float u = x - preQ * sec[2].band;
                sec[2].low += preF * sec[2].band;
                sec[2].band += preF * (u - sec[2].low);
                x = sec[2].low;
            }
            const float s1 = drivenStage(x, g1, d.f[0], d.q[0], clip, k, s.mode, sec[0]);
            const float s2 =
                drivenStage(s.routing == 0 ? s1 : x, g2, d.f[1], d.q[1], clip, k, s.mode2, sec[1]);
            const float mixed = s1 * (1.0f - d.m) + s2 * d.m;
            const float v = minf(maxf(mixed * float(c.g3), float(-c.limit)), float(c.limit));
            const float v2 = v * v;
            y = (float(c.a1) * v + float(c.a3) * (v * v2) + float(c.a5) * (v * v2 * v2)) * amp;
        }
        out.first[t] += y * d.pan;
        out.second[t] += y * (2.0f - d.pan);
    }
    return out;
}

// ---- the bank -------------------------------------------------------------

// How the voices hand their modulations to the bank: as buffers, or, for
// buffers that hold one value over the block, as that value
// (VoiceFilterBank::heldInput, heldFilterMix).
enum class Handing
{
    Buffers,
    HeldValues,
};

// All voices through one bank, block by block as the engine runs them.
Mix bankRender(const std::vector<VoiceInputs>& voices, const Settings& s,
               Handing handing = Handing::Buffers)
{
    VoiceFilterBank bank;
    bank.mode = s.mode;
    bank.mode2 = s.mode2;
    bank.driveMode = s.driveMode;
    bank.routing = s.routing;
    bank.linked = s.linked;
    bank.drive = s.drive;
    Mix out{std::vector<float>(4 * kTotal), std::vector<float>(4 * kTotal)};
    std::vector<VoiceFilterState> states(voices.size());
    int at = 0;
    for (int length : kBlockLengths)
    {
        bank.lanesFilled = 0;
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const VoiceInputs& in = voices[v];
            auto input =
                [at, handing](float value, const std::vector<float>& m, bool filterMix = false)
            {
                const ModInput buffer{m.empty() ? nullptr : const_cast<float*>(m.data()) + at,
                                      value};
                if (handing == Handing::Buffers || m.empty()) return buffer;
                return filterMix ? VoiceFilterBank::heldFilterMix(buffer, m[at])
                                 : VoiceFilterBank::heldInput(buffer, m[at]);
            };
            bank.addVoice(length, in.input.data() + 4 * at, &states[v],
                          input(in.cutoff, in.cutoffMod), input(in.cutoff2, in.cutoff2Mod),
                          input(in.resonance, in.resonanceMod),
                          input(in.resonance2, in.resonance2Mod), input(in.mix, in.mixMod, true),
                          input(in.pan, in.panMod), in.amp.data() + at, out.first.data() + 4 * at,
                          out.second.data() + 4 * at);
        }
        bank.flush(length, out.first.data() + 4 * at, out.second.data() + 4 * at);
        at += length;
    }
    return out;
}

// What the bank adds for a batch of voices: their lanes four at a time as
// ((v0 + v1) + (v2 + v3)), each group onto the sum of the groups before.
Mix expectedMix(const std::vector<Mix>& alone, int count)
{
    Mix want{std::vector<float>(4 * kTotal), std::vector<float>(4 * kTotal)};
    for (int t = 0; t < 4 * kTotal; ++t)
        for (int g = 0; g < count; g += 4)
        {
            auto lane = [&](int v, bool first)
            { return v < count ? (first ? alone[v].first[t] : alone[v].second[t]) : 0.0f; };
            for (bool first : {true, false})
            {
                float& sum = first ? want.first[t] : want.second[t];
                sum = sum + ((lane(g, first) + lane(g + 1, first)) +
                             (lane(g + 2, first) + lane(g + 3, first)));
            }
        }
    return want;
}

struct Case
{
    std::string name;
    Settings settings;
};

std::vector<Case> allCases()
{
    const char* modeNames[] = {"Low", "High", "Band", "Notch", "Formant1", "Formant2", "Formant3"};
    std::vector<Case> cases;
    for (int mode = 0; mode < 4; ++mode)
        for (int mode2 = 0; mode2 < 4; ++mode2)
            for (int drive = kDriveNone; drive <= kDriveClipped2; ++drive)
                for (int routing = 0; routing < 2; ++routing)
                    cases.push_back(
                        {std::string(modeNames[mode]) + "Then" + modeNames[mode2] + "Drive" +
                             std::to_string(drive) + (routing ? "Parallel" : "Series"),
                         {mode, mode2, drive, routing, uint8_t(drive % 2), 0.3f + 0.1f * drive}});
    for (int mode = kFilterFormant1; mode <= kFilterFormant3; ++mode)
        for (int linked = 0; linked < 2; ++linked)
            cases.push_back({std::string(modeNames[mode]) + (linked ? "SetB" : "SetA"),
                             {mode, 0, 0, 0, uint8_t(linked), 1.5f}});
    return cases;
}

// Runs on the SIMD path of its parameter (skipped where the CPU lacks it).
class OnPath
{
protected:
    int32_t savedRate = gSampleRate;
    SimdPath savedPath = activeSimdPath();
    bool enter(SimdPath path)
    {
        gSampleRate = 44100;
        buildExp2Table();
        return setSimdPath(path);
    }
    void leave()
    {
        gSampleRate = savedRate;
        setSimdPath(savedPath);
    }
};

class FilterBankLanes : public ::testing::TestWithParam<std::tuple<Case, SimdPath>>,
                        protected OnPath
{
protected:
    void SetUp() override
    {
        if (!enter(std::get<1>(GetParam()))) GTEST_SKIP() << "this CPU lacks the path";
    }
    void TearDown() override { leave(); }
};

// Every voice of a batch of count, rendered by the bank, against its
// reference alone.
void expectBatchesMatch(const std::vector<VoiceInputs>& voices, const std::vector<Mix>& alone,
                        const Settings& s, int count)
{
    SCOPED_TRACE(std::to_string(count) + " voices");
    const std::vector<VoiceInputs> batch(voices.begin(), voices.begin() + count);
    const Mix got = bankRender(batch, s);
    const Mix want = expectedMix(alone, count);
    for (int t = 0; t < 4 * kTotal; ++t)
    {
        ASSERT_EQ(got.first[t], want.first[t]) << "sample " << t;
        ASSERT_EQ(got.second[t], want.second[t]) << "sample " << t;
    }
}
} // namespace

TEST_P(FilterBankLanes, EveryBatchSizeMatchesTheOneVoiceReference)
{
    const Settings& s = std::get<0>(GetParam()).settings;
    std::vector<VoiceInputs> voices;
    for (int v = 0; v < kMaxVoices; ++v)
        voices.push_back(makeVoice(v));
    std::vector<Mix> alone;
    for (const VoiceInputs& v : voices)
        alone.push_back(referenceVoice(v, s));
    for (int count : {1, 2, 4, 5, 8, 9, 28})
        expectBatchesMatch(voices, alone, s, count);
}

INSTANTIATE_TEST_SUITE_P(Families, FilterBankLanes,
                         ::testing::Combine(::testing::ValuesIn(allCases()),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         casePathNames("_"));

// Modulations that hold one value over the render (the engine does not
// rewrite such a buffer from render to render) handed over as that value
// give the same bits as the buffers, in every batch shape from 1 to 28
// voices: the filter mix limited as a modulated one (voices whose mix goes
// below 0 and above 1), pan, cutoffs and resonances as read from a buffer.
class FilterBankHeldInputs : public ::testing::TestWithParam<std::tuple<Case, SimdPath>>,
                             protected OnPath
{
protected:
    void SetUp() override
    {
        if (!enter(std::get<1>(GetParam()))) GTEST_SKIP() << "this CPU lacks the path";
    }
    void TearDown() override { leave(); }
};

TEST_P(FilterBankHeldInputs, HeldValuesMatchTheirBuffers)
{
    const Settings& s = std::get<0>(GetParam()).settings;
    std::vector<VoiceInputs> voices;
    for (int v = 0; v < kMaxVoices; ++v)
    {
        VoiceInputs in = makeVoice(v);
        // Each modulation held at its value of one sample; the mix pushed
        // out of 0..1 one way or the other for two voices in three.
        const int j = (37 * v) % kTotal;
        for (std::vector<float>* mod : {&in.cutoffMod, &in.cutoff2Mod, &in.resonanceMod,
                                        &in.resonance2Mod, &in.mixMod, &in.panMod})
            if (!mod->empty()) std::fill(mod->begin(), mod->end(), (*mod)[j]);
        std::fill(in.mixMod.begin(), in.mixMod.end(), (v % 3 - 1) * 0.9f);
        voices.push_back(in);
    }
    for (int count = 1; count <= kMaxVoices; ++count)
    {
        SCOPED_TRACE(std::to_string(count) + " voices");
        const std::vector<VoiceInputs> batch(voices.begin(), voices.begin() + count);
        const Mix want = bankRender(batch, s, Handing::Buffers);
        const Mix got = bankRender(batch, s, Handing::HeldValues);
        for (int t = 0; t < 4 * kTotal; ++t)
        {
            ASSERT_EQ(got.first[t], want.first[t]) << "sample " << t;
            ASSERT_EQ(got.second[t], want.second[t]) << "sample " << t;
        }
    }
}

std::vector<Case> heldCases()
{
    std::vector<Case> cases;
    for (const Case& c : allCases())
        if (c.settings.mode > kFilterNotch ||
            (c.settings.mode == c.settings.mode2 && c.settings.driveMode % 2 == 0))
            cases.push_back(c);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Families, FilterBankHeldInputs,
                         ::testing::Combine(::testing::ValuesIn(heldCases()),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         casePathNames("_"));

// At host rates far from the usual ones the designs meet other angles (a
// cutoff limited to 24 Hz at a rate of 40 Hz is past the sine series' range)
// and other limits; the lanes still match the one-voice reference.
class FilterBankRates : public ::testing::TestWithParam<std::tuple<int, SimdPath>>, protected OnPath
{
protected:
    void SetUp() override
    {
        if (!enter(std::get<1>(GetParam()))) GTEST_SKIP() << "this CPU lacks the path";
        gSampleRate = std::get<0>(GetParam());
    }
    void TearDown() override { leave(); }
};

TEST_P(FilterBankRates, BatchesMatchTheOneVoiceReference)
{
    std::vector<VoiceInputs> voices;
    for (int v = 0; v < 9; ++v)
        voices.push_back(makeVoice(v));
    const Settings settings[] = {{kFilterBandpass, kFilterHighpass, kDriveMedium, 1, 1, 0.7f},
                                 {kFilterFormant2, 0, 0, 0, 0, 1.5f}};
    for (const Settings& s : settings)
    {
        SCOPED_TRACE("mode " + std::to_string(s.mode));
        std::vector<Mix> alone;
        for (const VoiceInputs& v : voices)
            alone.push_back(referenceVoice(v, s));
        for (int count : {1, 3, 9})
            expectBatchesMatch(voices, alone, s, count);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FilterBankRates,
                         ::testing::Combine(::testing::Values(40, 8000, 192000),
                                            ::testing::Values(SimdPath::Sse2, SimdPath::Avx2)),
                         [](const auto& info)
                         {
                             return nameOnPath(std::to_string(std::get<0>(info.param)) + "Hz",
                                               std::get<1>(info.param), "_");
                         });

// The cutoffs' powers of two four at a time against fastExp2 one at a time,
// over every ten-thousand-and-seventh float (both signs, every exponent,
// not-a-numbers and infinities), in runs whose lengths leave a tail.
TEST(FilterBankPowers, RunsMatchFastExp2)
{
    buildExp2Table();
    std::vector<float> values;
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 10007)
    {
        const auto word = static_cast<uint32_t>(bits);
        float x;
        std::memcpy(&x, &word, sizeof x);
        values.push_back(x);
    }
    for (float x : {64.0f, -64.0f, 63.99999f, -63.99999f, 0.5f / 2048.0f, -0.5f / 2048.0f,
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), -0.0f})
        values.push_back(x);
    size_t at = 0;
    for (int n = 1; at < values.size(); n = n % 11 + 1)
    {
        const size_t run = std::min(values.size() - at, size_t(n));
        std::vector<float> got(values.begin() + at, values.begin() + at + run);
        fastExp2Run(got.data(), int(run));
        for (size_t i = 0; i < run; ++i)
        {
            const float want = fastExp2(values[at + i]);
            ASSERT_EQ(std::memcmp(&got[i], &want, sizeof want), 0)
                << values[at + i] << ": " << got[i] << " instead of " << want;
        }
        at += run;
    }
}

// The tuning's sine series and cached resonance power against the library's
// sin, pow and fmin, over cutoffs from below the floor to above the ceiling
// at several rates and resonances, through one tuner as a voice uses it:
// every coefficient the same float.
TEST(StateVariableTuning, MatchesTheLibraryFunctions)
{
    const int32_t savedRate = gSampleRate;
    for (int rate : {22050, 44100, 96000, 192000})
    {
        gSampleRate = rate;
        StateVariableTuner tuner;
        for (double r : {0.0, 0.3, 0.77, 1.2})
            for (double fc = 10.0; fc < 0.5 * rate; fc *= 1.0002)
            {
                const double limited = std::clamp(fc, 24.0, 0.4 * rate);
                const double fd =
                    2.0 * std::sin(std::numbers::pi * std::min(limited / (4.0 * rate), 0.25));
                const float wantF = float(std::max(fd, 0.001));
                double rr = std::clamp(r, 0.005, 0.99);
                if (wantF > 0.6f)
                    rr *= 0.6 + 0.4 * std::pow(1.0 - 1.0940918922424316 * (wantF - 0.6), 0.1);
                const float wantQ = float(std::fmin(std::fmin(1.8, 1.8 / wantF - wantF / 2.0),
                                                    1.8 * (1.0 - std::pow(rr, 0.15))));
                float f, q;
                tuner.tune(fc, r, f, q);
                ASSERT_EQ(f, wantF) << fc << " Hz at " << rate;
                ASSERT_EQ(q, wantQ) << fc << " Hz at " << rate << ", r " << r;
            }
    }
    gSampleRate = savedRate;
}
