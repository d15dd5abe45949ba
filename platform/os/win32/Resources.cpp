// Resource lookup in the module that holds this code (hInstance when the
// plug-in library has recorded it, else the module found by address), as
// RCDATA by number or by name.
#include "platform/os/Resources.h"

#include "platform/os/Module.h"

#include <windows.h>

ModuleResource findResource(const char* name, int windowsId)
{
    if (name == nullptr && windowsId == 0) return {nullptr, 0};
    HMODULE module = currentModule();
    const char* identity = windowsId != 0 ? MAKEINTRESOURCEA(windowsId) : name;
    HRSRC found = FindResourceA(module, identity, RT_RCDATA);
    if (found == nullptr) return {nullptr, 0};
    const DWORD size = SizeofResource(module, found);
    HGLOBAL loaded = LoadResource(module, found);
    if (loaded == nullptr) return {nullptr, 0};
    const void* data = LockResource(loaded);
    // Module resources stay mapped while the module is loaded; freeing the
    // handle is what the Win16 API asked for and a no-op now.
    FreeResource(loaded);
    if (data == nullptr) return {nullptr, 0};
    return {static_cast<const uint8_t*>(data), size};
}
