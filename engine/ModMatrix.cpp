#include "engine/ModMatrix.h"

#include "dsp/VoiceFilterBank.h"

#include <algorithm>
#include <bit>

bool readAtControlStepsOnly(ModDestination d)
{
    switch (d)
    {
    case ModDestination::Cutoff:
    case ModDestination::Cutoff2:
    case ModDestination::Resonance:
    case ModDestination::Resonance2:
    case ModDestination::FilterMix:
    case ModDestination::Pan:
        return true;
    default:
        return false;
    }
}

void ReadList::unite(const ReadList& other)
{
    if (every()) return;
    if (other.every() || count == 0)
    {
        count = other.count;
        for (int k = 0; k < other.count; ++k)
            at[k] = other.at[k];
        return;
    }
    // Both rise: merged from the ends down, in place.
    int total = count;
    for (int i = 0, j = 0; j < other.count; ++j)
    {
        while (i < count && at[i] < other.at[j])
            ++i;
        if (i == count || at[i] != other.at[j]) ++total;
    }
    if (total > kCapacity)
    {
        setEvery();
        return;
    }
    int i = count - 1, j = other.count - 1;
    for (int k = total - 1; k >= 0; --k)
    {
        if (j < 0 || (i >= 0 && at[i] > other.at[j]))
            at[k] = at[i--];
        else
        {
            if (i >= 0 && at[i] == other.at[j]) --i;
            at[k] = other.at[j--];
        }
    }
    count = total;
}

void ReadList::setSteps(int first, int step, int end)
{
    int listed = 0;
    if (end > 0 && first > 0) at[listed++] = 0;
    for (int i = first; i < end; i += step)
    {
        if (listed == kCapacity)
        {
            setEvery();
            return;
        }
        at[listed++] = static_cast<uint16_t>(i);
    }
    count = listed;
}

void listFilterBankReads(int n, ReadList& list)
{
    list.setSteps(0, kFilterBankControlStep, n);
}

template <typename Write>
inline void ModDestinationWriter::forEachReadSample(ModDestination d, Write write) const
{
    const ReadList* list = (listed & bit(d)) != 0 ? reads[modIndex(d)] : nullptr;
    if (list != nullptr && !list->every())
        for (int k = 0; k < list->count; ++k)
            write(list->at[k]);
    else if (list == nullptr && readAtControlStepsOnly(d))
        for (int i = 0; i < n; i += kFilterBankControlStep)
            write(i);
    else
        for (int i = 0; i < n; ++i)
            write(i);
}

void ModDestinationWriter::reset(int count)
{
    n = count;
    written = 0;
    pending = 0;
    listed = 0;
}

bool ModDestinationWriter::begin(ModDestination d)
{
    const int i = modIndex(d);
    buffers[i].grow(n);
    if (held != nullptr) held[i].samples = 0;
    const bool replace = (written & bit(i)) == 0;
    written |= bit(i);
    return replace;
}

template <class With, class Visit>
void ModDestinationWriter::writeVisited(ModDestination d, With with, Visit visit)
{
    const int k = modIndex(d);
    const bool replace = begin(d);
    float* out = buffers[k].out;
    if (replace)
        visit([&](int i, int from) { out[i] = with.first(from); });
    else if ((pending & bit(k)) != 0)
    {
        pending &= ~bit(k);
        const float earlier = constant[k];
        visit([&](int i, int from) { out[i] = with.onto(earlier, from); });
    }
    else
        visit([&](int i, int from) { out[i] = with.onto(out[i], from); });
}

template <class With> void ModDestinationWriter::writeSamples(ModDestination d, With with)
{
    writeVisited(d, with, [&](auto write) { forEachReadSample(d, [&](int i) { write(i, i); }); });
}

template <class With>
void ModDestinationWriter::writeListed(ModDestination d, const ReadList& list, With with)
{
    writeVisited(d, with,
                 [&](auto write)
                 {
                     for (int k = 0; k < list.count; ++k)
                         write(list.at[k], k);
                 });
}

