#include "fx/FX_ChorusDelay.h"

#include "fx/FX_ChorusPlan.h"

#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kMinimumCells = 51;
constexpr float kFixedMinDelay = 40.0f;     // samples, without a modulation buffer
constexpr float kModulatedMinDelay = 20.0f; // samples, with one

// The delay in samples held within [minimum, N - 1]; not-a-number counts as
// the minimum, so that no head position can become one.
float limitDelay(float d, float minimum, int n)
{
    if (!(d >= minimum)) return minimum;
    return d >= n ? static_cast<float>(n - 1) : d;
}

// x % n for a ring of n cells, without the division where x lies in 0 .. 2n
// (every index the ring meets; anything else still divides).
int wrapIndex(int x, int n)
{
    if (x >= 0 && x < 2 * n) return x >= n ? x - n : x;
    return x % n;
}

// x % n, without the division where |x| < n, where it is x itself.
int remainderWithin(int x, int n)
{
    return x > -n && x < n ? x : x % n;
}

// floor(x) as an int: a plain truncation where x >= 0.
int floorIndex(float x)
{
    return x >= 0.0f ? static_cast<int>(x) : static_cast<int>(std::floor(x));
}

float flushDenormal(float v)
{
    return std::fpclassify(v) == FP_SUBNORMAL ? 0.0f : v;
}

// flushDenormal on four lanes: a lane whose magnitude lies below the
// smallest normal value and is not zero becomes +0; not-a-number stays.
Float4 flushDenormal4(Float4 v)
{
    const __m128 magnitude = _mm_and_ps(v.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    const __m128 subnormal =
        _mm_and_ps(_mm_cmplt_ps(magnitude, _mm_set1_ps(std::numeric_limits<float>::min())),
                   _mm_cmpneq_ps(magnitude, _mm_setzero_ps()));
    return {_mm_andnot_ps(subnormal, v.v)};
}
} // namespace

FX_ChorusDelay::FX_ChorusDelay(int n)
{
    setLength(n);
}

void FX_ChorusDelay::setLength(int n)
{
    if (n < kMinimumCells) return;
    busy = 1;
    ring.allocate(n);
    length = n;
    headPos = 0.0f;
    prevHeadIndex = 0;
    prevHeadPos = 0.0f;
    prevInput = 0.0f;
    prevInput2 = 0.0f;
    speed = 0.0f;
    prevSpeed = 1.0f;
    busy = 0;
}

namespace
{
// Four ints of a plan as floats.
Float4 intsAsFloats(const int32_t* p)
{
    return {_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(p)))};
}

