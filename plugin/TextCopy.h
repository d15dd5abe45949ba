// Bounded text copies into caller buffers (host strings, fixed record names):
// never more than the capacity, always NUL-terminated.
#pragma once

#include <cstddef>
#include <cstring>

// Copies at most capacity - 1 characters of source and a NUL into target.
inline void copyText(char* target, const char* source, size_t capacity)
{
    if (capacity == 0) return;
    size_t n = 0;
    while (n + 1 < capacity && source[n] != '\0')
        ++n;
    std::memcpy(target, source, n);
    target[n] = '\0';
}
