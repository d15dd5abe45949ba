// The distortion's shaper without crush or fold (the clip at +-clip, the
// cubic and the make-up gain of FX_Distort::shapeInto) over a lane type L
// with Lanes4's interface (dsp/Simd.h, or Lanes8 of dsp/SimdAvx2.h) and a
// min(a, b) that gives a < b ? a : b: one kernel for the four-lane loop and
// the eight-lane AVX2 one, each lane as the scalar loop works its sample. A
// file built for AVX2 includes this after its target switch, with its own
// lane type, so that each build of the kernel stays its own.
#pragma once

// The longest multiple of L::width of count samples of work shaped into
// out; returns how many.
template <class L>
int shapeIn(const float* work, float* out, int count, float gain, float post, float clip)
{
    using V = typename L::V;
    const V g = L::set(gain), p = L::set(post), tenth = L::set(0.1f);
    const V high = L::set(clip), low = L::set(-clip);
    int i = 0;
    for (; i + L::width <= count; i += L::width)
    {
        // max(lo, min(hi, v)) is std::clamp(v, lo, hi) exactly, not-a-number
        // included.
        const V z = L::max(low, L::min(high, L::mul(L::loadUnaligned(work + i), g)));
        const V cube = L::mul(L::mul(L::mul(tenth, z), z), z);
        L::storeUnaligned(out + i, L::mul(L::sub(z, cube), p));
    }
    return i;
}