// limitDelay on four lanes; a not-a-number lane gives the minimum.
Float4 limitDelay4(Float4 d, float minimum, int n)
{
    const Float4 below = {
        _mm_or_ps(_mm_cmplt_ps(d.v, _mm_set1_ps(minimum)), _mm_cmpunord_ps(d.v, d.v))};
    const Float4 atLeast = select(below, splat(minimum), d);
    return select(lessThan(atLeast, splat(static_cast<float>(n))), atLeast,
                  splat(static_cast<float>(n - 1)));
}
// Each sample's head cell p (the cell under the head), the first cell it
// passes (the one after the last sample's p) and how many, for samples
// 0 .. m - 1 of a plan whose heads are known; previous is the p of the
// sample before, and is left with the last sample's. Four samples at a
// time where the heads and previous lie on the ring (every head the walk
// leaves does): then p is the head truncated, and p and the cell before
// it differ by less than n.
void headCells(ChorusPlan& plan, int m, int n, int& previous)
{
    int i = 0;
    if (previous >= 0 && previous < n)
        for (; i + 4 <= m; i += 4)
        {
            const __m128 h = _mm_load_ps(plan.head + i);
            const __m128 onRing = _mm_and_ps(_mm_cmpge_ps(h, _mm_setzero_ps()),
                                             _mm_cmplt_ps(h, _mm_set1_ps(static_cast<float>(n))));
            if (_mm_movemask_ps(onRing) != 0xF) break;
            const __m128i p = _mm_cvttps_epi32(h);
            const __m128i before = _mm_or_si128(_mm_slli_si128(p, 4), _mm_cvtsi32_si128(previous));
            const __m128i next = _mm_add_epi32(before, _mm_set1_epi32(1));
            const __m128i nn = _mm_set1_epi32(n);
            const __m128i first = _mm_sub_epi32(
                next, _mm_and_si128(nn, _mm_cmpgt_epi32(next, _mm_set1_epi32(n - 1))));
            const __m128i passed = _mm_sub_epi32(p, before);
            _mm_store_si128(reinterpret_cast<__m128i*>(plan.index + i), p);
            _mm_store_si128(reinterpret_cast<__m128i*>(plan.first + i), first);
            _mm_store_si128(
                reinterpret_cast<__m128i*>(plan.passed + i),
                _mm_add_epi32(passed,
                              _mm_and_si128(nn, _mm_cmpgt_epi32(_mm_setzero_si128(), passed))));
            previous = plan.index[i + 3];
        }
    for (; i < m; ++i)
    {
        int p = floorIndex(plan.head[i]);
        if (p < 0) p += n;
        plan.index[i] = p;
        plan.first[i] = wrapIndex(previous + 1, n);
        int passed = remainderWithin(p - previous, n);
        if (passed < 0) passed += n;
        plan.passed[i] = passed;
        previous = p;
    }
}

// The read at sample i's head: the quadratic through cells p, p + 1, p + 2.
float readAt(const ChorusPlan& plan, int i, const float* cells, int n)
{
    const int p = plan.index[i];
    const float y0 = cells[p];
    const float y1 = cells[wrapIndex(p + 1, n)];
    const float y2 = cells[wrapIndex(p + 2, n)];
    return plan.w1[i] * y1 + 0.5f * (plan.w0[i] * y0 - plan.w2[i] * y2);
}

// Most cells a sample passes on the sweeps' path.
constexpr int kSweepMostPassed = 4;

