#include "dsp/MultiEnvPlayer.h"

#include "dsp/Globals.h"
#include "dsp/SafeMath.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

const float syncBeats[kSyncBeatsCount] = {0.25f, 0.5f, 1.0f,  1.5f,  2.0f,  3.0f, 4.0f,
                                          6.0f,  8.0f, 12.0f, 16.0f, 24.0f, 32.0f};

namespace
{
constexpr float kTableEnd = 256.0f;
constexpr int kLastPoint = kMultiEnvPoints - 1;
constexpr int kSegmentPoints = 16;
constexpr int kSegments = kMultiEnvPoints / kSegmentPoints;

// Index into syncBeats. The length field is also written directly, so NaN,
// negative and huge lengths are limited before the conversion.
int syncBeatsIndex(float length)
{
    const float i = 12.0f * std::sqrt(length);
    if (!(i >= 0.0f)) return 0;
    return i >= kSyncBeatsCount - 1 ? kSyncBeatsCount - 1 : static_cast<int>(i);
}

// True when distance / step is sure to be at least count without the
// division: distance exceeds count * step by far more than the roundings
// of the product and of the quotient (each within 2^-53 of the value).
// False for NaN, for a negative distance and for an infinite step.
inline bool coversAtLeast(double distance, double step, int count)
{
    constexpr double kMargin = 1.0 + 0x1p-40;
    return distance > count * step * kMargin;
}

// Samples of a run ending at distance/step, limited to lo..remaining in
// floating point before it becomes an integer: a step of 0 (an infinite
// period) or a huge quotient yields the whole rest of the block, NaN yields lo.
int runLength(double distance, double step, int lo, int remaining)
{
    if (coversAtLeast(distance, step, remaining)) return remaining;
    const double n = distance / step;
    if (n >= remaining) return remaining;
    if (!(n >= lo)) return lo;
    return static_cast<int>(n);
}

// The point a fraction (0..1) of the way from a to b. The difference of two
// finite points near the limits of the float type overflows; only then is
// it worked in double, where the result lies between a and b.
inline float between(float a, float b, float fraction)
{
    const float difference = b - a;
    if (std::isfinite(difference)) return a + difference * fraction;
    return static_cast<float>(a + (static_cast<double>(b) - a) * fraction);
}

// Inside the table (0 <= pos < kLastPoint) the player reads at pos +
// j * step, from the sample index rather than a running sum, so that the
// samples do not wait on one another. How many of those positions stay
// inside, at least 1 and at most most, for a step below 1; the count from the
// division is checked with the expression the reads use.
int samplesInside(double pos, double step, int most)
{
    int run = most;
    if (!coversAtLeast(kLastPoint - pos, step, most))
    {
        const double room = (kLastPoint - pos) / step;
        run = room < most ? static_cast<int>(std::ceil(room)) : most;
    }
    if (run < 1) run = 1;
    while (run > 1 && !(pos + (run - 1) * step < kLastPoint))
        --run;
    return run;
}

// The samples from j on, up to run, whose positions pos + i * step lie in
// the point interval that sample j starts in; at least one. The positions
// rise with i, so the count estimated with perStep (1 / step, which spares
// a division per interval) is moved until its last position is the last
// one inside: the estimate's rounding does not reach the result.
int samplesAtIndex(double pos, double step, double perStep, int j, int index, int run)
{
    const double room = (index + 1 - (pos + j * step)) * perStep;
    int end = room < run - j ? j + static_cast<int>(room) : run;
    if (end <= j) end = j + 1;
    while (end > j + 1 && static_cast<int>(pos + (end - 1) * step) != index)
        --end;
    while (end < run && static_cast<int>(pos + end * step) == index)
        ++end;
    return end;
}

// The table interpolated at a position inside it, as readMultiEnvTable
// reads each of its samples.
float readAt(const float* points, double at)
{
    const int index = static_cast<int>(at);
    return between(points[index], points[index + 1], static_cast<float>(at - index));
}

// The table interpolated at start + j stride for the four sample numbers
// j01 and j23, as readAt reads each: the double positions, the float
// interpolation, lane by lane. False (values not set) where a difference
// of two points overflows, which the scalar read works in double.
inline bool readFour(const float* points, Double2 start, Double2 stride, Double2 j01, Double2 j23,
                     Float4& values)
{
    const Double2 at01 = start + j01 * stride;
    const Double2 at23 = start + j23 * stride;
    int32_t k[4];
    truncateToInts(at01, at23, k);
    const Float4 fraction = narrow4(at01 - truncate2(at01), at23 - truncate2(at23));
    Float4 a, b;
    loadPairs(points, k, a, b);
    const Float4 difference = b - a;
    // A difference times zero is NaN only where the difference overflowed.
    if (!allSet4(ordered4(difference * zero4(), zero4()))) return false;
    values = a + difference * fraction;
    return true;
}

// out[j] = the table interpolated at pos + j step for j from begin below
// end, four at a time.
void readEach(const float* points, double pos, double step, int begin, int end, float* out)
{
    const Double2 start = splat2(pos), stride = splat2(step);
    int j = begin;
    Float4 values;
    for (; j + 4 <= end; j += 4)
    {
        if (!readFour(points, start, stride, make2(j, j + 1), make2(j + 2, j + 3), values)) break;
        storeUnaligned(out + j, values);
    }
    for (; j < end; ++j)
        out[j] = readAt(points, pos + j * step);
}

// out[i] = the table interpolated at pos + (i - first) step for the count
// samples i of at, four at a time; Compact: into out[k] for the k-th of
// them instead.
template <bool Compact>
void readListed(const float* points, double pos, double step, int first, const uint16_t* at,
                int count, float* out)
{
    const Double2 start = splat2(pos), stride = splat2(step);
    int k = 0;
    for (; k + 4 <= count; k += 4)
    {
        Float4 four;
        if (!readFour(points, start, stride, make2(at[k] - first, at[k + 1] - first),
                      make2(at[k + 2] - first, at[k + 3] - first), four))
            break;
        if constexpr (Compact)
        {
            storeUnaligned(out + k, four);
            continue;
        }
        // Lane by lane from the register: four loads back from a stored
        // vector would each wait for the store.
        out[at[k]] = lane(four, 0);
        out[at[k + 1]] = lane(broadcast<1>(four), 0);
        out[at[k + 2]] = lane(broadcast<2>(four), 0);
        out[at[k + 3]] = lane(broadcast<3>(four), 0);
    }
    for (; k < count; ++k)
        out[Compact ? k : at[k]] = readAt(points, pos + (at[k] - first) * step);
}

// Steps up to this one cross a point interval in eight samples or more:
// they are read an interval at a time, with its two points loaded once.
constexpr double kLongestIntervalStep = 0.125;

} // namespace

