#include "fx/FX_Reverb.h"

#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "fx/FX_ReverbMatrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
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
constexpr int kRows = 12;               // the eleven lines and the zero padding row
constexpr int kRingSize = kReverbRingMask + 1;

// The four lanes of a as integers and back.
inline __m128i bitsOf(Float4 a)
{
    return _mm_castps_si128(a.v);
}
inline Float4 floatsOf(__m128i a)
{
    return {_mm_castsi128_ps(a)};
}

// mask ? a : b for integer lanes.
inline __m128i selectInt(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// One modulated line's read at ring position base + (offset >> 16), a 16.16
// offset: linear interpolation towards the next cell.
inline float modulatedRead(const float* ring, int base, int32_t offset)
{
    const int p = (base + (offset >> 16)) & kReverbRingMask;
    const float frac = (offset & 65535) / 65536.0f;
    return ring[p] + frac * (ring[(p + 1) & kReverbRingMask] - ring[p]);
}

// The read offsets of up to four modulated lines, side by side: each lane
// steps its line's LFO and offset exactly as the sample-by-sample path does.
struct OffsetLanes
{
    Float4 phase, rate;
    __m128i offset, up, down, limit, limitTo;

    void load(const FX_ReverbLine* const* lines, int count)
    {
        alignas(16) float ph[4] = {}, r[4] = {};
        alignas(16) int32_t o[4] = {}, d[4] = {}, nd[4] = {}, lim[4] = {}, to[4] = {};
        for (int j = 0; j < count; ++j)
        {
            const FX_ReverbLine& line = *lines[j];
            ph[j] = line.lfoPhase;
            r[j] = line.lfoRate;
            o[j] = line.modOffset;
            d[j] = line.modDepth;
            nd[j] = -line.modDepth;
            lim[j] = line.length * 65536 - 1; // o > lim: o >= length * 65536
            to[j] = (line.length - 1) * 65536;
        }
        phase = ::load(ph);
        rate = ::load(r);
        offset = _mm_load_si128(reinterpret_cast<const __m128i*>(o));
        up = _mm_load_si128(reinterpret_cast<const __m128i*>(d));
        down = _mm_load_si128(reinterpret_cast<const __m128i*>(nd));
        limit = _mm_load_si128(reinterpret_cast<const __m128i*>(lim));
        limitTo = _mm_load_si128(reinterpret_cast<const __m128i*>(to));
    }

    void keep(FX_ReverbLine* const* lines, int count) const
    {
        alignas(16) float ph[4];
        alignas(16) int32_t o[4];
        ::store(ph, phase);
        _mm_store_si128(reinterpret_cast<__m128i*>(o), offset);
        for (int j = 0; j < count; ++j)
        {
            lines[j]->lfoPhase = ph[j];
            lines[j]->modOffset = o[j];
        }
    }

    // One sample: the new offsets.
    __m128i step()
    {
        phase += rate;
        // Subtracting +0 where the phase stays leaves it exactly as it is.
        phase -=
            floatsOf(_mm_and_si128(bitsOf(greaterThan(phase, splat(1.0f))), bitsOf(splat(1.0f))));
        const __m128i rising = bitsOf(lessThan(phase, splat(0.5f)));
        __m128i o = _mm_add_epi32(offset, selectInt(rising, up, down));
        o = _mm_and_si128(o, _mm_cmpgt_epi32(o, _mm_setzero_si128()));
        o = selectInt(_mm_cmpgt_epi32(o, limit), limitTo, o);
        offset = o;
        return o;
    }
};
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
    lineRows.allocate(kRows * kReverbRowStride);
    feedbackRows.allocate(kRows * (kReverbPiece + 8)); // the eight-lane pass may run 4 past a piece
    matrixSplats.allocate(4 * kReverbLines * kRows);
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
    for (int r = 0; r < kReverbLines; ++r)
        for (int col = 0; col < kRows; ++col)
            std::fill_n(matrixSplats.data + 4 * (kRows * r + col), 4,
                        matrix.data[r * kReverbMatrixStride + col]);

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
    for (int at = 0; at < n;)
    {
        const int left = std::min(kReverbPiece, n - at);
        int count = vectorPieceLength(left);
        if (count > 0)
            runPiece(first + at, second + at, count, wet, dry);
        else
        {
            // Sample by sample: the lines first, keeping each sample's line
            // outputs, then the two pan sums of every sample.
            count = left;
            runLines(first + at, second + at, count);
            mixLines(first + at, second + at, count, wet, dry);
        }
        at += count;
    }
}

