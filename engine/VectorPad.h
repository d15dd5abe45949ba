// The vector pad of one voice: three corner points of the unit square each
// get a weight that falls with the distance of a position from them, and the
// voice scales its three oscillators by those weights. The position comes
// from the recorded vector path (played once per note, one point per control
// step) or, after the path, from the pad position the editor sets. While a
// pad records, each control step stores the pad position as the next path
// point instead. Path, pad position, path length and play rate belong to the
// engine; every voice's pad reads them through pointers.
#pragma once

#include "dsp/Buffers.h"

#include <bit>
#include <cstdint>

constexpr int kVectorPathPoints = 128;

struct VectorPoint
{
    float x;
    float y;
};

// The pad's rest point (0.407767, 0.491071).
constexpr VectorPoint kVectorPadRest{std::bit_cast<float>(0x3ED0C6D6u),
                                     std::bit_cast<float>(0x3EFB6DA8u)};

// Corners of weights 1, 2 and 3 ("VPad1" to "VPad3").
constexpr VectorPoint kVectorPadCorners[3] = {{0.165f, 0.152f}, {0.165f, 0.857f}, {0.835f, 0.491f}};

// Weight of a corner at distance d: 0.75 - d within 0.001 .. 1.
float vectorPadWeight(float d);

struct VectorPad
{
    BlockBuffer weights[3]; // one host-rate weight per sample, corners 1 to 3
    float* pathXPtr = nullptr;
    float* pathYPtr = nullptr;
    float* padXPtr = nullptr;
    float* padYPtr = nullptr;
    int32_t* pathLengthPtr = nullptr;
    float* playRatePtr = nullptr;
    float target[3] = {0.5f, 0.5f, 0.5f};
    float current[3] = {0.5f, 0.5f, 0.5f};
    float slope[3] = {};
    uint8_t recording = 0;
    int32_t pointIndex = 127; // next path point to play or record
    int32_t samplesToNextStep = 0;
    // Resting weights fill their samples with one value each; while they
    // stay so, later blocks find those values in place: the first
    // restingSamples samples of the weights hold restingValue. Code that
    // gives the weights new storage (allocateFresh) calls weightsReplaced().
    int32_t restingSamples = 0;
    float restingValue[3] = {};

    // Fills n samples of each weight buffer (values already there from a
    // resting block are left in place).
    void render(int n);
    void weightsReplaced() { restingSamples = 0; }
    // A note start: play the path from its first point, weights set at once
    // to those of the pad's centre.
    void restart();

private:
    // Length of the step that begins now, in host samples.
    int stepLength() const;
    // The position of the step that begins now; records it when recording.
    VectorPoint nextPoint();
    void headFor(VectorPoint p);
    // The resting values in place are these.
    bool restsAt(const float* resting) const;
};