void readMultiEnvTable(const float* points, double pos, double step, int run, float* out)
{
    if (step > kLongestIntervalStep)
    {
        readEach(points, pos, step, 0, run, out);
        return;
    }
    const Double2 start = splat2(pos), stride = splat2(step);
    const double perStep = 1.0 / step;
    int j = 0;
    while (j < run)
    {
        const int index = static_cast<int>(pos + j * step);
        const int end = samplesAtIndex(pos, step, perStep, j, index, run);
        const float a = points[index], difference = points[index + 1] - a;
        if (!std::isfinite(difference))
        {
            readEach(points, pos, step, j, end, out);
            j = end;
            continue;
        }
        // The scalar read's fraction (float)(at - index) and a + difference *
        // fraction, four at a time.
        // The sample numbers count on in double, exactly (they stay far
        // below 2^53), instead of being converted anew.
        const Double2 whole = splat2(index), four = splat2(4.0);
        const Float4 first = splat(a), slope = splat(difference);
        Double2 j01 = make2(j, j + 1), j23 = make2(j + 2, j + 3);
        for (; j + 4 <= end; j += 4)
        {
            const Double2 at01 = start + j01 * stride, at23 = start + j23 * stride;
            storeUnaligned(out + j, first + slope * narrow4(at01 - whole, at23 - whole));
            j01 = j01 + four;
            j23 = j23 + four;
        }
        for (; j < end; ++j)
            out[j] = a + difference * static_cast<float>(pos + j * step - index);
    }
}

MultiEnvPlayer::MultiEnvPlayer()
{
    set(1.0f, 1, 0, 0.0f, 1.0f);
}

void MultiEnvPlayer::setLength(float v)
{
    length = v > 0.0f ? v : 0.0f;
    if (sync == 0)
        period = 30.0f * length;
    else
        period = syncBeats[syncBeatsIndex(length)] * 60.0f / gTempo;
}