int FX_Reverb::cacheLinesAhead(int n, const void** out) const
{
    constexpr int kCellsPerCacheLine = 16; // 64-byte lines
    n = std::clamp(n, 0, kReverbPiece);
    int count = 0;
    auto region = [&](const float* ring, int from, int cells)
    {
        const int first = from & kReverbRingMask & ~(kCellsPerCacheLine - 1);
        for (int i = 0; i < cells + (from & (kCellsPerCacheLine - 1)); i += kCellsPerCacheLine)
            out[count++] = ring + ((first + i) & kReverbRingMask);
    };
    for (const FX_ReverbLine& line : lines)
    {
        // Where a modulated read's offset stands; it drifts by less than a
        // cell over a block, and a line missed is only a slower read.
        const int drift = line.modulated ? line.modOffset >> 16 : 0;
        region(line.ring.data, line.write - line.length + drift, n + 1);
        region(line.ring.data, line.write, n);
    }
    return count;
}

int FX_Reverb::vectorPieceLength(int count) const
{
    // Sample i of the piece reads line cells back to length - 1 - (offset >> 16)
    // samples before its own write; the piece writes the i cells before that.
    // An offset moves by at most |modDepth| a sample (the clamps only pull
    // it back), so the largest offset over the piece bounds the nearest read.
    int64_t safe = count & ~3;
    for (const FX_ReverbLine& line : lines)
    {
        int64_t farthest = 0;
        if (line.modulated)
            farthest = (std::max<int64_t>(line.modOffset, 0) +
                        safe * std::abs(static_cast<int64_t>(line.modDepth))) >>
                       16;
        safe = std::min(safe, line.length - 1 - farthest);
    }
    return safe < 4 ? 0 : static_cast<int>(safe & ~3);
}

