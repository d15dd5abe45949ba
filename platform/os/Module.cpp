// Module folder through dladdr(3) and realpath(3).
#include "platform/os/Module.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

namespace
{

void clear(char* text, size_t capacity)
{
    if (text && capacity > 0) text[0] = 0;
}

// The module's file with links resolved; the main program may be known
// only by a name relative to a former working folder, so it falls back to
// /proc/self/exe.
bool modulePath(const void* address, char (&path)[PATH_MAX])
{
    Dl_info info{};
    if (dladdr(address, &info) == 0) return false;
    if (info.dli_fname && info.dli_fname[0] && realpath(info.dli_fname, path)) return true;
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return false;
    path[length] = 0;
    return true;
}

} // namespace

bool moduleFolderOf(const void* address, char* folder, size_t capacity)
{
    char path[PATH_MAX];
    if (!folder || !modulePath(address, path))
    {
        clear(folder, capacity);
        return false;
    }
    char* lastSeparator = std::strrchr(path, kPathSeparator);
    size_t length = lastSeparator ? static_cast<size_t>(lastSeparator - path) + 1 : 0;
    if (length == 0 || length + 1 > capacity)
    {
        clear(folder, capacity);
        return false;
    }
    std::memcpy(folder, path, length);
    folder[length] = 0;
    return true;
}

bool moduleFolder(char* folder, size_t capacity)
{
    return moduleFolderOf(reinterpret_cast<const void*>(&moduleFolder), folder, capacity);
}
