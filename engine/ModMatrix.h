// The writer through which one voice render fills that voice's destination
// buffers. Within one render the first write to a destination
// replaces the buffer's content and every later write adds
// to it; a destination nobody wrote reads as absent (a null buffer).
// The filter bank's inputs (cutoffs, resonances, filter mix and pan) are
// read only at its control steps, every kFilterBankControlStep samples
// from the first: only those samples of them are written, the others hold
// whatever they held. The same holds for a destination the voice names
// the read samples of (readOnlyAt: the oscillators' inputs, which they read
// at their own control steps).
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

// Host samples of one render that the readers of a block read: a rising
// list without repeats, or every sample.
struct ReadList
{
    // The most samples listed; a list that would grow beyond stands for
    // every sample. (A 256-sample render lists 16 filter-bank control steps
    // and at most 10 reads of each oscillator.)
    static constexpr int kCapacity = 64;
    static constexpr int kEvery = -1;
    int count = 0; // kEvery: every sample
    uint16_t at[kCapacity];

    bool every() const { return count == kEvery; }
    void clear() { count = 0; }
    void setEvery() { count = kEvery; }
    void unite(const ReadList& other);
    // Sample 0, then first, first + step and on below end (first >= 0,
    // step > 0).
    void setSteps(int first, int step, int end);
};

// The filter bank's control steps of an n-sample render, into list.
void listFilterBankReads(int n, ReadList& list);

// What a destination buffer holds from earlier renders, kept by its voice:
// the first samples samples all hold value.
struct HeldDestination
{
    float value = 0.0f;
    int32_t samples = 0;
};

// Writes destinations for one voice render of n host samples. A
// destination written only from values that hold over the whole render (a
// constant, a held envelope, a resting pad weight) keeps its one value
// until finish(), which puts it into the buffer, and not at all when the
// buffer holds that value already from earlier renders (told by held).
struct ModDestinationWriter
{
    ModBuffer* buffers; // the voice's kNumModDestinations buffers
    int n;

    // held: kNumModDestinations records kept across renders, or null.
    ModDestinationWriter(ModBuffer* destinationBuffers, int count,
                         HeldDestination* heldDestinations = nullptr)
        : buffers(destinationBuffers), n(count), held(heldDestinations)
    {
    }

    // Starts the writes of a new render of count samples: nothing written,
    // every destination read as readAtControlStepsOnly says.
    void reset(int count);
    // Only the samples in list of d are read (until the next reset); the
    // list stays the caller's and must outlive the writes.
    void readOnlyAt(ModDestination d, const ReadList* list)
    {
        reads[modIndex(d)] = list;
        listed |= bit(d);
    }
    bool isWritten(ModDestination d) const { return (written & bit(d)) != 0; }
    // The destination's samples when this render wrote it, else null
    // (after finish() for a destination written from held values).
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
    // The same two writes of a packed source: values[k] is the source at
    // sample list.at[k], and list names every sample d is read at (not
    // every sample).
    void writeScaledListed(ModDestination d, const float* values, const ReadList& list,
                           float scale);
    void writeScaledWithOffsetListed(ModDestination d, const float* values, const ReadList& list,
                                     float scale, float offset);
    // The same two writes of a source that holds value at every sample.
    void writeScaledHeld(ModDestination d, float value, float scale);
    void writeScaledWithOffsetHeld(ModDestination d, float value, float scale, float offset);
    // True, with its value, while d was written only from held values.
    bool heldValue(ModDestination d, float& value) const;
    // Replaces the held value of such a destination.
    void setHeldValue(ModDestination d, float value) { constant[modIndex(d)] = value; }
    // The buffer of d, grown and marked written, for a caller that writes
    // its n samples itself.
    float* overwrite(ModDestination d);
    // Puts the held values into their buffers.
    void finish();

private:
    // Grows the buffer for n samples and marks it written; true when the
    // write replaces. The buffer's earlier held values are gone.
    bool begin(ModDestination d);
    // write(i) for every sample of d that is read.
    template <typename Write> void forEachReadSample(ModDestination d, Write write) const;
    // Writes every read sample of d with its new value: with.first(i) at the
    // first write, with.onto(earlier, i) onto the value it has so far.
    template <class With> void writeSamples(ModDestination d, With with);
    // The same with the samples and the source's indices given by
    // visit(write), which calls write(sample, index) for each.
    template <class With, class Visit> void writeVisited(ModDestination d, With with, Visit visit);
    // writeSamples of a packed source: index k for sample list.at[k].
    template <class With> void writeListed(ModDestination d, const ReadList& list, With with);
    // The same for values that hold over the render (i unused).
    template <class With> void writeHeld(ModDestination d, With with);

    // One bit per destination (bit modIndex(d)) in the masks below, so that
    // a render's reset is three stores and finish() visits only the
    // pending destinations.
    static_assert(kNumModDestinations <= 32, "the destination masks hold one bit each");
    static constexpr uint32_t bit(ModDestination d) { return uint32_t{1} << modIndex(d); }
    static constexpr uint32_t bit(int k) { return uint32_t{1} << k; }

    uint32_t written = 0; // written this render
    uint32_t pending = 0; // written from held values, not yet in the buffer
    uint32_t listed = 0;  // named by readOnlyAt this render
    // The lists of the listed destinations (the others read as
    // readAtControlStepsOnly says).
    const ReadList* reads[kNumModDestinations];
    HeldDestination* held;
    float constant[kNumModDestinations]; // the value of a pending destination
};
