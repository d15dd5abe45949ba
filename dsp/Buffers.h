// Sample storage shared by every block generator. AlignedBuffer is zeroed
// float storage starting on a 16-byte boundary so four-lane vector code can
// load it directly, with at least 16 spare zero bytes behind the last sample.
// BlockBuffer is the output head of a block generator, ModBuffer one of the
// engine's modulation-destination buffers; both grow on demand and never
// shrink, so a render of the same or a shorter length allocates nothing.
// allocateFresh is the exception for block-size changes.
#pragma once

#include <cstdint>

struct AlignedBuffer
{
    float* data = nullptr;
    float* alias = nullptr; // same address as data; some readers go through it
    void* raw = nullptr;    // the block as allocated, the only pointer released

    AlignedBuffer() = default;
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    ~AlignedBuffer();

    // Releases any old block, then holds count floats, all zero.
    void allocate(int count);
};

struct BlockBuffer
{
    float* out = nullptr;
    AlignedBuffer storage;
    int32_t capacity = 0;

    // Reallocates (all zero) only when count exceeds the capacity. Inline:
    // the render calls it for every buffer it writes, and all but the first
    // call at a block size only compare.
    void grow(int count)
    {
        if (count > capacity) reallocate(count);
    }

private:
    void reallocate(int count);
};

struct ModBuffer
{
    float* out = nullptr;
    int32_t count = 0;
    AlignedBuffer storage;

    // As BlockBuffer::grow.
    void grow(int n)
    {
        if (n > count) reallocate(n);
    }

private:
    void reallocate(int n);
};

// Block-size changes allocate every buffer afresh, even one that already
// holds more, so that all of them read zero and hold exactly the new size.
void allocateFresh(BlockBuffer& buffer, int count);
void allocateFresh(ModBuffer& buffer, int count);
