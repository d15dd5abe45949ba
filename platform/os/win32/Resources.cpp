// Resource lookup in the module that holds this code (hInstance when the
// plug-in library has recorded it, else the module found by address), as
// RCDATA by number or by name. Names are stored as one word of letters,
// digits and '_' (qm_embed_resource), and Windows compares them without
// case.
#include "platform/os/Resources.h"

#include "platform/os/Module.h"

#include <cctype>
#include <string>

#include <windows.h>

ModuleResource findResource(const char* name, int windowsId)
{
    if (name == nullptr && windowsId == 0) return {nullptr, 0};
    HMODULE module = currentModule();
    std::string word;
    if (windowsId == 0)
    {
        for (const char* c = name; *c; ++c)
            word += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) word = "_" + word;
    }
    const char* identity = windowsId != 0 ? MAKEINTRESOURCEA(windowsId) : word.c_str();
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
