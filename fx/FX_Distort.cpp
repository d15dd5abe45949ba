#include "fx/FX_Distort.h"

#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "fx/FX_DistortLanes.h"
#include "fx/FX_DistortShaper.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
constexpr int kConstructedCapacity = 1024; // four times a 256-sample piece
constexpr int kCrushHold = 4;              // the crusher takes every fourth sample
constexpr float kClip = 1.8f;
// Corner of the band limit before the shaper, as a fraction of the host
// rate. The filter is designed at the host rate but runs on the four-times
// rate signal, where this corner lies at 4 x 1.51 / 8 = 0.755 of the host
// rate: the shaper then sees little above what the first decimator keeps
// (up to the host rate), so its new harmonics fold back less.
constexpr float kBandLimitCorner = 1.51f / 8.0f;

struct ShaperLanes4 : Lanes4
{
    static V min(V a, V b) { return _mm_min_ps(a, b); } // a < b ? a : b
};

// The triangle wave through the origin with slope +-1, peaks +-0.5, period 2.
float fold(float u)
{
    if (u >= -0.5f && u <= 0.5f) return u;
    const bool rising = u > 0.5f;
    const float r = rising ? u - 0.5f : -u - 0.5f;
    const float n = std::floor(r);
    const float frac = r - n;
    const bool odd = std::fmod(n, 2.0f) != 0.0f;
    return (rising && !odd) || (!rising && odd) ? 0.5f - frac : frac - 0.5f;
}

// Both channels' band limits and tone EQs in one loop, first and second
// into the work buffers. The tone EQ runs one sample behind the band limit,
// so that within a pass of the loop the two do not wait on each other and
// their recursions overlap.
template <int Sections>
void bandLimitAndTone(Filter& limitA, Filter& limitB, FX_EQ& toneA, FX_EQ& toneB,
                      const float* first, const float* second, float* workA, float* workB,
                      int count)
{
    if (count <= 0) return;
    Filter::LockStep<Sections> band(limitA, limitB);
    FX_EQ::Pair tone(toneA, toneB);
    auto input = [&](int i)
    { return _mm_unpacklo_ps(_mm_set_ss(first[i]), _mm_set_ss(second[i])); };
    auto keep = [&](int i, __m128 out)
    {
        workA[i] = _mm_cvtss_f32(out);
        workB[i] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    };
    __m128 limited = band.step(0, input(0));
    for (int i = 1; i < count; ++i)
    {
        const __m128 next = band.step(i, input(i));
        keep(i - 1, tone.run(limited));
        limited = next;
    }
    keep(count - 1, tone.run(limited));
    band.finish();
    tone.keepStates(toneA, toneB);
}
// A stage of BandToneLanes from a section's coefficients and its two
// channels' states.
void setStage(BandToneLanes& lanes, int stage, double b0, double b1, double b2, double a1,
              double a2)
{
    for (int lane = 2 * stage; lane < 2 * stage + 2; ++lane)
    {
        lanes.b0[lane] = b0;
        lanes.b1[lane] = b1;
        lanes.b2[lane] = b2;
        lanes.a1[lane] = a1;
        lanes.a2[lane] = a2;
    }
}

// Band-limit section s of a design as stage s: y = w1 + v, so b0 = 1.
void setLimitStage(BandToneLanes& lanes, int s, const double coefficients[4])
{
    setStage(lanes, s, 1.0, coefficients[2], coefficients[3], coefficients[0], coefficients[1]);
}

