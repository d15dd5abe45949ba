// Clamps that also tame NaN. Values from hosts, chunks, preset files and
// runaway modulation sums pass through these wherever they become an index,
// a count or a length, so that no input can reach outside a table.
#pragma once

#include <cstdint>

// lo..hi, with NaN taken as lo.
inline float clampOrLow(float v, float lo, float hi)
{
    if (!(v > lo)) return lo;
    return v < hi ? v : hi;
}

// trunc(x) limited to lo..hi, with NaN taken as lo; the compare comes before
// the conversion, so a huge value cannot overflow it.
inline int32_t truncateClamped(float x, int32_t lo, int32_t hi)
{
    if (!(x > static_cast<float>(lo))) return lo;
    if (x >= static_cast<float>(hi)) return hi;
    return static_cast<int32_t>(x);
}
