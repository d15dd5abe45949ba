// The chorus plans a run of samples before it touches the ring: the head
// speeds, the read weights and the quadratic through the last inputs come
// four samples at a time. This test holds a plain copy of the chorus that
// does everything one sample after the other and compares the two bit for
// bit: fixed and modulated delays, delays short enough that the head passes
// the ring's end within one sample, feedback, and blocks of lengths that cut
// the plans anywhere.
#include "fx/FX_ChorusDelay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// The chorus's algorithm, one sample at a time, from a silent ring.
class PlainChorus
{
public:
    explicit PlainChorus(int n) : cells(n, 0.0f), n(n) {}

    void process(const float* in, float* out, int count, float base, float depth,
                 const float* modulation, float feedback, float mix)
    {
        const float nf = static_cast<float>(n);
        float delay = limit(base * nf + 40.0f, 40.0f);
        for (int i = 0; i < count; ++i)
        {
            const float dry = in[i];
            const float x = dry + 0.0000000001f;
            if (modulation) delay = limit((modulation[i] * depth + base) * nf + 20.0f, 20.0f);
            const float b = nf / delay;
            const float a = prevSpeed;
            int p = static_cast<int>(std::floor(headPos));
            if (p < 0) p += n;
            const float t = std::max(headPos - p + 0.75f, 0.75f);
            const float g = 1.0f - t;
            const float read = (1.0f + g) * t * cells[(p + 1) % n] +
                               0.5f * (g * (1.0f + g) * cells[p] - g * t * cells[(p + 2) % n]);
            const int first = (prevHeadIndex + 1) % n;
            const int passed = ((p - prevHeadIndex) % n + n) % n;
            if (passed > 0)
            {
                float f0 = first - prevHeadPos - 0.75f;
                if (f0 < -0.75f) f0 += nf;
                const float x1 = prevInput, x2 = prevInput2;
                const float ab = a * b, bab = b * (a + b);
                auto w = [&](float f) {
                    return x1 * (a + f) * (b - f) / ab + x * f * (a + f) / bab -
                           x2 * f * (b - f) / bab;
                };
                float v = w(f0);
                float d = w(f0 + 1.0f) - v;
                float e = 2.0f * (x + x2) / bab - 2.0f * x1 / ab;
                int cell = first;
                for (int left = passed; left > 0;)
                {
                    const int run = std::min(left, n - cell);
                    d = flushed(d);
                    e = flushed(e);
                    for (int j = 0; j < run; ++j)
                    {
                        cells[cell + j] = cells[cell + j] * feedback + v;
                        v += d;
                        d += e;
                    }
                    left -= run;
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

private:
    float limit(float d, float minimum) const
    {
        if (!(d >= minimum)) return minimum;
        return d >= n ? static_cast<float>(n - 1) : d;
    }
    static float flushed(float v) { return std::fpclassify(v) == FP_SUBNORMAL ? 0.0f : v; }

    std::vector<float> cells;
    int n;
    float headPos = 0.0f, prevHeadPos = 0.0f, prevInput = 0.0f, prevInput2 = 0.0f;
    float prevSpeed = 1.0f;
    int prevHeadIndex = 0;
};

struct ChorusCase
{
    std::string name;
    int cells;
    float base, depth, feedback, mix;
    bool modulated;
    int block;
};

void PrintTo(const ChorusCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChorusReference : public ::testing::TestWithParam<ChorusCase>
{
};
} // namespace

TEST_P(ChorusReference, MatchesThePlainAlgorithmBitForBit)
{
    const ChorusCase& c = GetParam();
    constexpr int kTotal = 20000;
    std::vector<float> x(kTotal), modulation(kTotal);
    for (int i = 0; i < kTotal; ++i)
    {
        x[i] = float(0.5 * std::sin(0.031 * i) + 0.2 * std::sin(0.47 * i + 1.0));
        // A sweep that also leaves the range, so that the delay limits act.
        modulation[i] = float(1.3 * std::sin(0.0007 * i));
    }
    std::vector<float> want(kTotal), got = x;
    PlainChorus plain(c.cells);
    FX_ChorusDelay chorus(c.cells);
    const float* mod = c.modulated ? modulation.data() : nullptr;
    for (int at = 0; at < kTotal; at += c.block)
    {
        const int n = std::min(c.block, kTotal - at);
        plain.process(x.data() + at, want.data() + at, n, c.base, c.depth, mod ? mod + at : nullptr,
                      c.feedback, c.mix);
        // In place, as the engine runs it.
        chorus.process(got.data() + at, got.data() + at, n, c.base, c.depth,
                       mod ? mod + at : nullptr, c.feedback, c.mix);
    }
    for (int i = 0; i < kTotal; ++i)
        ASSERT_EQ(got[i], want[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChorusReference,
    ::testing::Values(ChorusCase{"FixedDelay", 2205, 0.3f, 0.0f, 0.0f, 0.5f, false, 256},
                      ChorusCase{"ModulatedWithFeedback", 2205, 0.29f, 0.22f, 0.6f, 0.4f, true,
                                 256},
                      ChorusCase{"OddBlocks", 2205, 0.2f, 0.5f, 0.3f, 0.7f, true, 37},
                      ChorusCase{"BlocksAroundAPlan", 2205, 0.4f, 0.3f, 0.9f, 1.0f, true, 65},
                      ChorusCase{"OneSampleBlocks", 2205, 0.1f, 0.2f, 0.5f, 0.5f, true, 1},
                      ChorusCase{"ShortDelayFastHead", 2205, 0.0f, 0.01f, 0.95f, 0.5f, true, 512},
                      ChorusCase{"SmallRing", 60, 0.5f, 0.9f, 0.7f, 0.6f, true, 100},
                      ChorusCase{"LongestDelay", 4410, 1.2f, 0.0f, 0.2f, 1.0f, false, 300}),
    [](const ::testing::TestParamInfo<ChorusCase>& info) { return info.param.name; });