void FX_Reverb::readLines(int count)
{
    FX_ReverbLine* modulated[kReverbLines];
    int slots = 0;
    for (int k = 0; k < kReverbLines; ++k)
    {
        FX_ReverbLine& line = lines[k];
        float* row = lineRows.data + kReverbRowStride * k + 1;
        if (line.modulated)
        {
            modulated[slots++] = &line;
            continue;
        }
        // A fixed delay: the cells in order, in two runs where the ring wraps.
        const int start = (line.write - line.length) & kReverbRingMask;
        const int run = std::min(count, kRingSize - start);
        std::copy(line.ring.data + start, line.ring.data + start + run, row);
        std::copy(line.ring.data, line.ring.data + (count - run), row + run);
    }

    // The modulated lines' offsets, four lines side by side and four samples
    // at a time, transposed into one row of offsets per line.
    for (int group = 0; group < slots; group += 4)
    {
        const int width = std::min(4, slots - group);
        OffsetLanes lanes;
        lanes.load(modulated + group, width);
        for (int i = 0; i < count; i += 4)
        {
            Float4 o[4];
            for (Float4& sample : o)
                sample = floatsOf(lanes.step());
            transpose4(o);
            for (int j = 0; j < width; ++j)
                _mm_store_si128(
                    reinterpret_cast<__m128i*>(readOffsets + kReverbPiece * (group + j) + i),
                    bitsOf(o[j]));
        }
        lanes.keep(modulated + group, width);
    }

    // The interpolated reads four samples at a time: where the four share
    // their whole-sample offset and the ring does not wrap under them, they
    // read neighbouring cells, so they come in vector loads.
    const Float4 fracScale = splat(1.0f / 65536.0f);
    for (int slot = 0; slot < slots; ++slot)
    {
        const FX_ReverbLine& line = *modulated[slot];
        const int k = static_cast<int>(&line - lines);
        const float* ring = line.ring.data;
        const int32_t* offsets = readOffsets + kReverbPiece * slot;
        float* row = lineRows.data + kReverbRowStride * k + 1;
        const int base = line.write - line.length;
        for (int i = 0; i < count; i += 4)
        {
            const __m128i o = _mm_load_si128(reinterpret_cast<const __m128i*>(offsets + i));
            const __m128i whole = _mm_srai_epi32(o, 16);
            const bool shared =
                _mm_movemask_epi8(_mm_cmpeq_epi32(whole, _mm_shuffle_epi32(whole, 0))) == 0xFFFF;
            const int p = (base + i + _mm_cvtsi128_si32(whole)) & kReverbRingMask;
            if (shared && p + 4 <= kReverbRingMask)
            {
                // (o & 65535) / 65536 exactly: the scale is a power of two.
                const Float4 frac =
                    Float4{_mm_cvtepi32_ps(_mm_and_si128(o, _mm_set1_epi32(65535)))} * fracScale;
                const Float4 here = loadUnaligned(ring + p), next = loadUnaligned(ring + p + 1);
                storeUnaligned(row + i, here + frac * (next - here));
            }
            else
                for (int j = 0; j < 4; ++j)
                    row[i + j] = modulatedRead(ring, base + i + j, offsets[i + j]);
        }
    }
}

void FX_Reverb::feedbackFourWide(int count)
{
    // Samples i .. i + 3 feed back the line outputs of samples i - 1 ..
    // i + 2: row r, lane k sums columns k, k + 4 and k + 8, and the four lane
    // sums add up as in sum4. Four rows at a time, transposed, give each
    // sample's feedback of four lines in one vector.
    const Float4 gain = splat(decayGain);
    const float* rows = lineRows.data;
    const float* splats = matrixSplats.data;
    float* feedback = feedbackRows.data;
    for (int i = 0; i < count; i += 4)
    {
        Float4 outs[kRows];
        for (int c = 0; c < kRows; ++c)
            outs[c] = load(rows + kReverbRowStride * c + i);
        for (int g = 0; g < 3; ++g)
        {
            Float4 sums[4];
            for (int j = 0; j < 4; ++j)
            {
                const int r = 4 * g + j;
                if (r == kReverbLines)
                {
                    sums[j] = zero4();
                    continue;
                }
                const float* m = splats + 4 * kRows * r;
                Float4 lanes[4];
                for (int k = 0; k < 4; ++k)
                    lanes[k] = (load(m + 4 * k) * outs[k] + load(m + 4 * (k + 4)) * outs[k + 4] +
                                load(m + 4 * (k + 8)) * outs[k + 8]) *
                               gain;
                sums[j] = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
            }
            transpose4(sums);
            for (int s = 0; s < 4; ++s)
                store(feedback + kRows * (i + s) + 4 * g, sums[s]);
        }
    }
}

