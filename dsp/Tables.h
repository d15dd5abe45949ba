// Shared numeric helpers: the power of two by table (pitch and cutoff), the
// asymmetric saturation curve, parameter-to-length conversion and the silent
// diagnostic hook. The tables are process-wide and written only while an
// instance is being constructed.
#pragma once

#include <bit>
#include <cstdint>

constexpr int kExp2TableSize = 4097;
constexpr int kSaturationCurveSize = 128;

extern float exp2Table[kExp2TableSize];
extern float saturationCurve[kSaturationCurveSize];

// Entry i = 2^((i - 2048) / 2048).
void buildExp2Table();
// Entry i = f(i / 16 - 4), f(x) = 2 (e^x - e^(-a x)) / (e^x + e^-x), a = 1 + e^(-0.75 sqrt|x|).
void buildSaturationCurve();

// 2^x with the octave fraction quantised to 1/2048 toward zero. Arguments are
// held within +-64 octaves so that no modulation sum leaves the float range.
// Inline and without branches, so that a loop of them over oscillator lanes
// becomes vector code.
inline float fastExp2(float x)
{
    // Non-finite or huge sums (runaway modulation) must not reach the
    // exponent arithmetic: NaN counts as 0, the range is +-64 octaves.
    x = x == x ? x : 0.0f;
    x = x > 64.0f ? 64.0f : x;
    x = x < -64.0f ? -64.0f : x;
    const int32_t n = static_cast<int32_t>(x);
    const int32_t k = static_cast<int32_t>((x - static_cast<float>(n)) * 2048.0f);
    const int32_t j = (k + 2048) & 4095;
    const uint32_t bits = std::bit_cast<uint32_t>(exp2Table[j]) + (static_cast<uint32_t>(n) << 23);
    return std::bit_cast<float>(bits);
}

// The saturation curve at v, continued as straight lines beyond both ends.
float saturate(float v);

// A parameter value 0..1 as a length in samples, 0 to ten seconds (quadratic).
float paramToSamples(float x);

// Diagnostics go nowhere.
inline void trace(const char* /*text*/, double /*number*/) {}
