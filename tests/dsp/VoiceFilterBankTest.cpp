#include "dsp/VoiceFilterBank.h"
#include "dsp/FormantModes.h"
#include "dsp/Globals.h"
#include "dsp/Tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace
{
using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kRate4 = 4 * 44100.0; // the bank runs at four times the host rate
constexpr int kBlock = 256;            // host samples per sub-block

// The cutoff input that puts a stage at hz.
float cutoffFor(double hz)
{
    return float(0.25 + std::log2(hz / 16.384) / 12.0);
}

// Where a cutoff input puts a stage: 16.384 Hz x 2^(12 (x - 0.25)), the power
// of two by the table (an octave fraction of 1/2048).
double stageHz(float x)
{
    return 16.384 * fastExp2(12.0f * std::max(0.0f, x - 0.25f));
}

// One voice's filter inputs.
struct Voice
{
    float cutoff = 0.5f, cutoff2 = 0.5f, resonance = 0.3f, resonance2 = 0.3f;
    float mix = 0.0f, pan = 0.5f, amp = 1.0f;
    float* mixMod = nullptr;
    float* panMod = nullptr;
    float* cutoffMod = nullptr;
};

struct Output
{
    std::vector<float> first, second;
};

// Renders input (four-times rate) through one voice alone, sub-block by
// sub-block as the engine does, with the voice's memory carried over.
Output renderVoice(VoiceFilterBank& bank, const std::vector<float>& input, const Voice& v,
                   int block = kBlock)
{
    Output out{std::vector<float>(input.size()), std::vector<float>(input.size())};
    VoiceFilterState state;
    const std::vector<float> amp(block, v.amp);
    for (size_t at = 0; at + 4 * block <= input.size(); at += 4 * block)
    {
        bank.lanesFilled = 0;
        bank.addVoice(block, input.data() + at, &state, {v.cutoffMod, v.cutoff},
                      {nullptr, v.cutoff2}, {nullptr, v.resonance}, {nullptr, v.resonance2},
                      {v.mixMod, v.mix}, {v.panMod, v.pan}, amp.data(), out.first.data() + at,
                      out.second.data() + at);
        bank.flush(block, out.first.data() + at, out.second.data() + at);
    }
    return out;
}

std::vector<float> impulse(size_t n, float height = 1.0f)
{
    std::vector<float> x(n, 0.0f);
    x[0] = height;
    return x;
}

std::vector<float> sine(size_t n, double hz, double amplitude)
{
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = float(amplitude * std::sin(2.0 * kPi * hz * double(i) / kRate4));
    return x;
}

// The response at hz of an impulse response h (DFT at one frequency).
cd responseAt(const std::vector<float>& h, double hz)
{
    const double w = 2.0 * kPi * hz / kRate4, rc = std::cos(w), rs = -std::sin(w);
    double re = 0, im = 0, c = 1, s = 0;
    for (float v : h)
    {
        re += v * c;
        im += v * s;
        const double next = c * rc - s * rs;
        s = c * rs + s * rc;
        c = next;
    }
    return {re, im};
}

// The frequency of the largest response within centre x (1 +- span): a
// coarse pass, then a fine one around its best.
double peakNear(const std::vector<float>& h, double centre, double span)
{
    auto best = [&](double from, double to, double step)
    {
        double peakHz = from, peak = 0;
        for (double hz = from; hz <= to; hz += step)
        {
            const double m = std::abs(responseAt(h, hz));
            if (m > peak) peak = m, peakHz = hz;
        }
        return peakHz;
    };
    const double coarse = best(centre * (1 - span), centre * (1 + span), centre * span / 10);
    return best(coarse - centre * span / 10, coarse + centre * span / 10, centre * span / 200);
}

// The design: a state-variable section with frequency coefficient f, damping
// q and input gain g at the four-times rate. With L += f B, H = g x - q B - L,
// B += f H, every output is a ratio over D = (1 - w)^2 + f q w (1 - w) + f^2 w,
// w = z^-1.
struct Section
{
    cd notch, low, high, band;
};
Section design(double f, double q, double g, double hz)
{
    const cd w = std::polar(1.0, -2.0 * kPi * hz / kRate4);
    const cd d = (1.0 - w) * (1.0 - w) + f * q * w * (1.0 - w) + f * f * w;
    return {g * ((1.0 - w) * (1.0 - w) + f * f * w) / d, g * f * f * w / d,
            g * (1.0 - w) * (1.0 - w) / d, g * f * (1.0 - w) / d};
}
cd pick(const Section& s, int mode)
{
    switch (mode)
    {
    case 1:
        return s.high;
    case 2:
        return s.band;
    case 3:
        return s.notch;
    default:
        return s.low;
    }
}

// Tuning of a section: f from the frequency (never below 0.001, about 28 Hz),
// q from the resonance.
double freqCoef(double hz)
{
    const double f =
        2.0 * std::sin(kPi * std::min(0.25, std::clamp(hz, 24.0, 0.4 * 44100.0) / kRate4));
    return std::max(f, 0.001);
}
double dampCoef(double f, double r)
{
    r = std::clamp(r, 0.005, 0.99);
    if (f > 0.6) r *= 0.6 + 0.4 * std::pow(1.0 - 1.0940918922424316 * (f - 0.6), 0.1);
    return std::min({1.8, 1.8 / f - f / 2.0, 1.8 * (1.0 - std::pow(r, 0.15))});
}

struct FilterBank : ::testing::Test
{
    VoiceFilterBank bank;
    int32_t savedRate = gSampleRate;
    void SetUp() override
    {
        gSampleRate = 44100;
        buildExp2Table();
    }
    void TearDown() override { gSampleRate = savedRate; }
};
} // namespace

