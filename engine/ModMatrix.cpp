#include "engine/ModMatrix.h"

#include "dsp/VoiceFilterBank.h"

namespace
{
// write(i) for every sample of the destination that is read.
template <typename Write> inline void forEachReadSample(ModDestination d, int n, Write write)
{
    if (readAtControlStepsOnly(d))
        for (int i = 0; i < n; i += kFilterBankControlStep)
            write(i);
    else
        for (int i = 0; i < n; ++i)
            write(i);
}
} // namespace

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

bool ModDestinationWriter::begin(ModDestination d)
{
    const int i = modIndex(d);
    buffers[i].grow(n);
    const bool replace = written[i] == 0;
    written[i] = 1;
    return replace;
}

void ModDestinationWriter::writeScaled(ModDestination d, const float* source, float scale)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace && scale == 1.0f)
        forEachReadSample(d, n, [&](int i) { out[i] = source[i]; });
    else if (replace)
        forEachReadSample(d, n, [&](int i) { out[i] = source[i] * scale; });
    else if (scale == 1.0f)
        forEachReadSample(d, n, [&](int i) { out[i] += source[i]; });
    else
        forEachReadSample(d, n, [&](int i) { out[i] += source[i] * scale; });
}

void ModDestinationWriter::writeConstant(ModDestination d, float value)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace)
        forEachReadSample(d, n, [&](int i) { out[i] = value; });
    else
        forEachReadSample(d, n, [&](int i) { out[i] += value; });
}

void ModDestinationWriter::writeScaledWithOffset(ModDestination d, const float* source, float scale,
                                                 float offset)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace && scale == 1.0f)
        forEachReadSample(d, n, [&](int i) { out[i] = source[i] + offset; });
    else if (replace)
        forEachReadSample(d, n, [&](int i) { out[i] = source[i] * scale + offset; });
    else if (scale == 1.0f)
        forEachReadSample(d, n, [&](int i) { out[i] = (out[i] + source[i]) + offset; });
    else
        forEachReadSample(d, n, [&](int i) { out[i] = (out[i] + source[i] * scale) + offset; });
}
