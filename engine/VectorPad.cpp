#include "engine/VectorPad.h"
#include "dsp/SafeMath.h"

#include "dsp/Globals.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace
{
constexpr int kShortestStep = 300;
constexpr int kLongestStep = 44100;
constexpr float kSnapDistance = 0.00001f;

float clampUnit(float v)
{
    return clampOrLow(v, 0.0f, 1.0f);
}

float distanceToCorner(VectorPoint p, int corner)
{
    const float dx = p.x - kVectorPadCorners[corner].x;
    const float dy = p.y - kVectorPadCorners[corner].y;
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

float vectorPadWeight(float d)
{
    const float w = 0.75f - d;
    if (w <= 0.001f) return 0.001f;
    if (w >= 1.0f) return 1.0f;
    return w;
}

void VectorPad::restart()
{
    pointIndex = 0;
    samplesToNextStep = 1;
    recording = 0;
    for (int k = 0; k < 3; ++k)
    {
        target[k] = current[k] = vectorPadWeight(distanceToCorner({0.5f, 0.5f}, k));
        slope[k] = 0.0f;
    }
}

int VectorPad::stepLength() const
{
    // Compared as a float so that a NaN rate gives the shortest step.
    const float samples = static_cast<float>(gSampleRate) * 0.1f * *playRatePtr;
    if (!(samples > kShortestStep)) return kShortestStep;
    if (samples >= kLongestStep) return kLongestStep;
    return static_cast<int>(samples);
}

VectorPoint VectorPad::nextPoint()
{
    if (pointIndex > kVectorPathPoints - 1) pointIndex = kVectorPathPoints - 1;
    if (recording)
    {
        if (*padXPtr == -1.0f) return {pathXPtr[pointIndex], pathYPtr[pointIndex]};
        const VectorPoint p{*padXPtr, *padYPtr};
        pathXPtr[pointIndex] = p.x;
        pathYPtr[pointIndex] = p.y;
        pointIndex += 1;
        if (pointIndex >= kVectorPathPoints - 1)
        {
            pointIndex = kVectorPathPoints - 1;
            recording = 0;
        }
        *pathLengthPtr = pointIndex + 1;
        return p;
    }
    if (pointIndex < *pathLengthPtr - 1)
    {
        const VectorPoint p{pathXPtr[pointIndex], pathYPtr[pointIndex]};
        pointIndex += 1;
        return p;
    }
    if (*padXPtr == -1.0f) return {0.5f, 0.5f};
    return {*padXPtr, *padYPtr};
}

void VectorPad::headFor(VectorPoint p)
{
    p.x = clampUnit(p.x);
    p.y = clampUnit(p.y);
    for (int k = 0; k < 3; ++k)
    {
        target[k] = vectorPadWeight(distanceToCorner(p, k));
        if (std::fabs(target[k] - current[k]) < kSnapDistance)
        {
            current[k] = target[k];
            slope[k] = 0.0f;
        }
        else
            slope[k] = (target[k] - current[k]) / static_cast<float>(samplesToNextStep);
    }
}

bool VectorPad::restsAt(const float* resting) const
{
    // Bit for bit, so that a -0 or NaN weight is refilled like any change.
    for (int k = 0; k < 3; ++k)
        if (std::bit_cast<uint32_t>(resting[k]) != std::bit_cast<uint32_t>(restingValue[k]))
            return false;
    return true;
}

void VectorPad::render(int n)
{
    for (BlockBuffer& w : weights)
    {
        if (n > w.capacity) restingSamples = 0;
        w.grow(n);
    }
    if (pathXPtr == nullptr || pathYPtr == nullptr || n < 1) return;
    int pos = 0;
    int rest = n;
    while (pos < n)
    {
        int chunk;
        if (samplesToNextStep > rest)
        {
            chunk = rest;
            samplesToNextStep -= rest;
        }
        else
        {
            // The new step's ramp already covers the chunk that ends the old one.
            chunk = samplesToNextStep;
            samplesToNextStep = stepLength();
            rest -= chunk;
            headFor(nextPoint());
        }
        // The three ramps in one loop: three independent running sums
        // overlap where one alone would wait on each add.
        double value0 = current[0], value1 = current[1], value2 = current[2];
        const double step0 = slope[0], step1 = slope[1], step2 = slope[2];
        if (step0 == 0.0 && step1 == 0.0 && step2 == 0.0)
        {
            // Resting weights, the usual case: adding zero keeps each value.
            const float resting[3] = {static_cast<float>(value0), static_cast<float>(value1),
                                      static_cast<float>(value2)};
            const int end = pos + chunk;
            const bool extends = restsAt(resting) && pos <= restingSamples;
            const int from = extends ? std::clamp(static_cast<int>(restingSamples), pos, end) : pos;
            for (int k = 0; k < 3; ++k)
                std::fill(weights[k].out + from, weights[k].out + end, resting[k]);
            if (extends)
                restingSamples = std::max(static_cast<int>(restingSamples), end);
            else if (pos == 0)
            {
                restingSamples = end;
                std::copy(resting, resting + 3, restingValue);
            }
            else
                restingSamples = std::min(static_cast<int>(restingSamples), pos);
        }
        else
        {
            restingSamples = std::min(static_cast<int>(restingSamples), pos);
            float* out0 = weights[0].out + pos;
            float* out1 = weights[1].out + pos;
            float* out2 = weights[2].out + pos;
            for (int j = 0; j < chunk; ++j)
            {
                out0[j] = static_cast<float>(value0);
                out1[j] = static_cast<float>(value1);
                out2[j] = static_cast<float>(value2);
                value0 += step0;
                value1 += step1;
                value2 += step2;
            }
        }
        current[0] = static_cast<float>(value0);
        current[1] = static_cast<float>(value1);
        current[2] = static_cast<float>(value2);
        pos += chunk;
    }
}
