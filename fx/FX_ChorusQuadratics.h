// The chorus plan's read weights and quadratics (see FX_ChorusDelay::process)
// over a lane type L with Lanes4's interface (dsp/Simd.h, or Lanes8 of
// dsp/SimdAvx2.h) and a floatsOf(const int32_t*) that loads L's width of
// ints as floats: one kernel for the four-lane loop and the eight-lane AVX2
// one. Each lane adds, multiplies and divides as the plan's arithmetic does
// for its sample, every product rounded before it is added. A file built
// for AVX2 includes this after its target switch, with its own lane type,
// so that each build of the kernel stays its own.
#pragma once

#include "fx/FX_ChorusDelay.h"
#include "fx/FX_ChorusPlan.h"

// Samples 0 .. count - 1 (a multiple of L::width) of plan.
template <class L>
void chorusQuadraticsIn(ChorusPlan& plan, int count, const ChorusBefore& before, float cellCount)
{
    using V = typename L::V;
    // Inputs, speeds and heads with the sample before the plan in front:
    // element 8 + i is sample i's, so that the samples one and two back
    // are plain loads.
    alignas(32) float x[kPlanSamples + 8], speed[kPlanSamples + 8], head[kPlanSamples + 8];
    x[6] = before.input2;
    x[7] = before.input;
    speed[7] = before.speed;
    head[7] = before.head;
    for (int i = 0; i < count; i += L::width)
    {
        L::store(x + 8 + i, L::load(plan.x + i));
        L::store(speed + 8 + i, L::load(plan.speed + i));
        L::store(head + 8 + i, L::load(plan.head + i));
    }
    const V ahead = L::set(kChorusReadAhead), one = L::set(1.0f), two = L::set(2.0f);
    for (int i = 0; i < count; i += L::width)
    {
        // std::max(u, c) is L::max(c, u), not-a-number included.
        const V t = L::max(
            ahead, L::add(L::sub(L::load(plan.head + i), L::floatsOf(plan.index + i)), ahead));
        const V g = L::sub(one, t);
        L::store(plan.w1 + i, L::mul(L::add(one, g), t));
        L::store(plan.w0 + i, L::mul(g, L::add(one, g)));
        L::store(plan.w2 + i, L::mul(g, t));

        // The sample's input and speed, and the input, speed and head of the
        // one (and two) before.
        const V xi = L::load(plan.x + i), b = L::load(plan.speed + i);
        const V x1 = L::loadUnaligned(x + 7 + i), x2 = L::loadUnaligned(x + 6 + i);
        const V a = L::loadUnaligned(speed + 7 + i);
        const V previousHead = L::loadUnaligned(head + 7 + i);
        V f0 = L::sub(L::sub(L::floatsOf(plan.first + i), previousHead), ahead);
        f0 = L::select(L::lessThan(f0, L::set(-kChorusReadAhead)), L::add(f0, L::set(cellCount)),
                       f0);
        const V ab = L::mul(a, b), bab = L::mul(b, L::add(a, b));
        auto w = [&](V f)
        {
            const V af = L::add(a, f), bf = L::sub(b, f);
            const V first = L::div(L::mul(L::mul(x1, af), bf), ab);
            const V second = L::div(L::mul(L::mul(xi, f), af), bab);
            const V third = L::div(L::mul(L::mul(x2, f), bf), bab);
            return L::sub(L::add(first, second), third);
        };
        const V v = w(f0);
        L::store(plan.v + i, v);
        L::store(plan.d + i, L::sub(w(L::add(f0, one)), v));
        L::store(plan.e + i,
                 L::sub(L::div(L::mul(two, L::add(xi, x2)), bab), L::div(L::mul(two, x1), ab)));
    }
}
