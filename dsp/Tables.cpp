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