void FX_Reverb::runPiece(float* first, float* second, int count, float wet, float dry)
{
    float* rows = lineRows.data;
    for (int c = 0; c < kReverbLines; ++c)
        rows[kReverbRowStride * c] = lineOut.data[c];
    readLines(count);

    // The lines' damping recursions, four lines to a vector (the twelfth
    // lane is padding and never stored).
    Float4 low1[3], low2[3], damping[3];
    {
        alignas(16) float l1[kRows] = {}, l2[kRows] = {}, d[kRows] = {};
        for (int k = 0; k < kReverbLines; ++k)
        {
            l1[k] = lines[k].low1;
            l2[k] = lines[k].low2;
            d[k] = lines[k].damping;
        }
        for (int g = 0; g < 3; ++g)
        {
            low1[g] = load(l1 + 4 * g);
            low2[g] = load(l2 + 4 * g);
            damping[g] = load(d + 4 * g);
        }
    }
    float* rings[kRows];
    int writes[kRows];
    for (int k = 0; k < kReverbLines; ++k)
    {
        rings[k] = lines[k].ring.data;
        writes[k] = lines[k].write;
    }

    // Each sample's feedback, in a pass of its own: its samples do not
    // depend on each other, so they overlap freely. Eight samples at a time
    // where the CPU has AVX2.
    const Float4 offset = splat(kOffset);
    float* feedback = feedbackRows.data;
    if (activeSimdPath() == SimdPath::Avx2)
        reverbFeedbackAvx2(rows, kReverbRowStride, matrix.data, kReverbMatrixStride, decayGain,
                           feedback, count);
    else
        feedbackFourWide(count);

    // The recursions, sample by sample with all lines side by side, and the
    // pan sums, which do not wait on them, in the same loop.
    Float4 share0[kReverbLines], share1[kReverbLines];
    for (int k = 0; k < kReverbLines; ++k)
    {
        share0[k] = splat(panWeight.data[k]);
        share1[k] = splat(1.0f - panWeight.data[k]);
    }
    const Float4 dry4 = splat(dry), wet4 = splat(wet);
    // In locals, which the buffers' stores cannot touch, so that the input
    // filter's recursion stays in registers.
    float low1In = inputLow1, low2In = inputLow2;
    for (int i = 0; i < count; i += 4)
    {
        Float4 written[3][4];
        for (int s = 0; s < 4; ++s)
        {
            const float x = first[i + s] + second[i + s] - kOffset;
            low1In += (x - low1In) * kInputLowPass;
            low2In += (low1In - low2In) * kInputLowPass;
            const Float4 h = splat(x - low2In);
            for (int g = 0; g < 3; ++g)
            {
                const Float4 in = load(feedback + kRows * (i + s) + 4 * g) + h + offset;
                low1[g] = (in - low1[g]) * damping[g] + low1[g];
                low2[g] = (low1[g] - low2[g]) * damping[g] + low2[g];
                written[g][s] = low2[g];
            }
        }
        for (int g = 0; g < 3; ++g)
        {
            transpose4(written[g]);
            for (int j = 0; j < 4 && 4 * g + j < kReverbLines; ++j)
            {
                const int k = 4 * g + j;
                const int at = (writes[k] + i) & kReverbRingMask;
                if (at + 3 <= kReverbRingMask)
                    storeUnaligned(rings[k] + at, written[g][j]);
                else
                    for (int s = 0; s < 4; ++s)
                        rings[k][(at + s) & kReverbRingMask] = lane(written[g][j], s);
            }
        }

        // The pan sums of samples i .. i + 3, line by line as mixLines adds them.
        Float4 sum0 = zero4(), sum1 = zero4();
        for (int k = 0; k < kReverbLines; ++k)
        {
            const Float4 out = loadUnaligned(rows + kReverbRowStride * k + i + 1);
            sum0 += out * share0[k];
            sum1 += share1[k] * out;
        }
        storeUnaligned(first + i, loadUnaligned(first + i) * dry4 + sum0 * wet4);
        storeUnaligned(second + i, loadUnaligned(second + i) * dry4 + sum1 * wet4);
    }

    inputLow1 = low1In;
    inputLow2 = low2In;
    alignas(16) float l1[kRows], l2[kRows];
    for (int g = 0; g < 3; ++g)
    {
        store(l1 + 4 * g, low1[g]);
        store(l2 + 4 * g, low2[g]);
    }
    for (int k = 0; k < kReverbLines; ++k)
    {
        FX_ReverbLine& line = lines[k];
        line.low1 = l1[k];
        line.low2 = l2[k];
        line.write = (line.write + count) & kReverbRingMask;
        lineOut.data[k] = rows[kReverbRowStride * k + count];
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