// bandLimitAndTone<2> on the AVX2 kernel: the same results, with the five
// stages side by side. The kernel runs between the band limit's designs;
// a design that changes the coefficients reaches the second section one
// step after the first, with the sample it designed for.
void bandLimitAndToneInLanes(Filter& limitA, Filter& limitB, FX_EQ& toneA, FX_EQ& toneB,
                             const float* first, const float* second, float* workA, float* workB,
                             int count)
{
    if (count <= 0) return;
    if (limitA.drive == 0.0f) limitA.drive = limitB.drive = 0.001f;
    BandToneLanes lanes;
    lanes.inputGain = limitA.inputGain();
    lanes.outputScale = limitA.outputScale();
    lanes.gain = limitA.gain;
    lanes.gainStep = limitA.gainStep;
    const Filter* limits[2] = {&limitA, &limitB};
    const FX_EQ* tones[2] = {&toneA, &toneB};
    for (int s = 0; s < 2; ++s)
    {
        setLimitStage(lanes, s, limitA.coefficients[s]);
        for (int c = 0; c < 2; ++c)
        {
            lanes.s1[2 * s + c] = limits[c]->history[s][0];
            lanes.s2[2 * s + c] = limits[c]->history[s][1];
        }
    }
    for (int band = 0; band < 3; ++band)
    {
        const int stage = 2 + band;
        for (int c = 0; c < 2; ++c)
        {
            const FX_EQ& eq = *tones[c];
            const float* own = band == 0 ? eq.low : band == 1 ? eq.peak : eq.high;
            const float* state = band == 0 ? eq.lowState : band == 1 ? eq.peakState : eq.highState;
            const int lane = 2 * stage + c;
            lanes.b0[lane] = own[2];
            lanes.b1[lane] = own[3];
            lanes.b2[lane] = own[4];
            lanes.a1[lane] = own[0];
            lanes.a2[lane] = own[1];
            lanes.s1[lane] = state[0];
            lanes.s2[lane] = state[1];
        }
    }

    int samplesToDesign = limitA.samplesToDesign;
    for (int n = 0; n < count;)
    {
        // Step n counts towards the next design as Filter::LockStep::step does.
        int steps = 1;
        if (--samplesToDesign <= 0)
        {
            limitA.gain = lanes.gain;
            double secondBefore[4];
            std::copy(limitA.coefficients[1], limitA.coefficients[1] + 4, secondBefore);
            limitA.designFixed(n);
            samplesToDesign = limitA.samplesToDesign;
            lanes.gainStep = limitA.gainStep;
            setLimitStage(lanes, 0, limitA.coefficients[0]);
            if (!std::equal(secondBefore, secondBefore + 4, limitA.coefficients[1]))
            {
                runBandToneAvx2(lanes, first, second, workA, workB, n, n + 1, count);
                setLimitStage(lanes, 1, limitA.coefficients[1]);
                ++n;
                steps = 0;
            }
        }
        // The steps after it up to the next design.
        const int free = std::max(std::min(count - n - steps, samplesToDesign - 1), 0);
        runBandToneAvx2(lanes, first, second, workA, workB, n, n + steps + free, count);
        samplesToDesign -= free;
        n += steps + free;
    }
    runBandToneAvx2(lanes, first, second, workA, workB, count, count + BandToneLanes::kLatency,
                    count);

    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c)
        {
            Filter& f = c == 0 ? limitA : limitB;
            f.history[s][0] = lanes.s1[2 * s + c];
            f.history[s][1] = lanes.s2[2 * s + c];
        }
    limitA.gain = lanes.gain;
    limitA.samplesToDesign = samplesToDesign;
    limitA.shareDesignWith(limitB);
    for (int band = 0; band < 3; ++band)
        for (int c = 0; c < 2; ++c)
        {
            FX_EQ& eq = c == 0 ? toneA : toneB;
            float* state = band == 0 ? eq.lowState : band == 1 ? eq.peakState : eq.highState;
            state[0] = static_cast<float>(lanes.s1[2 * (2 + band) + c]);
            state[1] = static_cast<float>(lanes.s2[2 * (2 + band) + c]);
        }
}
} // namespace

FX_Distort::FX_Distort()
{
    toneEq.rateMultiplier = 4;
    toneEq.setHigh(0.0f);
    toneEq.setMid(0.0f);
    toneEq.setLow(-4.0f);
    bandLimit.setType(kLowPass2, 0.5f, 0.1f);
    work.allocate(kConstructedCapacity);
    capacity = kConstructedCapacity;
}

void FX_Distort::setBlockSize(int blockSize)
{
    capacity = 4 * std::max(blockSize, 0);
    work.allocate(capacity);
}

void FX_Distort::retune()
{
    toneEq.retune();
}

void FX_Distort::tuneTone(float tone)
{
    if (tone > 0.5f)
    {
        toneEq.setHigh((tone - 0.5f) * 12.0f);
        toneEq.setMid((tone - 0.5f) * 8.0f);
        toneEq.setLow(-4.0f);
    }
    else
    {
        toneEq.setHigh(0.0f);
        toneEq.setMid(0.0f);
        toneEq.setLow((tone - 0.5f) * -16.0f - 4.0f);
    }
}

struct FX_Distort::Shape
{
    float gain;
    float post;
    bool crushing;
    int levels;
    bool folding;
    float foldAmount;
};

