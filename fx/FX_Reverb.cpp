#include "fx/FX_Reverb.h"

#include "dsp/Globals.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace
{
// The phase of each matrix diagonal, kept as exact float bit patterns.
constexpr uint32_t kPhaseBits[kReverbLines] = {0x4049203A, 0xBFDE5604, 0xC009FA44, 0xBFA0D845,
                                               0x3F860AA6, 0xBFCE978D, 0x3FCE978D, 0xBF860AA6,
                                               0x3FA0D845, 0x4009FA44, 0x3FDE5604};

constexpr float kPanWeights[kReverbLines] = {0.2f, 0.8f, 0.3f, 0.7f, 0.4f, 0.6f,
                                             0.5f, 0.5f, 0.5f, 0.4f, 0.5f};

struct LineSetup
{
    int prime;
    bool modulated;
    float lfoRate;
    int modDepth;
};

constexpr LineSetup kLineSetup[kReverbLines] = {
    {839, true, 0.00001f, 34},   {919, false, 0.0f, 0},      {997, true, 0.0000103f, 27},
    {1061, true, 0.000012f, 26}, {1129, false, 0.0f, 0},     {1151, true, 0.000011f, 21},
    {1171, true, 0.000009f, 23}, {1187, true, 0.00001f, 45}, {691, false, 0.0f, 0},
    {773, true, 0.00002f, 39},   {601, true, 0.00001f, 6},
};

constexpr int kMatrixFloats = 1024;
static_assert(kMatrixFloats >= 12 * kReverbMatrixStride, "the row sums read a twelfth, zero row");
constexpr int kLineVectorFloats = 64;
constexpr float kTwoPiOver11 = 0.57119864f;
constexpr float kInputLowPass = 0.004f; // the input loses what lies below about 28 Hz at 44.1 kHz
constexpr float kOffset = 0.000001f;    // keeps the recursions away from denormal values
} // namespace

FX_ReverbLine::FX_ReverbLine()
{
    ring.allocate(kReverbRingStorage);
}

FX_Reverb::FX_Reverb()
{
    matrixOut.allocate(kLineVectorFloats);
    pieceOut.allocate(kReverbMatrixStride * kReverbPiece);
    matrix.allocate(kMatrixFloats);
    lineOut.allocate(kLineVectorFloats);
    panWeight.allocate(kLineVectorFloats);
    decayGains.allocate(16);
    std::copy(kPanWeights, kPanWeights + kReverbLines, panWeight.data);

    // Circulant matrix: acc[j] = (1/11) sum_i cos(2 pi i j / 11 + theta_j),
    // about -1 on the diagonal and practically 0 elsewhere.
    float acc[kReverbLines] = {};
    float c[kReverbLines], s[kReverbLines];
    for (int j = 0; j < kReverbLines; ++j)
    {
        const float theta = std::bit_cast<float>(kPhaseBits[j]) * 0.999f;
        c[j] = static_cast<float>(std::cos(theta));
        s[j] = static_cast<float>(std::sin(theta));
    }
    for (int i = 0; i < kReverbLines; ++i)
        for (int j = 0; j < kReverbLines; ++j)
        {
            const double a = j * (i * static_cast<double>(kTwoPiOver11));
            acc[j] = static_cast<float>(acc[j] + (std::cos(a) * c[j] - std::sin(a) * s[j]) / 11.0);
        }
    for (int r = 0; r < kReverbLines; ++r)
        for (int col = 0; col < kReverbLines; ++col)
            matrix.data[r * kReverbMatrixStride + col] =
                acc[(col - r + kReverbLines) % kReverbLines];

    setLength(0.5f);
    for (FX_ReverbLine& line : lines)
        line.damping = 0.788f;
}

void FX_Reverb::setLength(float v)
{
    if (!(v >= 0.0f)) v = 0.0f;
    v = std::min(v, 1.0f);
    lengthSetting = v;
    const double g = std::pow(10.0, -3.0 / ((v + 0.001) * 300.0));
    decayGain = static_cast<float>(g);
    for (int lane = 0; lane < 4; ++lane)
        decayGains.data[lane] = decayGain;

    const double samplesPerPrime = gSampleRate * 0.000046 * 0.45;
    for (int k = 0; k < kReverbLines; ++k)
    {
        FX_ReverbLine& line = lines[k];
        const LineSetup& setup = kLineSetup[k];
        line.length =
            std::clamp(static_cast<int>(samplesPerPrime * setup.prime), 1, kReverbRingMask);
        line.modulated = setup.modulated ? 1 : 0;
        line.lfoRate = setup.lfoRate;
        line.modDepth = setup.modDepth;
        line.lfoPhase = 0.0f;
        line.modOffset = 0;
        line.write = 0;
        line.low1 = 0.0f;
        line.low2 = 0.0f;
        std::memset(line.ring.data, 0, sizeof(float) * kReverbRingStorage);
    }
}

