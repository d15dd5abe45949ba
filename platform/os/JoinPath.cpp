// Bounded path joining with the platform separator, the same on every
// platform.
#include "platform/os/Module.h"

#include <cstring>

bool joinPath(char* path, size_t capacity, const char* folder, const char* relative)
{
    if (!path || !folder || !relative)
    {
        if (path && capacity > 0) path[0] = 0;
        return false;
    }
    size_t folderLength = std::strlen(folder);
    size_t relativeLength = std::strlen(relative);
    bool needsSeparator = folderLength > 0 && folder[folderLength - 1] != kPathSeparator;
    size_t total = folderLength + (needsSeparator ? 1 : 0) + relativeLength;
    if (total + 1 > capacity)
    {
        if (capacity > 0) path[0] = 0;
        return false;
    }
    std::memmove(path, folder, folderLength);
    size_t at = folderLength;
    if (needsSeparator) path[at++] = kPathSeparator;
    for (size_t i = 0; i < relativeLength; ++i)
        path[at++] = relative[i] == '\\' ? kPathSeparator : relative[i];
    path[at] = 0;
    return true;
}
