// Module folder through GetModuleFileNameA: of hInstance for the plug-in
// library, of the module found by address otherwise.
#include "platform/os/Module.h"

#include <cstring>

#include <windows.h>

HINSTANCE__* hInstance = nullptr;

namespace
{

void clear(char* text, size_t capacity)
{
    if (text && capacity > 0) text[0] = 0;
}

HMODULE moduleAt(const void* address)
{
    HMODULE module = nullptr;
    const DWORD flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module)) return nullptr;
    return module;
}

bool folderOfModule(HMODULE module, char* folder, size_t capacity)
{
    // The longest path the ANSI calls take; a longer name is cut by
    // GetModuleFileNameA, which then fills the whole buffer.
    char path[MAX_PATH + 1];
    const DWORD length = module ? GetModuleFileNameA(module, path, MAX_PATH + 1) : 0;
    if (!folder || length == 0 || length > MAX_PATH)
    {
        clear(folder, capacity);
        return false;
    }
    path[length] = 0;
    char* lastSeparator = std::strrchr(path, '\\');
    const size_t folderLength = lastSeparator ? static_cast<size_t>(lastSeparator - path) + 1 : 0;
    if (folderLength == 0 || folderLength + 1 > capacity)
    {
        clear(folder, capacity);
        return false;
    }
    std::memcpy(folder, path, folderLength);
    folder[folderLength] = 0;
    return true;
}

} // namespace

HINSTANCE__* currentModule()
{
    return hInstance ? hInstance : moduleAt(reinterpret_cast<const void*>(&currentModule));
}

bool moduleFolderOf(const void* address, char* folder, size_t capacity)
{
    return folderOfModule(moduleAt(address), folder, capacity);
}

bool moduleFolder(char* folder, size_t capacity)
{
    return folderOfModule(currentModule(), folder, capacity);
}