// Impulse responses of the state-variable family measured against the design
// at frequencies across the band: pre-filter, stages, series and parallel
// routing, morph, linked cutoff and the lower cutoff limit.
TEST_F(FilterBank, StateVariableResponsesFollowTheDesign)
{
    struct Case
    {
        const char* name;
        int mode, mode2, routing;
        bool linked;
        double fc1, fc2; // Hz; fc2 < 0: linked, fc1 moved by cutoff2 = 0.5 (none)
        float mix, r1, r2;
    };
    const Case cases[] = {
        {"Lowpass", 0, 0, 0, false, 1000, 3000, 0.0f, 0.3f, 0.3f},
        {"Lowpass resonant", 0, 0, 0, false, 2000, 3000, 0.0f, 0.9f, 0.3f},
        {"Lowpass twice in series", 0, 0, 0, false, 1000, 1000, 1.0f, 0.5f, 0.5f},
        {"LP/HP morph", 0, 1, 0, false, 3000, 500, 0.5f, 0.4f, 0.6f},
        {"Hipass (pre-filtered)", 1, 1, 0, false, 800, 800, 0.0f, 0.6f, 0.2f},
        {"Bandpass (pre-filtered)", 2, 2, 0, false, 1500, 800, 0.0f, 0.7f, 0.2f},
        {"Notch (pre-filtered)", 3, 3, 0, false, 1500, 800, 0.0f, 0.2f, 0.2f},
        {"Notch/BP", 3, 2, 0, false, 1500, 3000, 0.5f, 0.2f, 0.8f},
        {"LP/BP parallel", 0, 2, 1, false, 500, 4000, 0.5f, 0.3f, 0.8f},
        {"HP/BP parallel", 1, 2, 1, false, 3000, 600, 0.7f, 0.3f, 0.8f},
        {"linked LP into HP", 0, 1, 0, true, 2000, -1, 1.0f, 0.5f, 0.5f},
        {"mix past 1 unclamped", 0, 0, 0, false, 1000, 5000, 1.3f, 0.3f, 0.3f},
        {"cutoff at the floor", 0, 0, 0, false, 5, 3000, 0.0f, 0.005f, 0.3f},
        {"cutoff at the ceiling", 0, 0, 0, false, 30000, 3000, 0.0f, 0.3f, 0.3f},
    };
    const double probes[] = {30, 100, 400, 1000, 1500, 2000, 3000, 6000, 12000, 20000};
    const double g1 = 0.1; // "None" at full drive
    for (const Case& c : cases)
    {
        bank.mode = c.mode;
        bank.mode2 = c.mode2;
        bank.routing = c.routing;
        bank.linked = c.linked;
        Voice v;
        v.cutoff = c.fc1 < 16.384 ? 0.1f : cutoffFor(c.fc1);
        v.cutoff2 = c.linked ? 0.5f : cutoffFor(c.fc2);
        v.resonance = c.r1;
        v.resonance2 = c.r2;
        v.mix = c.mix;
        const std::vector<float> h = renderVoice(bank, impulse(32 * 4 * kBlock), v).first;

        const double f1 = freqCoef(stageHz(v.cutoff)), q1 = dampCoef(f1, c.r1);
        const double f2 = freqCoef(stageHz(c.linked ? v.cutoff : v.cutoff2)),
                     q2 = dampCoef(f2, c.r2);
        // In parallel, stage 2 takes the input at 0.1 x 10^(1.2 (drive - 0.5)).
        const double g2 = 0.1 * std::pow(10.0, 0.6);
        const double preF = 2.0 * std::sin(kPi * 0.05), preQ = 2.0 * (1.0 - std::pow(0.3, 0.25));
        for (double hz : probes)
        {
            const cd pre = c.mode >= 1 && c.mode <= 3 ? design(preF, preQ, 1.0, hz).low : 1.0;
            const cd s1 = pick(design(f1, q1, g1, hz), c.mode);
            const cd s2 = c.routing == 0 ? s1 * pick(design(f2, q2, 1.0, hz), c.mode2)
                                         : pick(design(f2, q2, g2, hz), c.mode2);
            const double expected =
                std::abs(pre * (s1 * double(1.0f - c.mix) + s2 * double(c.mix)));
            const double measured = std::abs(responseAt(h, hz));
            EXPECT_NEAR(measured, expected, 0.01 * expected + 2e-6) << c.name << " at " << hz;
        }
    }
}