void MultiEnvPlayer::setRate(float hz)
{
    period = 1.0f / (hz > 0.001f ? hz : 0.001f);
}

void MultiEnvPlayer::set(float newLength, uint8_t newLooped, uint8_t newReleases, float start,
                         float end)
{
    setLength(newLength > 0.001f ? newLength : 0.001f);
    looped = newLooped;
    releases = newReleases;
    loopStart = static_cast<int32_t>(kTableEnd * clampOrLow(start, 0.0f, 1.0f));
    loopEnd = static_cast<int32_t>(kTableEnd * clampOrLow(end, 0.0f, 1.0f));
}

void MultiEnvPlayer::copyFrom(const MultiEnvPlayer& source)
{
    sync = source.sync;
    setLength(source.length > 0.001f ? source.length : 0.001f);
    looped = source.looped;
    releases = source.releases;
    loopStart = source.loopStart;
    loopEnd = source.loopEnd;
}

void MultiEnvPlayer::trigger(float startPhase)
{
    phase = startPhase;
    released = 0;
}

namespace
{
// The samples a listed render writes, walked once from the first on: into
// out[i] for sample i, or with compact into out[k] for the k-th listed.
struct ListedReads
{
    const uint16_t* at;
    int count;
    bool compact;
    int next = 0;
    // The listed i from begin below end, read from the table at pos + (i -
    // begin) step.
    void readIn(const float* points, double pos, double step, int begin, int end, float* out)
    {
        while (next < count && at[next] < begin)
            ++next;
        // Mostly one run takes all the rest.
        int last = count > 0 && at[count - 1] < end ? count : next;
        while (last < count && at[last] < end)
            ++last;
        if (compact)
            readListed<true>(points, pos, step, begin, at + next, last - next, out + next);
        else
            readListed<false>(points, pos, step, begin, at + next, last - next, out);
        next = last;
    }
    // Sample i (rising from call to call) holds value: kept where listed.
    void put(int i, float value, float* out)
    {
        while (next < count && at[next] < i)
            ++next;
        if (next < count && at[next] == i) out[next] = value;
    }
};
} // namespace

void MultiEnvPlayer::render(int count)
{
    renderReading(count, nullptr, 0, false);
}

void MultiEnvPlayer::render(int count, const uint16_t* reads, int readCount)
{
    renderReading(count, reads, readCount, false);
}

void MultiEnvPlayer::renderCompact(int count, const uint16_t* reads, int readCount)
{
    renderReading(count, reads, readCount, true);
}

void MultiEnvPlayer::renderReading(int count, const uint16_t* readList, int readCount, bool compact)
{
    const bool dense = readList == nullptr;
    ListedReads reads{readList, readCount, compact};
    const float* points = table;
    if (points == nullptr || count <= 0) return;
    output.grow(count);
    float* out = output.out;

    if (!(period > 0.0f)) period = 0.01f;
    // Positions run in double within a call so that long envelopes keep
    // their timing; between calls the phase is stored as a float.
    double step = 255.0 / (static_cast<double>(period) * gSampleRate);
    if (!(step >= 0.0)) step = 0.0;

    // The loop window of this call. Points written from outside (the editor,
    // a program) are limited to the table first.
    int32_t s = std::clamp<int32_t>(loopStart, 0, kMultiEnvPoints);
    int32_t e = std::clamp<int32_t>(loopEnd, 0, kMultiEnvPoints);
    if (e <= s)
    {
        e = s + 2;
        if (e >= kMultiEnvPoints)
        {
            e = s - 8;
            s = s - 10;
        }
    }
    const double loopLength = e - s;
    const bool looping = looped != 0 && released == 0;

    // NaN or a position far below the table (nothing here leaves one) must
    // not freeze the player outside its table.
    double pos = phase;
    if (pos != pos)
        pos = kTableEnd;
    else if (pos < -kTableEnd)
        pos = 0.0;

    int written = 0;
    // Sample written's value, where the render keeps it.
    const auto put = [&](float value)
    {
        if (compact)
            reads.put(written, value, out);
        else
            out[written] = value;
        ++written;
    };
    while (written < count)
    {
        pos = pos < kTableEnd ? pos : kTableEnd;
        const int remaining = count - written;
        int n;
        if (looping)
        {
            if (pos > e) pos -= loopLength;
            // Still past the end (the loop was narrowed while playing).
            if (pos > e) pos = s + std::fmod(pos - s, loopLength);
            n = runLength(e - pos, step, 1, remaining);
        }
        else
        {
            n = runLength(kTableEnd - pos, step, 0, remaining);
        }

        double current = pos;
        for (int i = 0; i < n;)
        {
            if (pos >= 0.0 && pos < kLastPoint && step < 1.0)
            {
                const int run = samplesInside(pos, step, n - i);
                if (dense)
                    readMultiEnvTable(points, pos, step, run, out + written);
                else
                    reads.readIn(points, pos, step, written, written + run, out);
                written += run;
                i += run;
                pos += run * step;
                continue;
            }
            float value;
            if (pos < 0.0)
            {
                value = points[0];
                current = pos;
            }
            else if (pos >= kLastPoint)
            {
                value = between(points[kLastPoint - 1], points[kLastPoint], 0.99f);
                current = kTableEnd;
            }
            else
            {
                const int index = static_cast<int>(pos);
                value = between(points[index], points[index + 1], static_cast<float>(pos - index));
                current = pos;
            }
            put(value);
            pos = current + step;
            ++i;
        }

        if (written == count) break;
        if (looping)
        {
            pos -= loopLength;
        }
        else
        {
            while (written < count)
                put(points[kLastPoint]);
            pos = kTableEnd;
        }
    }
    // Every call starts by limiting the position to the table end anyway;
    // limiting it here keeps a huge step from overflowing the float.
    phase = static_cast<float>(pos < kTableEnd ? pos : kTableEnd);
}

