// Block-size changes allocate every buffer afresh, even one that already
// holds more, so that all of them read zero and hold exactly the new size.
#pragma once

#include "dsp/Buffers.h"

inline void allocateFresh(BlockBuffer& buffer, int count)
{
    buffer.storage.allocate(count);
    buffer.out = buffer.storage.data;
    buffer.capacity = count;
}

inline void allocateFresh(ModBuffer& buffer, int count)
{
    buffer.storage.allocate(count);
    buffer.out = buffer.storage.data;
    buffer.count = count;
}