// What a listener hears of the design: the cutoff where it was asked for, the
// resonance peak there and as high as the damping says, 12 dB per octave
// above it per stage.
TEST_F(FilterBank, CutoffAndResonancePeakWhereTheyAreSet)
{
    struct Case
    {
        double fc;
        float resonance;
    };
    for (const Case& c : {Case{500, 0.9f}, Case{2000, 0.95f}, Case{8000, 0.8f}})
    {
        Voice v;
        v.cutoff = cutoffFor(c.fc);
        v.resonance = c.resonance;
        const std::vector<float> h = renderVoice(bank, impulse(48 * 4 * kBlock), v).first;
        const double dc = std::abs(responseAt(h, 10.0));
        EXPECT_NEAR(dc, 0.1, 0.001); // the input gain of "None" at full drive
        const double peakHz = peakNear(h, c.fc, 0.3);
        const double peak = std::abs(responseAt(h, peakHz));
        EXPECT_NEAR(peakHz, c.fc, 0.02 * c.fc) << c.fc;
        const double f = freqCoef(c.fc);
        EXPECT_NEAR(peak / dc, 1.0 / dampCoef(f, c.resonance), 0.05 / dampCoef(f, c.resonance))
            << c.fc;
        // Two octaves up: at least 12 dB per octave below the passband.
        EXPECT_LT(20 * std::log10(std::abs(responseAt(h, 4 * c.fc)) / dc), -22.0) << c.fc;
    }
}

