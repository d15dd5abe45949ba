// The pending MIDI events between the host's event lists and the audio
// blocks: 128 slots, each a verbatim copy of one 32-byte VstMidiEvent, free
// when its sample offset is -1. Offsets count from the first sample of the
// next piece to render; the block scheduler moves them on as it renders.
#pragma once

#include "platform/vst2/Vst2Abi.h"

#include <cstdint>

inline constexpr int kEventQueueSlots = 128;
inline constexpr int32_t kFreeSlot = -1;

struct EventQueue
{
    int32_t eventCount = 0; // one more than the highest slot that may be pending
    VstMidiEvent eventQueue[kEventQueueSlots];

    // Marks every slot free.
    void clearEvents();

    // A block of `frames` samples is about to be scheduled: every pending
    // offset at or beyond its end is placed at its last sample. Hosts send
    // offsets inside the block; one far beyond it would otherwise hold its
    // slot for good, and a full queue of such events would drop everything
    // that comes after them.
    void placeInsideBlock(int32_t frames);

    // Copies the list's MIDI events into the lowest free slots; events of
    // other types are ignored, events that find no free slot are dropped.
    void store(const VstEvents& list);

    // The pending slot with the smallest offset (the lowest slot among
    // equals), or -1 when nothing is pending.
    int nextEvent() const;

    // m samples were rendered: every pending offset moves m closer, not below 0.
    void advance(int m);

    // Hands every pending event with offset 0 to run, in slot order, and
    // frees its slot; eventCount then ends after the highest slot still pending.
    template <class Run> void runDue(Run&& run)
    {
        int highestPending = -1;
        for (int i = 0; i < eventCount; ++i)
        {
            VstMidiEvent& slot = eventQueue[i];
            if (slot.deltaFrames == 0)
            {
                run(slot);
                slot.deltaFrames = kFreeSlot;
            }
            else if (slot.deltaFrames > 0)
                highestPending = i;
        }
        eventCount = highestPending + 1;
    }
};