template <class With> void ModDestinationWriter::writeHeld(ModDestination d, With with)
{
    const int k = modIndex(d);
    if ((written & bit(k)) == 0)
    {
        written |= bit(k);
        pending |= bit(k);
        constant[k] = with.first(0);
    }
    else if ((pending & bit(k)) != 0)
        constant[k] = with.onto(constant[k], 0);
    else
        writeSamples(d, with);
}

namespace
{
// The new value of a sample: scale * source, or source itself when scale
// is exactly 1, added to the earlier value; then offset added, when given.
template <class Source, bool Offset> struct Scaled
{
    Source source;
    float scale;
    float offset;
    float scaled(int i) const { return scale == 1.0f ? source(i) : source(i) * scale; }
    float first(int i) const
    {
        if constexpr (Offset)
            return scaled(i) + offset;
        else
            return scaled(i);
    }
    float onto(float earlier, int i) const
    {
        if constexpr (Offset)
            return (earlier + scaled(i)) + offset;
        else
            return earlier + scaled(i);
    }
};

struct SamplesOf
{
    const float* samples;
    float operator()(int i) const { return samples[i]; }
};

struct HeldAt
{
    float value;
    float operator()(int) const { return value; }
};

template <bool Offset, class Source>
Scaled<Source, Offset> scaled(Source source, float scale, float offset = 0.0f)
{
    return {source, scale, offset};
}
} // namespace

float* ModDestinationWriter::overwrite(ModDestination d)
{
    pending &= ~bit(d);
    begin(d);
    return buffers[modIndex(d)].out;
}

void ModDestinationWriter::writeScaled(ModDestination d, const float* source, float scale)
{
    writeSamples(d, scaled<false>(SamplesOf{source}, scale));
}

void ModDestinationWriter::writeConstant(ModDestination d, float value)
{
    writeHeld(d, scaled<false>(HeldAt{value}, 1.0f));
}

void ModDestinationWriter::writeScaledWithOffset(ModDestination d, const float* source, float scale,
                                                 float offset)
{
    writeSamples(d, scaled<true>(SamplesOf{source}, scale, offset));
}

void ModDestinationWriter::writeScaledListed(ModDestination d, const float* values,
                                             const ReadList& list, float scale)
{
    writeListed(d, list, scaled<false>(SamplesOf{values}, scale));
}

void ModDestinationWriter::writeScaledWithOffsetListed(ModDestination d, const float* values,
                                                       const ReadList& list, float scale,
                                                       float offset)
{
    writeListed(d, list, scaled<true>(SamplesOf{values}, scale, offset));
}

void ModDestinationWriter::writeScaledHeld(ModDestination d, float value, float scale)
{
    writeHeld(d, scaled<false>(HeldAt{value}, scale));
}

void ModDestinationWriter::writeScaledWithOffsetHeld(ModDestination d, float value, float scale,
                                                     float offset)
{
    writeHeld(d, scaled<true>(HeldAt{value}, scale, offset));
}

bool ModDestinationWriter::heldValue(ModDestination d, float& value) const
{
    if ((pending & bit(d)) == 0) return false;
    value = constant[modIndex(d)];
    return true;
}

void ModDestinationWriter::finish()
{
    for (uint32_t left = pending; left != 0; left &= left - 1)
    {
        const int k = std::countr_zero(left);
        const float value = constant[k];
        // Bit for bit, so that -0 and NaN count as changes. The samples
        // held never exceed the buffer's size: a buffer that grows below
        // held fewer than n and is filled anew.
        const bool same = held != nullptr &&
                          std::bit_cast<uint32_t>(held[k].value) == std::bit_cast<uint32_t>(value);
        if (same && held[k].samples >= n) continue;
        ModBuffer& b = buffers[k];
        b.grow(n);
        if (same)
        {
            // Held again: the whole buffer, once.
            std::fill(b.out, b.out + n, value);
            held[k].samples = n;
            continue;
        }
        // A new value: only the samples read now. Held again next render,
        // it fills the whole buffer then.
        forEachReadSample(static_cast<ModDestination>(k), [&](int i) { b.out[i] = value; });
        if (held != nullptr) held[k] = {value, 0};
    }
    pending = 0;
}
