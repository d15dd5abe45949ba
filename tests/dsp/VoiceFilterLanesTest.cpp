// The voice filter bank against a plain one-voice reference: each filter
// family written out as a scalar loop for a single voice, sample by sample,
// in the operations and order the bank's lanes must keep. Batches of one,
// two, four and five voices (the single-voice path, partly filled and full
// batches of four lanes) must give each voice's contribution to both mix
// buffers bit for bit, over blocks with modulated cutoff, resonance, morph
// and pan, loud enough to reach every clip.
#include "dsp/FormantModes.h"
#include "dsp/Globals.h"
#include "dsp/SafeMath.h"
#include "dsp/Tables.h"
#include "dsp/VoiceFilterBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr int kBlock = 100;   // host samples: not a whole number of control steps
constexpr int kBlocks = 3;    // the memory carries from block to block
constexpr int kMaxVoices = 5; // one full batch and one voice in the next

struct VoiceInputs
{
    std::vector<float> input; // four-times rate, whole render
    std::vector<float> cutoffMod, resonanceMod, mixMod, panMod, amp;
    float cutoff, cutoff2, resonance, resonance2, mix, pan;
};

// Voice v: a detuned saw with a bright click, up to about 3 in level so that
// the band clips and the shapers bend; modulations that sweep each input.
VoiceInputs makeVoice(int v)
{
    VoiceInputs in;
    const int total = kBlocks * kBlock;
    in.input.resize(4 * total);
    double phase = 0.1 * v;
    for (int t = 0; t < 4 * total; ++t)
    {
        phase += (90.0 + 67.0 * v) / (4 * 44100.0);
        phase -= std::floor(phase);
        const double click = t % 997 == 0 ? 2.0 : 0.0;
        in.input[t] = float((0.6 + 0.5 * v) * (2.0 * phase - 1.0) + click);
    }
    for (int j = 0; j < total; ++j)
    {
        const double s = double(j) / total;
        in.cutoffMod.push_back(float(0.3 * std::sin(6.0 * s + v)));
        in.resonanceMod.push_back(float(0.4 * s - 0.1 * v));
        in.mixMod.push_back(float(0.8 * s - 0.2));
        in.panMod.push_back(float(0.3 * std::cos(4.0 * s + v)));
        in.amp.push_back(float(0.5 + 0.4 * std::sin(3.0 * s + v)));
    }
    in.cutoff = 0.35f + 0.1f * v;
    in.cutoff2 = 0.6f - 0.05f * v;
    in.resonance = 0.3f + 0.15f * v;
    in.resonance2 = 0.9f - 0.1f * v;
    in.mix = 0.4f;
    in.pan = 0.3f + 0.1f * v;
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
    const float x = in.cutoff + in.cutoffMod[j];
    const float y = in.cutoff2;
    const float r = in.resonance + in.resonanceMod[j];
    if (s.mode > kFilterNotch)
    {
        const int pair = s.mode - kFilterFormant1;
        const int a = formantVowelPairs[pair][0], b = formantVowelPairs[pair][1];
        const auto& set = formantTable[s.linked ? 1 : 0];
        const double factor[3] = {0.5, 0.72, 0.8};
        const double scale = fastExp2(4.0f * y - 2.0f);
        const double shift = 800.0 * in.resonance2 - 400.0;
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
        tuneStateVariable(fc2, in.resonance2, d.f[1], d.q[1]);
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
    const int total = kBlocks * kBlock;
    Mix out{std::vector<float>(4 * total), std::vector<float>(4 * total)};
    Section sec[3];
    const Drive c = driveFor(s.driveMode, s.drive);
    const float preF = float(2.0 * std::sin(std::numbers::pi * 0.05));
    const float preQ = float(2.0 * (1.0 - std::pow(0.3, 0.25)));
    const float g1 = float(c.g1), clip = float(c.clip), k = float(c.k);
    const float g2 = s.routing == 0 ? 1.0f : float(0.1 * std::pow(10.0, 1.2 * (s.drive - 0.5)));
    const bool preFilter = s.mode >= kFilterHighpass && s.mode <= kFilterNotch;
    StepDesign d{};
    for (int t = 0; t < 4 * total; ++t)
    {
        const int j = t / 4, inBlock = j % kBlock;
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

// All voices through one bank, block by block as the engine runs them.
Mix bankRender(const std::vector<VoiceInputs>& voices, const Settings& s)
{
    VoiceFilterBank bank;
    bank.mode = s.mode;
    bank.mode2 = s.mode2;
    bank.driveMode = s.driveMode;
    bank.routing = s.routing;
    bank.linked = s.linked;
    bank.drive = s.drive;
    const int total = kBlocks * kBlock;
    Mix out{std::vector<float>(4 * total), std::vector<float>(4 * total)};
    std::vector<VoiceFilterState> states(voices.size());
    for (int b = 0; b < kBlocks; ++b)
    {
        const int at = b * kBlock;
        bank.lanesFilled = 0;
        for (size_t v = 0; v < voices.size(); ++v)
        {
            const VoiceInputs& in = voices[v];
            auto mod = [at](const std::vector<float>& m)
            { return const_cast<float*>(m.data()) + at; };
            bank.addVoice(kBlock, in.input.data() + 4 * at, &states[v],
                          {mod(in.cutoffMod), in.cutoff}, {nullptr, in.cutoff2},
                          {mod(in.resonanceMod), in.resonance}, {nullptr, in.resonance2},
                          {mod(in.mixMod), in.mix}, {mod(in.panMod), in.pan}, in.amp.data() + at,
                          out.first.data() + 4 * at, out.second.data() + 4 * at);
        }
        bank.flush(kBlock, out.first.data() + 4 * at, out.second.data() + 4 * at);
    }
    return out;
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

class FilterBankLanes : public ::testing::TestWithParam<Case>
{
protected:
    int32_t savedRate = gSampleRate;
    void SetUp() override
    {
        gSampleRate = 44100;
        buildExp2Table();
    }
    void TearDown() override { gSampleRate = savedRate; }
};
} // namespace

TEST_P(FilterBankLanes, EveryBatchSizeMatchesTheOneVoiceReference)
{
    const Settings& s = GetParam().settings;
    std::vector<VoiceInputs> voices;
    for (int v = 0; v < kMaxVoices; ++v)
        voices.push_back(makeVoice(v));
    std::vector<Mix> alone;
    for (const VoiceInputs& v : voices)
        alone.push_back(referenceVoice(v, s));

    for (int count : {1, 2, 4, 5})
    {
        SCOPED_TRACE(std::to_string(count) + " voices");
        const std::vector<VoiceInputs> batch(voices.begin(), voices.begin() + count);
        const Mix got = bankRender(batch, s);
        // A batch of four adds its lanes pairwise: (v0 + v1) + (v2 + v3).
        for (int t = 0; t < 4 * kBlocks * kBlock; ++t)
        {
            float want[2];
            for (int c = 0; c < 2; ++c)
            {
                auto lane = [&](int v)
                { return v < count ? (c == 0 ? alone[v].first[t] : alone[v].second[t]) : 0.0f; };
                want[c] = count == 1 ? lane(0) : (lane(0) + lane(1)) + (lane(2) + lane(3));
                if (count == 5) want[c] = want[c] + lane(4);
            }
            ASSERT_EQ(got.first[t], want[0]) << "sample " << t;
            ASSERT_EQ(got.second[t], want[1]) << "sample " << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families, FilterBankLanes, ::testing::ValuesIn(allCases()),
                         [](const auto& info) { return info.param.name; });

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