// Each drive mode: a quiet voice passes at the mode's gains (stage-1 input
// gain, shaper gain and linear term), and a loud one is held by the shaper.
TEST_F(FilterBank, DriveModesSetTheGainAndBoundALoudVoice)
{
    struct Case
    {
        int driveMode;
        float drive;
        double quietGain; // g1 x g3 x a1
        double limit, a1, a3, a5;
    };
    const double up = std::pow(10.0, 0.5); // 10^(d - 0.5) at d = 1
    const Case cases[] = {
        {0, 1.0f, 0.1, 10.0, 1.0, 0.0, 0.0},
        {1, 0.5f, 0.1, 10.0, 1.0, 0.0, 0.0},
        {2, 0.8f, 0.1 * std::pow(10.0, 0.36) * 2.0 * std::pow(10.0, 0.3), 2.65, 1.0, -0.05, 0.0},
        {3, 1.0f, 0.1 * std::pow(10.0, 0.6) * 4.0 * up * 0.3, 1.65, 0.3, -0.15, 0.1},
        {4, 0.3f, 0.1 * std::pow(10.0, -0.24) * 2.0, 20.0, 1.0, 0.0, 0.0},
        {5, 1.0f, 0.2 * std::pow(10.0, 0.6) * 2.0 * up, 0.5, 1.0, -0.05, -0.02},
    };
    for (const Case& c : cases)
    {
        bank.driveMode = c.driveMode;
        bank.drive = c.drive;
        Voice v;
        v.cutoff = cutoffFor(3000);
        v.resonance = 0.005f;
        v.amp = 0.5f;

        const std::vector<float> quietIn = sine(8 * 4 * kBlock, 200, 0.001);
        const Output quiet = renderVoice(bank, quietIn, v);
        double in = 0, out = 0;
        for (size_t i = quietIn.size() / 2; i < quietIn.size(); ++i)
            in += double(quietIn[i]) * quietIn[i], out += double(quiet.first[i]) * quiet.first[i];
        const double f = freqCoef(stageHz(v.cutoff));
        const double lowpass = std::abs(design(f, dampCoef(f, 0.005), 1.0, 200).low);
        EXPECT_NEAR(std::sqrt(out / in), 0.5 * c.quietGain * lowpass, 0.01 * c.quietGain)
            << c.driveMode;

        double bound = 0; // the shaper's largest output over its clip range
        for (double x = 0; x <= c.limit; x += c.limit / 10000)
            bound = std::max(bound, std::fabs(c.a1 * x + c.a3 * x * x * x + c.a5 * std::pow(x, 5)));
        v.resonance = 0.9f;
        const Output loud = renderVoice(bank, sine(8 * 4 * kBlock, 2900, 300.0), v);
        float peak = 0;
        for (float s : loud.first)
        {
            ASSERT_TRUE(std::isfinite(s)) << c.driveMode;
            peak = std::max(peak, std::fabs(s));
        }
        EXPECT_LE(peak, 0.5 * bound * 1.0001) << c.driveMode;
        EXPECT_GT(peak, 0.05) << c.driveMode;
    }
}

TEST_F(FilterBank, DriveAboveHalfChangesNothingWithoutDistortion)
{
    const std::vector<float> x = sine(4 * 4 * kBlock, 440, 1.0);
    Voice v;
    bank.drive = 1.0f;
    const Output full = renderVoice(bank, x, v);
    bank.drive = 0.6f;
    EXPECT_EQ(renderVoice(bank, x, v).first, full.first);
    // Below a half both gains fall: 10^(2.2 (d - 0.5)) 10^(1.5 (d - 0.5)).
    bank.drive = 0.25f;
    const Output low = renderVoice(bank, x, v);
    const size_t at = x.size() - 100;
    double a = 0, b = 0;
    for (size_t i = at - 2000; i < at; ++i)
        a += double(full.first[i]) * full.first[i], b += double(low.first[i]) * low.first[i];
    EXPECT_NEAR(std::sqrt(b / a), std::pow(10.0, 3.7 * -0.25), 1e-3);
}