FX_Distort::Shape FX_Distort::shapeFor(float drive, float tone, float crush, float foldAmount)
{
    Shape shape;
    shape.gain = static_cast<float>(10.0 * std::pow(10.0, 2.5 * drive));
    shape.gain *= static_cast<float>(std::pow(10.0, (0.5 - tone) * 0.4));
    shape.post = static_cast<float>(std::exp2(0.6 - 5.5 * drive));
    shape.crushing = crush > 0.0f;
    // At least one level, so that a crush beyond 1 cannot divide by zero.
    shape.levels =
        shape.crushing
            ? std::max(1, static_cast<int>(std::exp2(16.0 * (1.0 - std::min(crush, 1.0f)) + 0.5)))
            : 1;
    shape.folding = foldAmount > 1.1f;
    shape.foldAmount = foldAmount;
    return shape;
}

void FX_Distort::followTone(float tone)
{
    if (tone != lastTone)
    {
        tuneTone(tone);
        lastTone = tone;
    }
}

void FX_Distort::shapeInto(float* buffer, int count, const Shape& shape) const
{
    const float* w = work.data;
    const float g = shape.gain, post = shape.post;
    if (!shape.crushing && !shape.folding)
    {
        // The common case eight or four samples at a time, then one by one.
        int i =
            activeSimdPath() == SimdPath::Avx2 ? shapeAvx2(w, buffer, count, g, post, kClip) : 0;
        i += shapeIn<ShaperLanes4>(w + i, buffer + i, count - i, g, post, kClip);
        for (; i < count; ++i)
        {
            const float z = std::clamp(w[i] * g, -kClip, kClip);
            buffer[i] = (z - 0.1f * z * z * z) * post;
        }
        return;
    }
    float held = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float x;
        if (shape.crushing && i % kCrushHold != 0)
            x = held;
        else
            x = held = w[i];
        if (shape.crushing) x = std::ceil(x * shape.levels) / shape.levels;
        if (shape.folding) x = fold(x * shape.foldAmount);
        const float z = std::clamp(x * g, -kClip, kClip);
        buffer[i] = (z - 0.1f * z * z * z) * post;
    }
}

void FX_Distort::process(float* buffer, int count, float drive, float tone, float crush,
                         float foldAmount)
{
    const Shape shape = shapeFor(drive, tone, crush, foldAmount);
    if (work.data == nullptr || count > capacity || count < 0) return;
    std::copy(buffer, buffer + count, work.data);
    bandLimit.fixedCutoffHz = static_cast<float>(gSampleRate) * kBandLimitCorner;
    bandLimit.process(count, work.data, nullptr, nullptr, nullptr);
    followTone(tone);
    toneEq.process(work.data, count);
    shapeInto(buffer, count, shape);
}

void FX_Distort::processPair(FX_Distort& a, FX_Distort& b, float* first, float* second, int count,
                             float drive, float tone, float crush, float foldAmount)
{
    for (const FX_Distort* d : {&a, &b})
        if (d->work.data == nullptr || count > d->capacity || count < 0)
        {
            a.process(first, count, drive, tone, crush, foldAmount);
            b.process(second, count, drive, tone, crush, foldAmount);
            return;
        }
    const Shape shape = shapeFor(drive, tone, crush, foldAmount);
    a.bandLimit.fixedCutoffHz = b.bandLimit.fixedCutoffHz =
        static_cast<float>(gSampleRate) * kBandLimitCorner;
    a.followTone(tone);
    b.followTone(tone);
    if (!Filter::pairsInLockStep(a.bandLimit, b.bandLimit))
    {
        std::copy(first, first + count, a.work.data);
        std::copy(second, second + count, b.work.data);
        Filter::processPair(a.bandLimit, b.bandLimit, count, a.work.data, b.work.data);
        FX_EQ::processPair(a.toneEq, b.toneEq, a.work.data, b.work.data, count);
    }
    else if (a.bandLimit.sections == 1)
        bandLimitAndTone<1>(a.bandLimit, b.bandLimit, a.toneEq, b.toneEq, first, second,
                            a.work.data, b.work.data, count);
    else if (a.bandLimit.sections == 2 && activeSimdPath() == SimdPath::Avx2)
        bandLimitAndToneInLanes(a.bandLimit, b.bandLimit, a.toneEq, b.toneEq, first, second,
                                a.work.data, b.work.data, count);
    else if (a.bandLimit.sections == 2)
        bandLimitAndTone<2>(a.bandLimit, b.bandLimit, a.toneEq, b.toneEq, first, second,
                            a.work.data, b.work.data, count);
    else
        bandLimitAndTone<3>(a.bandLimit, b.bandLimit, a.toneEq, b.toneEq, first, second,
                            a.work.data, b.work.data, count);
    a.shapeInto(first, count, shape);
    b.shapeInto(second, count, shape);
}

void FX_Distort::clearHistory()
{
    bandLimit.clearHistory();
    toneEq.clearHistory();
}
