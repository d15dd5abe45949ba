// The distortion's band limit (two sections) and tone EQ (three bands) for
// both channels of a stereo pair as five stages side by side, for the AVX2
// kernel in fx/FX_DistortAvx2.cpp. Every stage is one transposed direct form
// II section, y = b0 x + s1, s1 = b1 x + s2 - a1 y, s2 = b2 x - a2 y, run in
// that order with each product rounded before it is added, so each lane
// gives exactly what the one-section-at-a-time loops give. Stage k works k
// samples behind the input: within one step no stage waits on another, and
// the five recursions overlap instead of running one after the other.
#pragma once

// Lane 2k + c holds stage k of channel c: stages 0 and 1 are the band
// limit's sections (b0 = 1, unrounded states), stages 2..4 the tone EQ's low,
// peak and high bands (states rounded to float after each step). Twelve lanes
// fill three vectors of four; the last two are spare.
struct BandToneLanes
{
    static constexpr int kStages = 5;
    static constexpr int kLanes = 12;
    static constexpr int kLatency = kStages - 1; // steps from a sample's input to its output

    alignas(32) double b0[kLanes] = {}, b1[kLanes] = {}, b2[kLanes] = {};
    alignas(32) double a1[kLanes] = {}, a2[kLanes] = {};
    alignas(32) double s1[kLanes] = {}, s2[kLanes] = {};
    // The last output of stages 0..3, the next stage's input; the last
    // stage's goes straight out.
    alignas(32) double y[kLanes] = {};
    double gain = 0.0; // the band limit's gain ramp, as of the last sample in
    double gainStep = 0.0;
    double inputGain = 0.0;   // the band limit's input gain
    double outputScale = 0.0; // the band limit's output scale
};

// Steps from .. to - 1 of a block of count samples (the block takes count +
// kLatency steps): step n takes sample n of first and second in and puts
// sample n - kLatency of the EQ's output into outFirst and outSecond. Stages
// that would work on a sample outside the block keep their states.
void runBandToneAvx2(BandToneLanes& lanes, const float* first, const float* second, float* outFirst,
                     float* outSecond, int from, int to, int count);

// The distortion's shaper without crush or fold (the clip at +-clip and the
// cubic, as FX_Distort::shapeInto's four-lane loop), eight samples at a
// time on AVX2 over the longest multiple of eight of count; returns how
// many it did.
int shapeAvx2(const float* work, float* out, int count, float gain, float post, float clip);