TEST_F(FilterBank, PanSplitsTheVoiceBetweenTheMixBuffers)
{
    const std::vector<float> x = sine(2 * 4 * kBlock, 300, 1.0);
    struct Case
    {
        float pan;
        double first, second; // gains: 2p and 2 - 2p
    };
    for (const Case& c : {Case{0.5f, 1.0, 1.0}, Case{0.0f, 0.02, 1.98}, Case{1.0f, 1.98, 0.02},
                          Case{0.75f, 1.5, 0.5}})
    {
        Voice v;
        v.pan = c.pan;
        const Output out = renderVoice(bank, x, v);
        Voice centre;
        const Output ref = renderVoice(bank, x, centre);
        for (size_t i = 0; i < x.size(); i += 37)
        {
            ASSERT_NEAR(out.first[i], c.first * ref.first[i], 1e-6) << c.pan;
            ASSERT_NEAR(out.second[i], c.second * ref.first[i], 1e-6) << c.pan;
        }
    }
}

// Modulation buffers are read once per control step of 16 host samples.
TEST_F(FilterBank, ModulationFollowsTheControlSteps)
{
    const std::vector<float> x = sine(4 * kBlock, 300, 1.0);
    std::vector<float> panMod(kBlock, 0.0f);
    std::fill(panMod.begin() + 16, panMod.end(), 0.25f); // from the second step on
    Voice v;
    v.panMod = panMod.data();
    const Output out = renderVoice(bank, x, v);
    for (int t = 0; t < 4 * kBlock; ++t)
    {
        const double sum = double(out.first[t]) + out.second[t]; // 2 x the voice
        const double expected = t < 64 ? 0.5 * sum : 0.75 * sum;
        ASSERT_NEAR(out.first[t], expected, 1e-6) << t;
    }

    // A filter-mix buffer limits the sum to 0..1; the value alone is not limited.
    std::vector<float> zeros(kBlock, 0.0f);
    bank.mode2 = 1;
    Voice over;
    over.mix = 1.3f;
    over.mixMod = zeros.data();
    Voice one;
    one.mix = 1.0f;
    EXPECT_EQ(renderVoice(bank, x, over).first, renderVoice(bank, x, one).first);
    over.mixMod = nullptr;
    EXPECT_NE(renderVoice(bank, x, over).first, renderVoice(bank, x, one).first);

    // The cutoff buffer adds to the value.
    std::vector<float> up(kBlock, 0.2f);
    Voice modulated;
    modulated.cutoff = 0.4f;
    modulated.cutoffMod = up.data();
    Voice plain;
    plain.cutoff = 0.6f;
    const Output a = renderVoice(bank, x, modulated), b = renderVoice(bank, x, plain);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(a.first[i], b.first[i], 1e-6);
}

// A voice carries its memory across sub-blocks: splitting the same sound into
// shorter sub-blocks gives the same output.
TEST_F(FilterBank, MemoryCarriesAcrossSubBlocks)
{
    const std::vector<float> x = sine(8 * 4 * kBlock, 700, 0.7);
    for (int mode : {0, 2, 4})
    {
        bank.mode = mode;
        bank.mode2 = 1;
        Voice v;
        v.mix = 0.4f;
        v.resonance = 0.8f;
        const Output whole = renderVoice(bank, x, v, 256);
        const Output split = renderVoice(bank, x, v, 64);
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(whole.first[i], split.first[i], 1e-6) << mode << " " << i;
    }
}

