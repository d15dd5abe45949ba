// Whole-file writes that never leave a damaged file behind: the new
// contents go into a temporary file beside the target, are flushed to
// disk and then renamed over it, so a reader sees the old file or the new
// one and nothing in between.
#pragma once

#include <cstdio>
#include <type_traits>

// Writes `path` whole through `write`, which gets the temporary file open
// for binary writing and returns false when it could not write everything.
// The file gets the access bits `permissions` (as for chmod). False, with
// the old file untouched and no temporary file left, when anything fails.
bool replaceFile(const char* path, unsigned permissions, bool (*write)(FILE* file, void* context),
                 void* context);

template <typename Writer> bool replaceFile(const char* path, unsigned permissions, Writer&& write)
{
    using Callable = std::remove_reference_t<Writer>;
    return replaceFile(
        path, permissions,
        [](FILE* file, void* context) { return (*static_cast<Callable*>(context))(file); },
        const_cast<void*>(static_cast<const void*>(&write)));
}
