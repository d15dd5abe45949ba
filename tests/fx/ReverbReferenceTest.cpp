// The reverb runs a piece of samples in vector passes (all reads first, then
// the matrix, then the recursions) wherever no line can read what the piece
// writes, and sample by sample elsewhere. Both must give exactly what the
// plain algorithm gives one sample at a time: this test holds a plain,
// sample-by-sample copy of the reverb and compares the two bit for bit, at
// sample rates that shorten the lines below a piece, with LFOs fast and deep
// enough to hit both ends of the read offset, and with block lengths that
// leave pieces of any length; on the four-lane path and, where the CPU has
// it, the eight-lane one.
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "fx/FX_Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The reverb's algorithm, one sample at a time, from the reverb's own state.
class PlainReverb
{
public:
    explicit PlainReverb(const FX_Reverb& r)
        : gain(r.decayGain), inputLow1(r.inputLow1), inputLow2(r.inputLow2)
    {
        for (int k = 0; k < kReverbLines; ++k)
        {
            const FX_ReverbLine& from = r.lines[k];
            Line& line = lines[k];
            line.ring.assign(from.ring.data, from.ring.data + kReverbRingMask + 1);
            line.length = from.length;
            line.write = from.write;
            line.low1 = from.low1;
            line.low2 = from.low2;
            line.damping = from.damping;
            line.phase = from.lfoPhase;
            line.rate = from.lfoRate;
            line.depth = from.modDepth;
            line.offset = from.modOffset;
            line.modulated = from.modulated != 0;
            pan[k] = r.panWeight.data[k];
            previous[k] = r.lineOut.data[k];
            for (int c = 0; c < kReverbMatrixStride; ++c)
                matrix[k][c] = r.matrix.data[k * kReverbMatrixStride + c];
        }
    }

    void process(float* first, float* second, int n, float wet, float dry)
    {
        for (int i = 0; i < n; ++i)
        {
            const float x = first[i] + second[i] - 0.000001f;
            inputLow1 += (x - inputLow1) * 0.004f;
            inputLow2 += (inputLow1 - inputLow2) * 0.004f;
            const float h = x - inputLow2;
            float out[kReverbLines];
            for (int k = 0; k < kReverbLines; ++k)
            {
                // Lane j of the row sums columns j, j + 4 and j + 8 (column 11
                // is zero padding); the four lane sums add pairwise.
                float lane[4];
                for (int j = 0; j < 4; ++j)
                {
                    const float last = j + 8 < kReverbLines ? previous[j + 8] : 0.0f;
                    lane[j] = (matrix[k][j] * previous[j] + matrix[k][j + 4] * previous[j + 4] +
                               matrix[k][j + 8] * last) *
                              gain;
                }
                const float feedback = (lane[0] + lane[1]) + (lane[2] + lane[3]);
                Line& line = lines[k];
                const float in = feedback + h + 0.000001f;
                line.low1 = (in - line.low1) * line.damping + line.low1;
                line.low2 = (line.low1 - line.low2) * line.damping + line.low2;
                out[k] = line.read();
                line.ring[line.write] = line.low2;
                line.write = (line.write + 1) & kReverbRingMask;
            }
            float sum0 = 0.0f, sum1 = 0.0f;
            for (int k = 0; k < kReverbLines; ++k)
            {
                sum0 += out[k] * pan[k];
                sum1 += (1.0f - pan[k]) * out[k];
                previous[k] = out[k];
            }
            first[i] = first[i] * dry + sum0 * wet;
            second[i] = second[i] * dry + sum1 * wet;
        }
    }

private:
    struct Line
    {
        std::vector<float> ring;
        int length, write, depth, offset;
        float low1, low2, damping, phase, rate;
        bool modulated;

        float cell(int p) const { return ring[p & kReverbRingMask]; }

        float read()
        {
            if (!modulated) return cell(write - length);
            phase += rate;
            if (phase > 1.0f) phase -= 1.0f;
            int o = phase < 0.5f ? offset + depth : offset - depth;
            o = std::max(o, 0);
            if (o >= length * 65536) o = (length - 1) * 65536;
            offset = o;
            const int p = write - length + (o >> 16);
            const float frac = float(o & 65535) / 65536.0f;
            return cell(p) + frac * (cell(p + 1) - cell(p));
        }
    };

