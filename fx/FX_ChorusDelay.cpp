#include "fx/FX_ChorusDelay.h"

#include <algorithm>
#include <cmath>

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

void FX_ChorusDelay::process(const float* in, float* out, int count, float base, float depth,
                             const float* modulation, float feedback, float mix)
{
    if (busy || ring.data == nullptr) return;
    const int n = length;
    const float nf = static_cast<float>(n);
    float* cells = ring.data;
    float delay = limitDelay(base * nf + kFixedMinDelay, kFixedMinDelay, n);

    for (int i = 0; i < count; ++i)
    {
        const float dry = in[i];
        // The offset keeps the ring away from denormal values.
        const float x = dry + 0.0000000001f;
        if (modulation)
            delay = limitDelay((modulation[i] * depth + base) * nf + kModulatedMinDelay,
                               kModulatedMinDelay, n);
        const float b = nf / delay;
        const float a = prevSpeed;
        speed = b;

        int p = floorIndex(headPos);
        if (p < 0) p += n;

        // Quadratic through the three cells from p, at the read point.
        const float t = std::max(headPos - p + kChorusReadAhead, kChorusReadAhead);
        const float g = 1.0f - t;
        const float y0 = cells[p];
        const float y1 = cells[wrapIndex(p + 1, n)];
        const float y2 = cells[wrapIndex(p + 2, n)];
        const float read = (1.0f + g) * t * y1 + 0.5f * (g * (1.0f + g) * y0 - g * t * y2);

        // The passed cells get the quadratic through the last three inputs,
        // followed by two additions per cell.
        const int first = wrapIndex(prevHeadIndex + 1, n);
        int passed = remainderWithin(p - prevHeadIndex, n);
        if (passed < 0) passed += n;
        if (passed > 0)
        {
            float f0 = first - prevHeadPos - kChorusReadAhead;
            if (f0 < -kChorusReadAhead) f0 += nf;
            const float x1 = prevInput, x2 = prevInput2;
            const float ab = a * b, bab = b * (a + b);
            auto w = [&](float f) {
                return x1 * (a + f) * (b - f) / ab + x * f * (a + f) / bab - x2 * f * (b - f) / bab;
            };
            float v = w(f0);
            float d = w(f0 + 1.0f) - v;
            float e = 2.0f * (x + x2) / bab - 2.0f * x1 / ab;
            int cell = first;
            int runLeft = passed;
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

        prevInput2 = prevInput;
        prevInput = x;
        prevHeadPos = headPos;
        prevSpeed = b;
        headPos += b;
        while (headPos >= nf)
            headPos -= nf;
        prevHeadIndex = p;

        out[i] = (1.0f - mix) * dry + mix * read;
    }
}
