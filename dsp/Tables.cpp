#include "dsp/Tables.h"

#include "dsp/Globals.h"

#include <cmath>
#include <cstdint>
#include <cstring>

float exp2Table[kExp2TableSize];
float saturationCurve[kSaturationCurveSize];

void buildExp2Table()
{
    for (int i = 0; i < kExp2TableSize; ++i)
        exp2Table[i] = static_cast<float>(std::pow(2.0, (i - 2048) / 2048.0));
}

void buildSaturationCurve()
{
    for (int i = 0; i < kSaturationCurveSize; ++i)
    {
        const double x = i / 16.0 - 4.0;
        const double a = 1.0 + std::exp(-0.75 * std::sqrt(std::fabs(x)));
        saturationCurve[i] = static_cast<float>(2.0 * (std::exp(x) - std::exp(-x * a)) /
                                                (std::exp(x) + std::exp(-x)));
    }
}

float fastExp2(float x)
{
    // Non-finite or huge sums (runaway modulation) must not reach the
    // exponent arithmetic: NaN counts as 0, the range is +-64 octaves.
    if (!(x == x)) x = 0.0f;
    if (x > 64.0f)
        x = 64.0f;
    else if (x < -64.0f)
        x = -64.0f;
    const int32_t n = static_cast<int32_t>(x);
    const int32_t k = static_cast<int32_t>((x - static_cast<float>(n)) * 2048.0f);
    const int32_t j = (k + 2048) & 4095;
    uint32_t bits;
    std::memcpy(&bits, &exp2Table[j], sizeof bits);
    bits += static_cast<uint32_t>(n) << 23;
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

float saturate(float v)
{
    const double u = (static_cast<double>(v) * 0.25 + 1.0) * 64.0;
    int k;
    double w;
    if (u < 0.0)
    {
        k = 0;
        w = u;
    }
    else
    {
        // Clamp before converting: neither a huge input nor NaN may reach the
        // conversion, whose result would index far outside the table.
        k = u < 126.0 ? static_cast<int>(u) : 126;
        w = u - k;
    }
    const double lo = saturationCurve[k];
    const double hi = saturationCurve[k + 1];
    return static_cast<float>(lo + w * (hi - lo));
}

float paramToSamples(float x)
{
    return static_cast<float>(gSampleRate) * (x * x * 10.0f);
}
