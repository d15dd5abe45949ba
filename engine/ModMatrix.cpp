#include "engine/ModMatrix.h"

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
        for (int i = 0; i < n; ++i)
            out[i] = source[i];
    else if (replace)
        for (int i = 0; i < n; ++i)
            out[i] = source[i] * scale;
    else if (scale == 1.0f)
        for (int i = 0; i < n; ++i)
            out[i] += source[i];
    else
        for (int i = 0; i < n; ++i)
            out[i] += source[i] * scale;
}

void ModDestinationWriter::writeConstant(ModDestination d, float value)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace)
        for (int i = 0; i < n; ++i)
            out[i] = value;
    else
        for (int i = 0; i < n; ++i)
            out[i] += value;
}

void ModDestinationWriter::writeScaledWithOffset(ModDestination d, const float* source,
                                                 float scale, float offset)
{
    const bool replace = begin(d);
    float* out = buffers[modIndex(d)].out;
    if (replace && scale == 1.0f)
        for (int i = 0; i < n; ++i)
            out[i] = source[i] + offset;
    else if (replace)
        for (int i = 0; i < n; ++i)
            out[i] = source[i] * scale + offset;
    else if (scale == 1.0f)
        for (int i = 0; i < n; ++i)
            out[i] = (out[i] + source[i]) + offset;
    else
        for (int i = 0; i < n; ++i)
            out[i] = (out[i] + source[i] * scale) + offset;
}
