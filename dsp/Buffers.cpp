#include "dsp/Buffers.h"

#include <cstdlib>
#include <cstring>

AlignedBuffer::~AlignedBuffer()
{
    std::free(raw);
}

void AlignedBuffer::allocate(int count)
{
    if (raw != nullptr) std::free(raw);
    if (count < 0) count = 0;
    const size_t bytes = 4 * static_cast<size_t>(count) + 32;
    raw = std::malloc(bytes);
    std::memset(raw, 0, bytes);
    // The first boundary strictly above the block: an aligned block still
    // moves up by 16, which keeps 16 zero bytes behind count floats.
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    data = reinterpret_cast<float*>(start + 16 - (start % 16));
    alias = data;
}

void BlockBuffer::reallocate(int n)
{
    storage.allocate(n);
    out = storage.data;
    capacity = n;
}

void ModBuffer::reallocate(int n)
{
    storage.allocate(n);
    out = storage.data;
    count = n;
}

void allocateFresh(BlockBuffer& buffer, int count)
{
    buffer.storage.allocate(count);
    buffer.out = buffer.storage.data;
    buffer.capacity = count;
}

void allocateFresh(ModBuffer& buffer, int count)
{
    buffer.storage.allocate(count);
    buffer.out = buffer.storage.data;
    buffer.count = count;
}