// A lone voice run by the flush sounds as it does in a full batch (four
// voices on SSE2, eight on AVX2), and the voice after a full batch waits for
// the flush.
TEST_F(FilterBank, FullBatchesAndTheFlush)
{
    const int width = bank.batchLanes;
    const int voices = width + 1;
    std::vector<std::vector<float>> inputs;
    for (int k = 0; k < voices; ++k)
        inputs.push_back(sine(4 * kBlock, 200.0 + 350.0 * k, 0.5));
    const std::vector<float> amp(kBlock, 1.0f);
    std::vector<VoiceFilterState> states(voices);
    auto add = [&](int k, Output& out)
    {
        bank.addVoice(kBlock, inputs[k].data(), &states[k], {nullptr, 0.3f + 0.06f * k},
                      {nullptr, 0.5f}, {nullptr, 0.5f}, {nullptr, 0.5f}, {nullptr, 0.0f},
                      {nullptr, 0.1f * k}, amp.data(), out.first.data(), out.second.data());
    };
    auto fresh = [] {
        return Output{std::vector<float>(4 * kBlock), std::vector<float>(4 * kBlock)};
    };

    std::vector<Output> alone;
    for (int k = 0; k < voices; ++k)
    {
        Output out = fresh();
        states[k] = VoiceFilterState{};
        bank.lanesFilled = 0;
        add(k, out);
        EXPECT_EQ(bank.lanesFilled, 1);
        bank.flush(kBlock, out.first.data(), out.second.data());
        alone.push_back(out);
    }

    Output all = fresh();
    bank.lanesFilled = 0;
    for (int k = 0; k < voices; ++k)
    {
        states[k] = VoiceFilterState{};
        add(k, all);
        if (k == width - 1)
        {
            // The batch ran when its last voice joined.
            EXPECT_EQ(bank.lanesFilled, 0);
            for (int t = 0; t < 4 * kBlock; t += 13)
            {
                double sum = 0;
                for (int v = 0; v < width; ++v)
                    sum += alone[v].first[t];
                ASSERT_NEAR(all.first[t], sum, 1e-5);
            }
        }
    }
    bank.flush(kBlock, all.first.data(), all.second.data());
    EXPECT_EQ(bank.lanesFilled, 0);
    for (int t = 0; t < 4 * kBlock; ++t)
    {
        double first = 0, second = 0;
        for (const Output& o : alone)
            first += o.first[t], second += o.second[t];
        ASSERT_NEAR(all.first[t], first, 1e-5) << t;
        ASSERT_NEAR(all.second[t], second, 1e-5) << t;
    }
    // A flush with no voice waiting adds nothing.
    Output none = fresh();
    bank.flush(kBlock, none.first.data(), none.second.data());
    EXPECT_TRUE(
        std::all_of(none.first.begin(), none.first.end(), [](float s) { return s == 0.0f; }));
}