// The ring pass of a plan of m samples in three sweeps instead of sample by
// sample, where that gives the same: every sample passes one to four cells,
// and all the cells the plan passes stay clear of every read of the plan
// (the head does not lap its own writes; it moves at least a cell a sample,
// so each read lies ahead of the cells written before it). Then all reads
// come first, then each sample's new cell values into one run of values
// (four at a time, the extra ones overwritten by the next sample's), then
// the passed cells take them in one pass. False, with nothing done, where
// the plan does not qualify.
bool ringInSweeps(const ChorusPlan& plan, int m, float* cells, int n, const float* in, float* out,
                  float feedback, float mix)
{
    // Every count in 1 .. kSweepMostPassed, four at a time, and their sum.
    __m128i outside = _mm_setzero_si128(), sums = _mm_setzero_si128();
    int k = 0;
    for (; k + 4 <= m; k += 4)
    {
        const __m128i counts = _mm_load_si128(reinterpret_cast<const __m128i*>(plan.passed + k));
        outside = _mm_or_si128(
            outside, _mm_or_si128(_mm_cmplt_epi32(counts, _mm_set1_epi32(1)),
                                  _mm_cmpgt_epi32(counts, _mm_set1_epi32(kSweepMostPassed))));
        sums = _mm_add_epi32(sums, counts);
    }
    if (_mm_movemask_epi8(outside) != 0) return false;
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
    int total = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; k < m; ++k)
    {
        if (plan.passed[k] < 1 || plan.passed[k] > kSweepMostPassed) return false;
        total += plan.passed[k];
    }
    if (total + 3 >= n) return false;

    // The reads four samples at a time, as readAt reads each.
    int i = 0;
    for (; i + 4 <= m; i += 4)
    {
        const int32_t* p = plan.index + i;
        Float4 y[4];
        if (std::max({p[0], p[1], p[2], p[3]}) <= n - 3)
        {
            // No read wraps: each sample's cells p .. p + 2 in one load (the
            // fourth cell lies at most on the ring's zero padding), turned
            // into one vector per cell.
            for (int k = 0; k < 4; ++k)
                y[k] = loadUnaligned(cells + p[k]);
            transpose4(y);
        }
        else
            for (int step = 0; step < 3; ++step)
                y[step] = make4(cells[wrapIndex(p[0] + step, n)], cells[wrapIndex(p[1] + step, n)],
                                cells[wrapIndex(p[2] + step, n)], cells[wrapIndex(p[3] + step, n)]);
        const Float4 read = load(plan.w1 + i) * y[1] +
                            splat(0.5f) * (load(plan.w0 + i) * y[0] - load(plan.w2 + i) * y[2]);
        storeUnaligned(out + i, splat(1.0f - mix) * loadUnaligned(in + i) + splat(mix) * read);
    }
    for (; i < m; ++i)
        out[i] = (1.0f - mix) * in[i] + mix * readAt(plan, i, cells, n);

    alignas(16) float values[kSweepMostPassed * kPlanSamples + 4];
    int i0 = 0, at0 = 0;
    // Four samples at a time where none of them crosses the ring's end:
    // their four additions side by side, then each sample's four values
    // (a transposed row) into the run in order, as the loop below puts them.
    for (; i0 + 4 <= m; i0 += 4)
    {
        const int32_t* first = plan.first + i0;
        const int32_t* passed = plan.passed + i0;
        if (first[0] + passed[0] > n || first[1] + passed[1] > n || first[2] + passed[2] > n ||
            first[3] + passed[3] > n)
            break;
        const Float4 d = flushDenormal4(load(plan.d + i0)), e = flushDenormal4(load(plan.e + i0));
        Float4 rows[4];
        rows[0] = load(plan.v + i0);
        rows[1] = rows[0] + d;
        const Float4 d1 = d + e;
        rows[2] = rows[1] + d1;
        rows[3] = rows[2] + (d1 + e);
        transpose4(rows);
        for (int k = 0; k < 4; ++k)
        {
            storeUnaligned(values + at0, rows[k]);
            at0 += passed[k];
        }
    }
    for (int i = i0, at = at0; i < m; at += plan.passed[i], ++i)
    {
        float v = plan.v[i];
        float d = flushDenormal(plan.d[i]), e = flushDenormal(plan.e[i]);
        const int first = plan.first[i];
        if (first + plan.passed[i] <= n)
        {
            // The loop's additions, for four cells whatever the count.
            const float v1 = v + d, d1 = d + e;
            const float v2 = v1 + d1, d2 = d1 + e;
            storeUnaligned(values + at, make4(v, v1, v2, v2 + d2));
            continue;
        }
        // Across the ring's end, where the loop flushes d and e again.
        for (int j = 0; j < plan.passed[i]; ++j)
        {
            if (first + j == n)
            {
                d = flushDenormal(d);
                e = flushDenormal(e);
            }
            values[at + j] = v;
            v += d;
            d += e;
        }
    }

    const Float4 gain = splat(feedback);
    int cell = plan.first[0];
    for (int done = 0; done < total;)
    {
        const int run = std::min(total - done, n - cell);
        float* c = cells + cell;
        const float* v = values + done;
        int j = 0;
        for (; j + 4 <= run; j += 4)
            storeUnaligned(c + j, loadUnaligned(c + j) * gain + loadUnaligned(v + j));
        for (; j < run; ++j)
            c[j] = c[j] * feedback + v[j];
        done += run;
        cell = 0;
    }
    return true;
}
} // namespace

void FX_ChorusDelay::process(const float* in, float* out, int count, float base, float depth,
                             const float* modulation, float feedback, float mix)
{
    if (busy || ring.data == nullptr) return;
    FX_ChorusDelay* const choruses[1] = {this};
    run<1>(choruses, &in, &out, count, base, depth, &modulation, feedback, mix);
}

