#include "plugin/EventQueue.h"

#include <cstring>

void EventQueue::clearEvents()
{
    for (VstMidiEvent& slot : eventQueue)
        slot.deltaFrames = kFreeSlot;
    eventCount = 0;
}

void EventQueue::placeInsideBlock(int32_t frames)
{
    if (frames <= 0) return;
    for (int i = 0; i < eventCount; ++i)
    {
        int32_t& offset = eventQueue[i].deltaFrames;
        if (offset >= frames) offset = frames - 1;
    }
}

void EventQueue::store(const VstEvents& list)
{
    VstEvent* const* pointers = eventPointers(list);
    for (int32_t e = 0; e < list.numEvents; ++e)
    {
        const VstEvent* event = pointers[e];
        if (event == nullptr || event->type != kVstMidiType) continue;
        int slot = 0;
        while (slot < kEventQueueSlots && eventQueue[slot].deltaFrames != kFreeSlot)
            ++slot;
        if (slot == kEventQueueSlots) continue;
        static_assert(sizeof(VstMidiEvent) == sizeof(VstEvent));
        std::memcpy(&eventQueue[slot], event, sizeof(VstMidiEvent));
        if (slot >= eventCount) eventCount = slot + 1;
    }
}

int EventQueue::nextEvent() const
{
    int next = -1;
    for (int i = 0; i < eventCount; ++i)
    {
        const int32_t offset = eventQueue[i].deltaFrames;
        if (offset != kFreeSlot && (next < 0 || offset < eventQueue[next].deltaFrames)) next = i;
    }
    return next;
}

void EventQueue::advance(int m)
{
    for (int i = 0; i < eventCount; ++i)
    {
        int32_t& offset = eventQueue[i].deltaFrames;
        if (offset != kFreeSlot) offset = offset > m ? offset - m : 0;
    }
}