// The formant family: three weighted band-passes whose peaks stand at the
// vowel's formants, moved by the morph, the scale, the shift and the set.
TEST_F(FilterBank, FormantPeaksStandAtTheVowelsFormants)
{
    struct Case
    {
        const char* name;
        int mode;
        float x, y, r2;
        bool linked;
        double formants[3]; // Hz; 0 for one whose peak is not checked
        int blocks = 16;    // impulse response length in sub-blocks
    };
    const Case cases[] = {
        {"Formant 1, first vowel", 4, 0.0f, 0.5f, 0.5f, false, {300, 1950, 2750}},
        {"Formant 1, second vowel", 4, 1.0f, 0.5f, 0.5f, false, {620, 1490, 2250}},
        {"Formant 1, halfway", 4, 0.5f, 0.5f, 0.5f, false, {460, 1720, 2500}},
        {"Formant 2", 5, 0.0f, 0.5f, 0.5f, false, {350, 640, 2550}},
        {"Formant 3, second vowel", 6, 1.0f, 0.5f, 0.5f, false, {700, 1200, 2600}},
        {"set B", 4, 0.0f, 0.5f, 0.5f, true, {400, 2250, 3300}},
        {"scaled up two octaves", 4, 0.0f, 1.0f, 0.5f, false, {1200, 7800, 11000}},
        {"scaled down an octave", 4, 0.0f, 0.25f, 0.5f, false, {150, 975, 1375}},
        // F1 at -100 Hz stays at the bottom of the range and rings long.
        {"shifted down 400 Hz", 4, 0.0f, 0.5f, 0.0f, false, {0, 1550, 2350}, 64},
        {"shifted up 300 Hz", 5, 1.0f, 0.5f, 0.875f, false, {700, 1450, 2800}},
    };
    const double weight[3] = {0.9, 0.6, 0.2}, factor[3] = {0.5, 0.72, 0.8};
    for (const Case& c : cases)
    {
        bank.mode = c.mode;
        bank.linked = c.linked;
        bank.drive = 0.5f;
        Voice v;
        v.cutoff = c.x;
        v.cutoff2 = c.y;
        v.resonance = 1.0f;
        v.resonance2 = c.r2;
        // A small impulse keeps the soft clip in its linear range.
        const std::vector<float> h =
            renderVoice(bank, impulse(c.blocks * 4 * kBlock, 0.01f), v).first;

        auto designAt = [&](double hz)
        {
            cd sum = 0.0;
            for (int i = 0; i < 3; ++i)
            {
                const double fi = std::max(c.formants[i], 24.0);
                const double f = freqCoef(fi);
                sum += weight[i] * design(f, dampCoef(f, factor[i]), 0.5 * 0.01, hz).band;
            }
            return std::abs(sum);
        };
        for (double hz : {100.0, 300.0, 700.0, 1200.0, 2000.0, 3000.0, 5000.0, 9000.0})
            EXPECT_NEAR(std::abs(responseAt(h, hz)), designAt(hz), 0.01 * designAt(hz) + 1e-7)
                << c.name << " at " << hz;

        for (double formant : c.formants)
        {
            if (formant == 0) continue;
            EXPECT_NEAR(peakNear(h, formant, 0.15), formant, 0.03 * formant)
                << c.name << " formant " << formant;
        }
    }
}

TEST_F(FilterBank, FormantSoftClipAndSilence)
{
    bank.mode = 4;
    Voice v;
    v.cutoff = 0.0f;
    v.resonance = 1.0f;
    v.amp = 0.8f;
    // Loud at the first formant: the clip holds the voice at 2.7216 x amp.
    const Output loud = renderVoice(bank, sine(8 * 4 * kBlock, 300, 50.0), v);
    float peak = 0;
    for (float s : loud.first)
        peak = std::max(peak, std::fabs(s));
    const double ceiling = (4.07 - 0.02 * 4.07 * 4.07 * 4.07) * (0.8 + 0.00001);
    EXPECT_LE(peak, ceiling * 1.00001);
    EXPECT_GT(peak, ceiling * 0.999);

    bank.drive = 0.0f;
    const Output silent = renderVoice(bank, sine(2 * 4 * kBlock, 300, 50.0), v);
    EXPECT_TRUE(
        std::all_of(silent.first.begin(), silent.first.end(), [](float s) { return s == 0.0f; }));
}