void FX_ChorusDelay::processPair(FX_ChorusDelay& a, FX_ChorusDelay& b, float* first, float* second,
                                 int count, float base, float depth, const float* firstMod,
                                 const float* secondMod, float feedback, float mix)
{
    if (a.busy || a.ring.data == nullptr || b.busy || b.ring.data == nullptr)
    {
        a.process(first, first, count, base, depth, firstMod, feedback, mix);
        b.process(second, second, count, base, depth, secondMod, feedback, mix);
        return;
    }
    FX_ChorusDelay* const choruses[2] = {&a, &b};
    const float* const in[2] = {first, second};
    float* const out[2] = {first, second};
    const float* const modulation[2] = {firstMod, secondMod};
    run<2>(choruses, in, out, count, base, depth, modulation, feedback, mix);
}

template <int Channels>
void FX_ChorusDelay::run(FX_ChorusDelay* const* choruses, const float* const* ins,
                         float* const* outs, int count, float base, float depth,
                         const float* const* modulations, float feedback, float mix)
{
    ChorusPlan plans[Channels];
    for (int at = 0; at < count; at += kPlanSamples)
    {
        const int m = std::min(kPlanSamples, count - at);
        const int vectors = (m + 3) / 4;
        for (int c = 0; c < Channels; ++c)
        {
            const FX_ChorusDelay& chorus = *choruses[c];
            ChorusPlan& plan = plans[c];
            const int n = chorus.length;
            const float nf = static_cast<float>(n);
            const float fixedDelay = limitDelay(base * nf + kFixedMinDelay, kFixedMinDelay, n);
            const float* in = ins[c];
            const float* modulation = modulations[c];
            // The inputs and the head speeds, which depend on nothing before them.
            for (int i = 0; i < m; ++i)
                plan.x[i] = in[at + i] + 0.0000000001f; // keeps the ring away from denormal values
            for (int q = 0; q < vectors; ++q)
            {
                Float4 delay = splat(fixedDelay);
                if (modulation)
                {
                    Float4 mod;
                    if (4 * q + 4 <= m)
                        mod = loadUnaligned(modulation + at + 4 * q);
                    else
                    {
                        alignas(16) float last[4] = {};
                        std::copy(modulation + at + 4 * q, modulation + at + m, last);
                        mod = load(last);
                    }
                    delay = limitDelay4((mod * splat(depth) + splat(base)) * splat(nf) +
                                            splat(kModulatedMinDelay),
                                        kModulatedMinDelay, n);
                }
                store(plan.speed + 4 * q, splat(nf) / delay);
            }
        }
        // The heads' walks, one sample after the other (the channels' side
        // by side, so that their chains overlap), then the cells each head
        // reaches and passes, which do not feed the walk.
        float heads[Channels], cellCounts[Channels];
        for (int c = 0; c < Channels; ++c)
        {
            heads[c] = choruses[c]->headPos;
            cellCounts[c] = static_cast<float>(choruses[c]->length);
        }
        for (int i = 0; i < m; ++i)
            for (int c = 0; c < Channels; ++c)
            {
                plans[c].head[i] = heads[c];
                heads[c] += plans[c].speed[i];
                while (heads[c] >= cellCounts[c])
                    heads[c] -= cellCounts[c];
            }
        for (int c = 0; c < Channels; ++c)
        {
            choruses[c]->headPos = heads[c];
            choruses[c]->runPlan(plans[c], at, m, ins[c], outs[c], feedback, mix);
        }
    }
}

