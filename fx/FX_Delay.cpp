#include "fx/FX_Delay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
// ln(2^-15): the echoes count as gone once the feedback has lowered them by
// about 90 dB.
const long double kRingOutFloorLog = std::log(std::pow(2.0L, -15.0L));

int saturatingSum(int64_t a, int64_t b)
{
    return static_cast<int>(std::clamp<int64_t>(a + b, INT_MIN, INT_MAX));
}
} // namespace

FX_Delay::FX_Delay()
{
    setLength(44100);
}

void FX_Delay::setLength(int n)
{
    n = std::max(n, 1);
    buffer.allocate(n);
    length = n;
    ringOut = n;
    if (n < writeIndex) writeIndex = n - 1;
    currentDelay = -1;
}

void FX_Delay::clear()
{
    std::memset(buffer.data, 0, sizeof(float) * length);
}

namespace
{
// One line's position and feedback filters in locals while a buffer runs, so
// that they need not pass through memory the ring might share.
struct Echo
{
    float* ring;
    int length, target, writeIndex, currentDelay;
    float lowpass1, lowpass2, feedback, mix;

    Echo(const FX_Delay& line, int targetDelay, float feedbackGain, float wetMix)
        : ring(line.buffer.data), length(line.length), target(targetDelay),
          writeIndex(line.writeIndex), currentDelay(line.currentDelay), lowpass1(line.lowpass1),
          lowpass2(line.lowpass2), feedback(feedbackGain), mix(wetMix)
    {
    }

    void keep(FX_Delay& line) const
    {
        line.writeIndex = writeIndex;
        line.currentDelay = currentDelay;
        line.lowpass1 = lowpass1;
        line.lowpass2 = lowpass2;
    }

    float run(float x)
    {
        if (currentDelay < target)
            ++currentDelay;
        else if (currentDelay > target)
            --currentDelay;
        if (writeIndex >= length) writeIndex = 0;
        while (writeIndex < 0)
            writeIndex += length;
        int r = writeIndex - currentDelay;
        if (r < 0)
            r += length;
        else if (r >= length)
            r -= length;
        const float y = ring[r];
        const float out = (1.0f - mix) * x + mix * y;

        // Two one-pole low-passes darken the repeats; the offset keeps them
        // away from denormal values.
        lowpass1 += 0.4f * (y - 0.000001f - lowpass1);
        lowpass2 += 0.4f * (lowpass1 - lowpass2);
        const float v = lowpass2;
        float s = 0.0f;
        if (v > 0.00001f)
        {
            const float w = std::min(v, 4.0f);
            s = w - 0.125f * w * w;
        }
        else if (v < -0.00001f)
        {
            const float w = std::max(v, -4.0f);
            s = w + 0.125f * w * w;
        }
        ring[writeIndex] = x + s * feedback;
        ++writeIndex;
        return out;
    }
};
} // namespace

int FX_Delay::targetFor(float time) const
{
    float t = time;
    if (!(t > 0.0f))
        t = 0.0001f;
    else if (t >= 1.0f)
        t = 0.999f;
    return static_cast<int>(t * length);
}

void FX_Delay::process(const float* in, float* out, int count, float time, float feedback,
                       float mix)
{
    const int target = targetFor(time);
    Echo echo(*this, target, feedback, mix);
    for (int i = 0; i < count; ++i)
        out[i] = echo.run(in[i]);
    echo.keep(*this);
    updateRingOut(target, feedback);
}

void FX_Delay::processStereo(FX_Delay& line, FX_Delay& pre, FX_Delay& second, float* first,
                             const float* other, float* wet, int count, float time, float feedback,
                             float mix)
{
    const int lineTarget = line.targetFor(time), preTarget = pre.targetFor(time),
              secondTarget = second.targetFor(time);
    Echo a(line, lineTarget, feedback, mix), p(pre, preTarget, 0.0f, 1.0f),
        b(second, secondTarget, feedback, 1.0f);
    for (int i = 0; i < count; ++i)
    {
        first[i] = a.run(first[i]);
        wet[i] = b.run(p.run(other[i]));
    }
    a.keep(line);
    p.keep(pre);
    b.keep(second);
    line.updateRingOut(lineTarget, feedback);
    pre.updateRingOut(preTarget, 0.0f);
    second.updateRingOut(secondTarget, feedback);
}

void FX_Delay::updateRingOut(int target, float feedback)
{
    const long double magnitude = std::fabs(static_cast<long double>(feedback));
    if (!(magnitude < 1.0L))
    {
        ringOut = INT_MAX; // never dies away
        return;
    }
    const long double repeats = std::trunc(target * kRingOutFloorLog / std::log(magnitude));
    const long double limit = INT_MAX;
    ringOut = saturatingSum(target, static_cast<int64_t>(std::min(repeats, limit)));
}

int FX_Delay::seriesRingOut(const FX_Delay& first, const FX_Delay& second)
{
    return saturatingSum(first.ringOut, second.ringOut);
}
