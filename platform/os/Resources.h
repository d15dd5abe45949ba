// Data files compiled into the module at build time, the stand-in for
// Windows module resources. A file is embedded under a name by the CMake
// function qm_embed_resource(<target> <name> <file> [DEPENDS <targets>]),
// defined in platform/os/CMakeLists.txt, and found here by that name.
#pragma once

#include <cstddef>
#include <cstdint>

struct ModuleResource
{
    const uint8_t* data; // null when no resource has the name
    size_t size;
};

// The resource embedded under `name` in this module; data null when none.
// The data lives as long as the module and is read-only. A Windows module
// knows a resource embedded with an ID by that number, `windowsId`, and
// others by name; 0 looks up the name.
ModuleResource findResource(const char* name, int windowsId = 0);
