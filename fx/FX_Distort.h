// The distortion of one four-times-rate mix buffer, in place: a fixed
// band-limiting low-pass, a tone EQ, a sample-and-hold bit crusher, a
// triangle wave folder, a drive gain, a hard clip at 1.8 and a cubic shaper
// with make-up gain. There is no dry path.
#pragma once

#include "dsp/Buffers.h"
#include "dsp/Filter.h"
#include "fx/FX_EQ.h"

#include <cstdint>

class FX_Distort
{
public:
    AlignedBuffer work;            // work.data is the work buffer
    int32_t capacity = 0;          // floats in the work buffer
    FX_EQ toneEq;                  // designed for four times the host rate
    float lastTone = kToneUntuned; // the tone toneEq was last tuned for
    Filter bandLimit;

    static constexpr float kToneUntuned = -1000.0f; // no tone value equals it

    FX_Distort();

    // Work room for blocks of up to blockSize host samples (4 * blockSize floats).
    void setBlockSize(int blockSize);
    // Redesigns the tone EQ, with its current settings, for the current gSampleRate.
    void retune();
    // count four-times-rate samples in place; drive, tone and crush 0..1,
    // fold 1..33 (32 * rectify + 1). A count above capacity is left untouched.
    void process(float* buffer, int count, float drive, float tone, float crush, float fold);
    // The two buffers of a stereo pair through a and b, each exactly as
    // process() would, with the band limits and tone EQs run in lock step.
    static void processPair(FX_Distort& a, FX_Distort& b, float* first, float* second, int count,
                            float drive, float tone, float crush, float fold);
    // Forgets the signal so far (band limit and tone EQ memories); the
    // tuning stays.
    void clearHistory();

private:
    struct Shape;
    static Shape shapeFor(float drive, float tone, float crush, float fold);
    // The tone EQ tuned for tone, once per change.
    void followTone(float tone);
    // The crusher, folder, drive, clip and shaper from the work buffer into buffer.
    void shapeInto(float* buffer, int count, const Shape& shape) const;
    void tuneTone(float tone);
};
