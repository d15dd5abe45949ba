// The loaded module (shared library or executable) that holds this code:
// its folder, and path joining with the platform separator. On Linux this
// is the stand-in for a Windows module handle; on Windows the plug-in
// library's entry records its handle in hInstance.
#pragma once

#include <cstddef>

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';

struct HINSTANCE__;
// The plug-in library's module handle, kept by DllMain for every reason;
// null in a program that is not such a library.
extern HINSTANCE__* hInstance;
// hInstance when set, else the module that contains this code.
HINSTANCE__* currentModule();
#else
inline constexpr char kPathSeparator = '/';
#endif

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
