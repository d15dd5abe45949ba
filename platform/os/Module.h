// The loaded module (shared library or executable) that holds this code,
// the stand-in for a Windows module handle: its folder, and path joining
// with the platform separator.
#pragma once

#include <cstddef>

inline constexpr char kPathSeparator = '/';

// The folder of the module that contains `address`, with symbolic links
// resolved and a closing separator. False (and an empty text when capacity
// allows) when unknown or too long for `capacity` bytes.
bool moduleFolderOf(const void* address, char* folder, size_t capacity);

// The folder of the module this layer is linked into.
bool moduleFolder(char* folder, size_t capacity);

// folder + relative name into `path`: a separator is put between them when
// folder does not end with one, and each '\' of the relative name becomes
// the platform separator ("QMSkins\skindex.txt" -> "QMSkins/skindex.txt").
// False, and an empty path, when the result does not fit into `capacity`
// bytes; a path is never cut.
bool joinPath(char* path, size_t capacity, const char* folder, const char* relative);
