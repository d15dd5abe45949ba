#include "fx/FX_Distort.h"

#include "dsp/Globals.h"

#include <algorithm>
#include <cmath>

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

void FX_Distort::process(float* buffer, int count, float drive, float tone, float crush,
                         float foldAmount)
{
    float g = static_cast<float>(10.0 * std::pow(10.0, 2.5 * drive));
    const float post = static_cast<float>(std::exp2(0.6 - 5.5 * drive));
    const bool crushing = crush > 0.0f;
    // At least one level, so that a crush beyond 1 cannot divide by zero.
    const int levels =
        crushing
            ? std::max(1, static_cast<int>(std::exp2(16.0 * (1.0 - std::min(crush, 1.0f)) + 0.5)))
            : 1;

    if (work.data == nullptr || count > capacity || count < 0) return;
    float* w = work.data;
    std::copy(buffer, buffer + count, w);

    bandLimit.fixedCutoffHz = static_cast<float>(gSampleRate) * kBandLimitCorner;
    bandLimit.process(count, w, nullptr, nullptr, nullptr);

    if (tone != lastTone)
    {
        tuneTone(tone);
        lastTone = tone;
    }
    g *= static_cast<float>(std::pow(10.0, (0.5 - tone) * 0.4));
    toneEq.process(w, count);

    const bool folding = foldAmount > 1.1f;
    float held = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        float x;
        if (crushing && i % kCrushHold != 0)
            x = held;
        else
            x = held = w[i];
        if (crushing) x = std::ceil(x * levels) / levels;
        if (folding) x = fold(x * foldAmount);
        const float z = std::clamp(x * g, -kClip, kClip);
        buffer[i] = (z - 0.1f * z * z * z) * post;
    }
}

void FX_Distort::clearHistory()
{
    bandLimit.clearHistory();
    toneEq.clearHistory();
}