void FX_Reverb::setColor(float v)
{
    const float damping = static_cast<float>(0.86 * v + 0.1);
    for (FX_ReverbLine& line : lines)
        line.damping = damping;
}

void FX_Reverb::retune()
{
    setLength(lengthSetting);
}

void FX_Reverb::process(float* first, float* second, int n, float wet, float dry)
{
    // In pieces: the lines first, keeping each sample's line outputs, then the
    // two pan sums of every sample. Each sum is a chain of eleven dependent
    // additions; apart from the lines' work, the sums of neighbouring samples
    // overlap.
    for (int at = 0; at < n; at += kReverbPiece)
    {
        const int count = std::min(kReverbPiece, n - at);
        runLines(first + at, second + at, count);
        mixLines(first + at, second + at, count, wet, dry);
    }
}

void FX_Reverb::runLines(const float* first, const float* second, int count)
{
    float* feedback = matrixOut.data;
    const Float4 gains = load(decayGains.data);
    // Sample i's line outputs go to row i of pieceOut, where the mix finds
    // them; the matrix reads the row before (lineOut for the first sample),
    // and lineOut keeps the last row for the next piece. The rows' padding
    // lanes stay zero.
    const float* previous = lineOut.data;

    for (int i = 0; i < count; ++i)
    {
        const float x = first[i] + second[i] - kOffset;
        inputLow1 += (x - inputLow1) * kInputLowPass;
        inputLow2 += (inputLow1 - inputLow2) * kInputLowPass;
        const float h = x - inputLow2;

        // Lane k of a row sums columns k, k + 4 and k + 8; the padding is
        // zero. Four rows at a time, transposed, so that their lane sums
        // become one vector sum, added in the same order as sum4; the
        // twelfth row is the zero padding of the matrix.
        float* outs = pieceOut.data + kReverbMatrixStride * i;
        const Float4 out0 = load(previous), out1 = load(previous + 4), out2 = load(previous + 8);
        for (int r = 0; r < kReverbLines; r += 4)
        {
            Float4 rows[4];
            for (int j = 0; j < 4; ++j)
            {
                const float* row = matrix.data + (r + j) * kReverbMatrixStride;
                rows[j] = (load(row) * out0 + load(row + 4) * out1 + load(row + 8) * out2) * gains;
            }
            transpose4(rows);
            store(feedback + r, (rows[0] + rows[1]) + (rows[2] + rows[3]));
        }

        for (int k = 0; k < kReverbLines; ++k)
        {
            FX_ReverbLine& line = lines[k];
            float* ring = line.ring.data;
            const float in = feedback[k] + h + kOffset;
            line.low1 = (in - line.low1) * line.damping + line.low1;
            line.low2 = (line.low1 - line.low2) * line.damping + line.low2;

            if (!line.modulated)
                outs[k] = ring[(line.write - line.length) & kReverbRingMask];
            else
            {
                line.lfoPhase += line.lfoRate;
                if (line.lfoPhase > 1.0f) line.lfoPhase -= 1.0f;
                int o = line.lfoPhase < 0.5f ? line.modOffset + line.modDepth
                                             : line.modOffset - line.modDepth;
                if (o <= 0) o = 0;
                if (o >= line.length * 65536) o = (line.length - 1) * 65536;
                line.modOffset = o;
                const int p = (line.write - line.length + (o >> 16)) & kReverbRingMask;
                const float frac = (o & 65535) / 65536.0f;
                outs[k] = ring[p] + frac * (ring[(p + 1) & kReverbRingMask] - ring[p]);
            }
            ring[line.write] = line.low2;
            line.write = (line.write + 1) & kReverbRingMask;
        }
        previous = outs;
    }
    if (count > 0) std::copy(previous, previous + kReverbLines, lineOut.data);
}

void FX_Reverb::mixLines(float* first, float* second, int count, float wet, float dry) const
{
    const float* pan = panWeight.data;
    for (int i = 0; i < count; ++i)
    {
        const float* outs = pieceOut.data + kReverbMatrixStride * i;
        float sum0 = 0.0f, sum1 = 0.0f;
        for (int k = 0; k < kReverbLines; ++k)
        {
            sum0 += outs[k] * pan[k];
            sum1 += (1.0f - pan[k]) * outs[k];
        }
        first[i] = first[i] * dry + sum0 * wet;
        second[i] = second[i] * dry + sum1 * wet;
    }
}