// Voices left waiting in a batch that is given up from outside (its count
// set back to 0 before it ran) are not heard in the next, shorter batch,
// although their buffers are still there.
TEST_F(FilterBank, VoicesOfABatchGivenUpAreNotHeardInTheNext)
{
    Output out{std::vector<float>(4 * kBlock), std::vector<float>(4 * kBlock)};
    std::vector<VoiceFilterState> states(3);
    const auto add =
        [&](const std::vector<float>& x, const std::vector<float>& amp, VoiceFilterState& s)
    {
        bank.addVoice(kBlock, x.data(), &s, {nullptr, 0.5f}, {nullptr, 0.5f}, {nullptr, 0.5f},
                      {nullptr, 0.5f}, {nullptr, 0.0f}, {nullptr, 0.5f}, amp.data(),
                      out.first.data(), out.second.data());
    };
    const std::vector<float> loud = sine(4 * kBlock, 300, 1.0);
    const std::vector<float> quiet(4 * kBlock, 0.0f);
    const std::vector<float> amp(kBlock, 1.0f);
    bank.lanesFilled = 0;
    for (VoiceFilterState& s : states)
        add(loud, amp, s);
    ASSERT_EQ(bank.lanesFilled, 3);
    bank.lanesFilled = 0;
    add(quiet, amp, states[0]);
    add(quiet, amp, states[1]);
    bank.flush(kBlock, out.first.data(), out.second.data());
    for (size_t i = 0; i < out.first.size(); ++i)
    {
        ASSERT_EQ(out.first[i], 0.0f) << i;
        ASSERT_EQ(out.second[i], 0.0f) << i;
    }
}

// A batch count written from outside the lanes' range holds no waiting
// voices: the flush runs nothing again and starts the next batch afresh.
TEST_F(FilterBank, FlushWithAnOutOfRangeBatchCountRunsNothing)
{
    const std::vector<float> x = sine(4 * kBlock, 300, 1.0);
    const std::vector<float> amp(kBlock, 1.0f);
    std::vector<VoiceFilterState> states(bank.batchLanes);
    Output out{std::vector<float>(4 * kBlock), std::vector<float>(4 * kBlock)};
    bank.lanesFilled = 0;
    for (VoiceFilterState& s : states)
        bank.addVoice(kBlock, x.data(), &s, {nullptr, 0.5f}, {nullptr, 0.5f}, {nullptr, 0.5f},
                      {nullptr, 0.5f}, {nullptr, 0.0f}, {nullptr, 0.5f}, amp.data(),
                      out.first.data(), out.second.data());
    const Output ran = out;
    const std::vector<VoiceFilterState> after = states;
    for (int filled : {bank.batchLanes + 1, 1000})
    {
        bank.lanesFilled = filled;
        bank.flush(kBlock, out.first.data(), out.second.data());
        EXPECT_EQ(bank.lanesFilled, 0) << filled;
        EXPECT_EQ(out.first, ran.first) << filled;
        EXPECT_EQ(out.second, ran.second) << filled;
        for (size_t i = 0; i < states.size(); ++i)
            EXPECT_EQ(states[i].section[0].band, after[i].section[0].band) << filled;
    }
}

// The bank reads a voice's input and amplitude where addVoice was given
// them, until its batch has run. A batch count written from outside
// afterwards reads silence, not buffers that are gone (the sanitizer build
// would report the read).
TEST_F(FilterBank, ABatchCountWrittenAfterTheRunReadsNoVoiceBuffer)
{
    std::vector<VoiceFilterState> states(2);
    Output out{std::vector<float>(4 * kBlock), std::vector<float>(4 * kBlock)};
    {
        const std::vector<float> x = sine(4 * kBlock, 300, 1.0);
        const std::vector<float> amp(kBlock, 1.0f);
        bank.lanesFilled = 0;
        for (VoiceFilterState& s : states)
            bank.addVoice(kBlock, x.data(), &s, {nullptr, 0.5f}, {nullptr, 0.5f}, {nullptr, 0.5f},
                          {nullptr, 0.5f}, {nullptr, 0.0f}, {nullptr, 0.5f}, amp.data(),
                          out.first.data(), out.second.data());
        bank.flush(kBlock, out.first.data(), out.second.data());
    }
    Output again{std::vector<float>(4 * kBlock), std::vector<float>(4 * kBlock)};
    bank.lanesFilled = 2;
    bank.flush(kBlock, again.first.data(), again.second.data());
    EXPECT_EQ(bank.lanesFilled, 0);
    for (size_t i = 0; i < again.first.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(again.first[i])) << i;
        ASSERT_TRUE(std::isfinite(again.second[i])) << i;
    }
}
