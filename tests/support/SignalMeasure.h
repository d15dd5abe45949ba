// Test signals and measurements shared by the test suites: sines, impulses,
// the level of one frequency (Hann-windowed DFT bin), RMS, decibels, and the
// frequency read from zero crossings.
#pragma once

#include <cmath>
#include <cstddef>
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

// RMS of x[begin .. end-1]; 0 for an empty range.
inline double rms(const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

// Frequency in cycles per sample from the rising zero crossings of
// x[begin .. end-1], interpolated between samples; 0 with fewer than two.
inline double crossingsPerSample(const std::vector<float>& x, size_t begin, size_t end)
{
    double first = -1.0, last = -1.0;
    int cycles = 0;
    for (size_t i = begin + 1; i < end; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++cycles;
            last = t;
        }
    return cycles > 0 ? cycles / (last - first) : 0.0;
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
