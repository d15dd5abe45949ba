#include "engine/ModMatrix.h"

#include "dsp/VoiceFilterBank.h"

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

void ReadList::addOutOfOrder(int sample)
{
    if (every()) return;
    if (count > 0 && at[count - 1] >= sample)
    {
        ReadList one;
        one.count = 1;
        one.at[0] = static_cast<uint16_t>(sample);
        unite(one);
    }
    else
        setEvery(); // full
}

void ReadList::unite(const ReadList& other)
{
    if (every()) return;
    if (other.every() || count == 0)
    {
        *this = other;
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
    const ReadList* list = reads[modIndex(d)];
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

bool ModDestinationWriter::begin(ModDestination d)
{
    const int i = modIndex(d);
    buffers[i].grow(n);
    const bool replace = written[i] == 0;
    written[i] = 1;
    return replace;
}

float* ModDestinationWriter::overwrite(ModDestination d)
{
    begin(d);
    return buffers[modIndex(d)].out;
}

void ModDestinationWriter::writeScaled(ModDestination d, const float* source, float scale)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace && scale == 1.0f)
        forEachReadSample(d, [&](int i) { out[i] = source[i]; });
    else if (replace)
        forEachReadSample(d, [&](int i) { out[i] = source[i] * scale; });
    else if (scale == 1.0f)
        forEachReadSample(d, [&](int i) { out[i] += source[i]; });
    else
        forEachReadSample(d, [&](int i) { out[i] += source[i] * scale; });
}

void ModDestinationWriter::writeConstant(ModDestination d, float value)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace)
        forEachReadSample(d, [&](int i) { out[i] = value; });
    else
        forEachReadSample(d, [&](int i) { out[i] += value; });
}

void ModDestinationWriter::writeScaledWithOffset(ModDestination d, const float* source, float scale,
                                                 float offset)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace && scale == 1.0f)
        forEachReadSample(d, [&](int i) { out[i] = source[i] + offset; });
    else if (replace)
        forEachReadSample(d, [&](int i) { out[i] = source[i] * scale + offset; });
    else if (scale == 1.0f)
        forEachReadSample(d, [&](int i) { out[i] = (out[i] + source[i]) + offset; });
    else
        forEachReadSample(d, [&](int i) { out[i] = (out[i] + source[i] * scale) + offset; });
}