void MultiEnvPlayer::lengthText(char* text, size_t size) const
{
    if (text == nullptr || size == 0) return;
    if (sync != 0)
        std::snprintf(text, size, "%.3f B", syncBeats[syncBeatsIndex(length)]);
    else
        std::snprintf(text, size, "%.3f", period);
}

void MultiEnvPlayer::presetRamp(uint8_t loopIt)
{
    if (table != nullptr)
        for (int i = 0; i < kMultiEnvPoints; ++i)
            table[i] = static_cast<float>(i / 255.0);
    if (loopIt != 0)
    {
        loopStart = 0;
        loopEnd = 255;
    }
    looped = loopIt;
    releases = 1;
}

namespace
{
// The flags and loop shared by the periodic shapes.
void setPeriodicLoop(MultiEnvPlayer& p)
{
    p.loopStart = 0;
    p.loopEnd = 255;
    p.looped = 1;
    p.releases = 0;
}
} // namespace

void MultiEnvPlayer::presetSine()
{
    if (table != nullptr)
        for (int i = 0; i < kMultiEnvPoints; ++i)
            table[i] =
                static_cast<float>((1.0 - std::cos(2.0 * std::numbers::pi * i / 256.0)) / 2.0);
    setPeriodicLoop(*this);
}

void MultiEnvPlayer::presetSquare()
{
    if (table != nullptr)
        for (int i = 0; i < kMultiEnvPoints; ++i)
            table[i] = i < 128 ? 1.0f : 0.0f;
    setPeriodicLoop(*this);
}

void MultiEnvPlayer::presetTriangle()
{
    if (table != nullptr)
        for (int i = 0; i < kMultiEnvPoints; ++i)
            table[i] = static_cast<float>(i < 128 ? i / 128.0 : 1.0 - (i - 128) / 128.0);
    setPeriodicLoop(*this);
}

void MultiEnvPlayer::presetNoise()
{
    if (table != nullptr)
        for (int i = 0; i < kMultiEnvPoints; ++i)
            table[i] = static_cast<float>(std::rand() % 32768) / 32768.0f;
    looped = 1;
    releases = 0;
}

void MultiEnvPlayer::swapSegments(int a, int b)
{
    a = a < 0 ? 0 : a;
    b = b < 0 ? 0 : b;
    if (table == nullptr || a >= kSegments || b >= kSegments || a == b) return;
    for (int i = 0; i < kSegmentPoints; ++i)
    {
        const float t = table[kSegmentPoints * a + i];
        table[kSegmentPoints * a + i] = table[kSegmentPoints * b + i];
        table[kSegmentPoints * b + i] = t;
    }
}
