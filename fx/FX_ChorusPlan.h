// The chorus's plan of up to 64 samples: what each sample needs for the
// ring, worked out before the ring work of each sample in order (see
// FX_ChorusDelay::process), shared with the AVX2 kernel of its quadratics
// in fx/FX_ChorusAvx2.cpp.
#pragma once

#include <cstdint>

// Samples planned at a time: their arithmetic that does not touch the ring,
// four samples to a vector (eight with AVX2), before the ring work of each
// sample in order.
constexpr int kPlanSamples = 64;

// What one sample of a plan needs for the ring.
struct ChorusPlan
{
    alignas(32) float x[kPlanSamples];     // input with the offset
    alignas(32) float speed[kPlanSamples]; // b
    alignas(32) float head[kPlanSamples];  // headPos before the step
    alignas(32) int32_t index[kPlanSamples];
    alignas(32) int32_t first[kPlanSamples];
    alignas(32) int32_t passed[kPlanSamples];
    // The read's weights of cells p + 1, p and p + 2.
    alignas(32) float w1[kPlanSamples], w0[kPlanSamples], w2[kPlanSamples];
    // The passed cells' start value and first two differences.
    alignas(32) float v[kPlanSamples], d[kPlanSamples], e[kPlanSamples];
};

// The sample before a plan (the chorus's state), for the quadratics.
struct ChorusBefore
{
    float input, input2, speed, head; // x1, x2, the speed and head of the sample before
};

// The read weights and the quadratics of samples 0 .. count - 1 (a multiple
// of eight) of a plan on AVX2, exactly as the four-lane loop in
// FX_ChorusDelay::process works them out.
void chorusQuadraticsAvx2(ChorusPlan& plan, int count, const ChorusBefore& before, float cellCount);
