// Test signals and measurements shared by the filter and effect tests: sines,
// impulses, the level of one frequency (Hann-windowed DFT bin), RMS, decibels.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

namespace measure
{
inline std::vector<float> sine(double hz, double sampleRate, int count, double amplitude = 1.0)
{
    std::vector<float> out(count);
    for (int i = 0; i < count; ++i)
        out[i] =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / sampleRate));
    return out;
}

inline std::vector<float> impulse(int count, float height = 1.0f)
{
    std::vector<float> out(count, 0.0f);
    out[0] = height;
    return out;
}

// Peak amplitude of the hz component of x[begin .. begin+count-1].
inline double amplitudeAt(const std::vector<float>& x, double hz, double sampleRate, int begin,
                          int count)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (count - 1));
        const double phase = 2.0 * std::numbers::pi * hz * (begin + i) / sampleRate;
        re += w * x[begin + i] * std::cos(phase);
        im -= w * x[begin + i] * std::sin(phase);
        windowSum += w;
    }
    return 2.0 * std::hypot(re, im) / windowSum;
}

inline double rms(const std::vector<float>& x, int begin, int count)
{
    double sum = 0.0;
    for (int i = begin; i < begin + count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / count);
}

inline double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Index of the largest magnitude in x[begin .. end-1].
inline int peakIndex(const std::vector<float>& x, int begin, int end)
{
    int best = begin;
    for (int i = begin; i < end; ++i)
        if (std::fabs(x[i]) > std::fabs(x[best])) best = i;
    return best;
}
} // namespace measure