    Line lines[kReverbLines];
    float matrix[kReverbLines][kReverbMatrixStride];
    float pan[kReverbLines];
    float previous[kReverbLines];
    float gain, inputLow1, inputLow2;
};

struct ReverbCase
{
    std::string name;
    int rate;
    float length, color;
    int block;
    // Modulation per line in whole samples per sample (0: as constructed),
    // with an LFO that turns every 500 samples.
    float fastModulation;
};

void PrintTo(const ReverbCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReverbReference : public ::testing::TestWithParam<ReverbCase>
{
protected:
    void TearDown() override
    {
        gSampleRate = savedRate;
        setSimdPath(savedPath);
    }
    int32_t savedRate = gSampleRate;
    SimdPath savedPath = activeSimdPath();
};

// Bursts of a noisy chord with silence between them, so that the tail rings.
std::vector<float> bursts(int n, uint32_t seed)
{
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = float(int(seed >> 8) - (1 << 23)) / float(1 << 23);
        x[i] = (i / 3000) % 2 == 0 ? 0.4f * noise : 0.0f;
    }
    return x;
}
} // namespace

TEST_P(ReverbReference, MatchesThePlainAlgorithmBitForBit)
{
    const ReverbCase& c = GetParam();
    for (SimdPath path : {SimdPath::Sse2, SimdPath::Avx2})
    {
        if (!setSimdPath(path)) continue; // this CPU has no AVX2
        SCOPED_TRACE(path == SimdPath::Sse2 ? "four lanes" : "eight lanes");
        gSampleRate = c.rate;
        auto reverb = std::make_unique<FX_Reverb>();
        reverb->setLength(c.length);
        reverb->setColor(c.color);
        if (c.fastModulation > 0.0f)
            for (int k = 0; k < kReverbLines; ++k)
            {
                FX_ReverbLine& line = reverb->lines[k];
                line.lfoRate = 0.001f * (1.0f + 0.1f * k);
                line.lfoPhase = 0.05f * k;
                line.modDepth = static_cast<int>(c.fastModulation * 65536.0f * (1.0f + 0.3f * k));
            }
        PlainReverb plain(*reverb);

        constexpr int kTotal = 24000;
        std::vector<float> a = bursts(kTotal, 7), b = bursts(kTotal, 11);
        std::vector<float> wantA = a, wantB = b;
        plain.process(wantA.data(), wantB.data(), kTotal, 0.6f, 0.8f);
        for (int at = 0; at < kTotal; at += c.block)
        {
            const int n = std::min(c.block, kTotal - at);
            reverb->process(a.data() + at, b.data() + at, n, 0.6f, 0.8f);
        }
        for (int i = 0; i < kTotal; ++i)
        {
            ASSERT_EQ(a[i], wantA[i]) << "sample " << i;
            ASSERT_EQ(b[i], wantB[i]) << "sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ReverbReference,
    ::testing::Values(ReverbCase{"Rate44100Block256", 44100, 0.5f, 0.5f, 256, 0.0f},
                      ReverbCase{"Rate48000Block1000", 48000, 0.9f, 0.2f, 1000, 0.0f},
                      ReverbCase{"Rate192000Block4096", 192000, 0.3f, 0.9f, 4096, 0.0f},
                      ReverbCase{"Rate22050OddBlocks", 22050, 0.7f, 0.6f, 37, 0.0f},
                      ReverbCase{"Rate8000LinesShorterThanAPiece", 8000, 0.8f, 0.4f, 256, 0.0f},
                      ReverbCase{"ZeroLength", 44100, 0.0f, 0.0f, 128, 0.0f},
                      ReverbCase{"SlowSweepsAcrossCells", 44100, 0.6f, 0.5f, 256, 0.3f},
                      ReverbCase{"DeepSweepsHitTheOffsetLimits", 44100, 0.6f, 0.5f, 512, 4.0f},
                      ReverbCase{"DeepSweepsAtALowRate", 11025, 1.0f, 0.7f, 300, 2.0f}),
    [](const ::testing::TestParamInfo<ReverbCase>& info) { return info.param.name; });