void FX_ChorusDelay::runPlan(ChorusPlan& plan, int at, int m, const float* in, float* out,
                             float feedback, float mix)
{
    const int n = length;
    const float nf = static_cast<float>(n);
    float* cells = ring.data;
    const int vectors = (m + 3) / 4;
    headCells(plan, m, n, prevHeadIndex);
    // The padding up to a multiple of eight, which the AVX2 kernel runs.
    const int padded = (m + 7) / 8 * 8;
    for (int i = m; i < padded; ++i)
    {
        plan.x[i] = plan.speed[i] = plan.head[i] = 1.0f;
        plan.index[i] = plan.first[i] = plan.passed[i] = 0;
    }
    // The read weights and the quadratic through the last three inputs,
    // four samples at a time; a sample that passes no cell ignores its
    // quadratic.
    if (activeSimdPath() == SimdPath::Avx2)
        chorusQuadraticsAvx2(plan, padded, {prevInput, prevInput2, prevSpeed, prevHeadPos}, nf);
    else
        for (int q = 0; q < vectors; ++q)
        {
            const int i = 4 * q;
            const Float4 head = load(plan.head + i);
            const Float4 p = intsAsFloats(plan.index + i);
            // std::max(u, c) is max4(c, u), not-a-number included.
            const Float4 t = max4(splat(kChorusReadAhead), head - p + splat(kChorusReadAhead));
            const Float4 g = splat(1.0f) - t;
            store(plan.w1 + i, (splat(1.0f) + g) * t);
            store(plan.w0 + i, g * (splat(1.0f) + g));
            store(plan.w2 + i, g * t);

            // The previous sample's input, speed and head: lane 0 from the
            // state or the plan's last sample, the rest one step back.
            const Float4 x = load(plan.x + i), b = load(plan.speed + i);
            const float beforeX = i == 0 ? prevInput : plan.x[i - 1];
            const float beforeX2 = i == 0 ? prevInput2 : i == 1 ? prevInput : plan.x[i - 2];
            const Float4 x1 = make4(beforeX, plan.x[i], plan.x[i + 1], plan.x[i + 2]);
            const Float4 x2 = make4(beforeX2, beforeX, plan.x[i], plan.x[i + 1]);
            const Float4 a = make4(i == 0 ? prevSpeed : plan.speed[i - 1], plan.speed[i],
                                   plan.speed[i + 1], plan.speed[i + 2]);
            const Float4 previousHead = make4(i == 0 ? prevHeadPos : plan.head[i - 1], plan.head[i],
                                              plan.head[i + 1], plan.head[i + 2]);
            Float4 f0 = intsAsFloats(plan.first + i) - previousHead - splat(kChorusReadAhead);
            f0 = select(lessThan(f0, splat(-kChorusReadAhead)), f0 + splat(nf), f0);
            const Float4 ab = a * b, bab = b * (a + b);
            auto w = [&](Float4 f) {
                return x1 * (a + f) * (b - f) / ab + x * f * (a + f) / bab - x2 * f * (b - f) / bab;
            };
            const Float4 v = w(f0);
            store(plan.v + i, v);
            store(plan.d + i, w(f0 + splat(1.0f)) - v);
            store(plan.e + i, splat(2.0f) * (x + x2) / bab - splat(2.0f) * x1 / ab);
        }

    if (!ringInSweeps(plan, m, cells, n, in + at, out + at, feedback, mix))
    {
        // The ring, sample by sample: the read at the head, then the
        // passed cells get the quadratic, followed by two additions per
        // cell.
        for (int i = 0; i < m; ++i)
        {
            const float read = readAt(plan, i, cells, n);
            if (plan.passed[i] > 0)
            {
                float v = plan.v[i], d = plan.d[i], e = plan.e[i];
                int cell = plan.first[i];
                int runLeft = plan.passed[i];
                while (runLeft > 0)
                {
                    const int run = std::min(runLeft, n - cell);
                    d = flushDenormal(d);
                    e = flushDenormal(e);
                    for (int j = 0; j < run; ++j)
                    {
                        cells[cell + j] = cells[cell + j] * feedback + v;
                        v += d;
                        d += e;
                    }
                    runLeft -= run;
                    cell = 0;
                }
            }
            const float dry = in[at + i];
            out[at + i] = (1.0f - mix) * dry + mix * read;
        }
    }

    prevInput2 = m > 1 ? plan.x[m - 2] : prevInput;
    prevInput = plan.x[m - 1];
    prevHeadPos = plan.head[m - 1];
    prevSpeed = speed = plan.speed[m - 1];
}
