#include "fx/FX_Delay.h"

#include "dsp/Simd.h"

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
    ringOutFrom.target = -1;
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

    // Glides the delay a sample towards its target and wraps the write
    // position; returns where this sample reads.
    int advance()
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
        return r;
    }

    void write(float v)
    {
        ring[writeIndex] = v;
        ++writeIndex;
    }

    float run(float x)
    {
        const float y = ring[advance()];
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
        write(x + s * feedback);
        return out;
    }
};

// The next steps a line takes without gliding or wrapping: its reads and
// writes each walk one cell forward, from read and write.
struct Walk
{
    int steps;
    float* read;
    float* write;
};

Walk steadyWalk(const Echo& line)
{
    const int w = line.writeIndex, delay = line.currentDelay;
    if (delay != line.target || w < 0 || w >= line.length) return {0, nullptr, nullptr};
    // The target is never negative, so the read lies behind the write.
    int r = w - delay, steps = line.length - w;
    if (r < 0)
    {
        r += line.length;
        steps = std::min(steps, delay - w); // until the read wraps to 0
    }
    return {steps, line.ring + r, line.ring + w};
}

// Samples 1 .. count - 1 of processStereo with its three lines side by side
// in lanes 0, 1, 2 of a vector: line and pre on sample i, second on sample
// i - 1, whose pre-delayed input came out of lane 1 the step before. Each
// lane runs Echo::run's operations, the saturation's branches as a
// selection. preOut holds the pre-delay's output of sample 0 and is left
// with that of sample count - 1.
void runLinesInLanes(Echo& a, Echo& p, Echo& b, float* first, const float* other, float* wet,
                     int count, float& preOut)
{
    const Float4 mix = make4(a.mix, p.mix, b.mix, 0.0f);
    const Float4 dry = make4(1.0f - a.mix, 1.0f - p.mix, 1.0f - b.mix, 0.0f);
    const Float4 feedback = make4(a.feedback, p.feedback, b.feedback, 0.0f);
    Float4 lowpass1 = make4(a.lowpass1, p.lowpass1, b.lowpass1, 0.0f);
    Float4 lowpass2 = make4(a.lowpass2, p.lowpass2, b.lowpass2, 0.0f);
    // The last step's outputs: lane 1 is the pre-delay's, the second line's
    // input this step. It stays in a register (through memory, the store and
    // the load back would lie on the loop's longest chain); lane 3 stays 0.
    Float4 last = make4(0.0f, preOut, 0.0f, 0.0f);
    // Step i with the three lines' reads y: the outputs, and what each line
    // writes into `into`.
    auto step = [&](int i, Float4 y, float* into)
    {
        // (first[i], other[i], last's lane 1, last's lane 3).
        const Float4 x = {
            _mm_shuffle_ps(_mm_unpacklo_ps(_mm_set_ss(first[i]), _mm_set_ss(other[i])), last.v,
                           _MM_SHUFFLE(3, 1, 1, 0))};
        const Float4 out = dry * x + mix * y;
        lowpass1 = lowpass1 + splat(0.4f) * (y - splat(0.000001f) - lowpass1);
        lowpass2 = lowpass2 + splat(0.4f) * (lowpass1 - lowpass2);
        // min4(v, 4) is std::min(v, 4.0f) for every v but not-a-number,
        // which takes neither branch.
        const Float4 v = lowpass2;
        const Float4 high = min4(v, splat(4.0f)), low = max4(v, splat(-4.0f));
        const Float4 rising = high - splat(0.125f) * high * high;
        const Float4 falling = low + splat(0.125f) * low * low;
        const Float4 s = select(greaterThan(v, splat(0.00001f)), rising,
                                select(lessThan(v, splat(-0.00001f)), falling, splat(0.0f)));
        alignas(16) float outs[4];
        store(into, x + s * feedback);
        store(outs, out);
        first[i] = outs[0];
        wet[i - 1] = outs[2];
        last = out;
    };
    for (int i = 1; i < count;)
    {
        alignas(16) float into[4];
        // While no line glides or wraps, the cells walk without Echo::advance.
        const Walk wa = steadyWalk(a), wp = steadyWalk(p), wb = steadyWalk(b);
        const int steps = std::min({wa.steps, wp.steps, wb.steps, count - i});
        for (int j = 0; j < steps; ++j)
        {
            step(i + j, make4(wa.read[j], wp.read[j], wb.read[j], 0.0f), into);
            wa.write[j] = into[0];
            wp.write[j] = into[1];
            wb.write[j] = into[2];
        }
        if (steps > 0)
        {
            a.writeIndex += steps, p.writeIndex += steps, b.writeIndex += steps;
            i += steps;
            continue;
        }
        step(i, make4(a.ring[a.advance()], p.ring[p.advance()], b.ring[b.advance()], 0.0f), into);
        a.write(into[0]);
        p.write(into[1]);
        b.write(into[2]);
        ++i;
    }
    alignas(16) float kept1[4], kept2[4];
    store(kept1, lowpass1);
    store(kept2, lowpass2);
    a.lowpass1 = kept1[0], p.lowpass1 = kept1[1], b.lowpass1 = kept1[2];
    a.lowpass2 = kept2[0], p.lowpass2 = kept2[1], b.lowpass2 = kept2[2];
    preOut = lane(last, 1);
}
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
    if (count > 0)
    {
        first[0] = a.run(first[0]);
        float preOut = p.run(other[0]);
        runLinesInLanes(a, p, b, first, other, wet, count, preOut);
        wet[count - 1] = b.run(preOut);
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
    if (target == ringOutFrom.target && feedback == ringOutFrom.feedback) return;
    workOutRingOut(target, feedback);
    ringOutFrom = {target, feedback};
}

void FX_Delay::workOutRingOut(int target, float feedback)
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
