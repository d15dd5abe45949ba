// Resource lookup. Each embedded file adds one entry to the section
// qm_resources (see qm_embed_resource in CMakeLists.txt); the linker
// collects the entries into one array bounded by __start_/__stop_ symbols.
#include "platform/os/Resources.h"

#include <cstring>

// Entries of every object file must sit back to back: each is 32 bytes
// aligned to 16, so that no object's alignment puts a gap between them.
struct alignas(16) ResourceEntry
{
    const char* name; // null for the empty entry below
    const uint8_t* data;
    uint64_t size;
    uint64_t spare;
};

// The layout the generated assembly writes: four 8-byte words.
static_assert(sizeof(ResourceEntry) == 32);

// Keeps the section present, so that its bounds exist in every module
// that links this file, also with no resource embedded.
__attribute__((section("qm_resources"), used)) static ResourceEntry emptyEntry = {};

extern "C"
{
    extern ResourceEntry __start_qm_resources[] __attribute__((visibility("hidden")));
    extern ResourceEntry __stop_qm_resources[] __attribute__((visibility("hidden")));
}

ModuleResource findResource(const char* name, int /*windowsId*/)
{
    if (name)
        for (const ResourceEntry* entry = __start_qm_resources; entry < __stop_qm_resources;
             ++entry)
            if (entry->name && std::strcmp(entry->name, name) == 0)
                return {entry->data, static_cast<size_t>(entry->size)};
    return {nullptr, 0};
}
