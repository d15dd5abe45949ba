// The writer through which one voice render fills that voice's destination
// buffers. Within one render the first write to a destination
// replaces the buffer's content and every later write adds
// to it; a destination nobody wrote reads as absent (a null buffer).
// The filter bank's inputs (cutoffs, resonances, filter mix and pan) are
// read only at its control steps, every kFilterBankControlStep samples
// from the first: only those samples of them are written, the others hold
// whatever they held.
#pragma once

#include "dsp/Buffers.h"
#include "engine/ModNames.h"

#include <cstdint>

constexpr int modIndex(ModSource s)
{
    return static_cast<int>(s);
}
constexpr int modIndex(ModDestination d)
{
    return static_cast<int>(d);
}

// A slot takes part when both ends are set and in range.
inline bool modSlotComplete(int source, int destination)
{
    return source > 0 && source < kNumModSources && destination > 0 &&
           destination < kNumModDestinations;
}

// The destinations the filter bank reads only at its control steps (the
// cutoffs, resonances, filter mix and pan).
bool readAtControlStepsOnly(ModDestination d);

// Writes destinations for one voice render of n host samples.
struct ModDestinationWriter
{
    ModBuffer* buffers; // the voice's kNumModDestinations buffers
    int n;
    uint8_t written[kNumModDestinations] = {};

    ModDestinationWriter(ModBuffer* destinationBuffers, int count)
        : buffers(destinationBuffers), n(count)
    {
    }

    bool isWritten(ModDestination d) const { return written[modIndex(d)] != 0; }
    // The destination's samples when this render wrote it, else null.
    float* buffer(ModDestination d) const
    {
        return isWritten(d) ? buffers[modIndex(d)].out : nullptr;
    }

    // scale * source[i], or source[i] itself when scale is exactly 1.
    void writeScaled(ModDestination d, const float* source, float scale);
    void writeConstant(ModDestination d, float value);
    // scale * source[i] + offset in one pass over the buffer: the sum of
    // writeScaled(d, source, scale) and then offset, rounded in that order.
    void writeScaledWithOffset(ModDestination d, const float* source, float scale, float offset);

private:
    // Grows the buffer for n samples; true when the write replaces.
    bool begin(ModDestination d);
};
