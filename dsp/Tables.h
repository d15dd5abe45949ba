// Shared numeric helpers: the power of two by table (pitch and cutoff), the
// asymmetric saturation curve, parameter-to-length conversion and the silent
// diagnostic hook. The tables are process-wide and written only while an
// instance is being constructed.
#pragma once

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
float fastExp2(float x);

// The saturation curve at v, continued as straight lines beyond both ends.
float saturate(float v);

// A parameter value 0..1 as a length in samples, 0 to ten seconds (quadratic).
float paramToSamples(float x);

// Diagnostics go nowhere.
inline void trace(const char* /*text*/, double /*number*/) {}
