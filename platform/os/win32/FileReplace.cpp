// Whole-file replacement on Windows: the temporary file is created beside
// the target (never over an existing one), flushed to disk and moved over
// the target with MoveFileExA, since rename() refuses an existing target
// there. The access bits have no Windows meaning and are not applied.
#include "platform/os/FileReplace.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace
{

// Creates a fresh temporary file beside `path`; INVALID_HANDLE_VALUE when
// none could be made.
HANDLE createTemporary(const std::string& path, std::string& temporary)
{
    static LONG counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%lu-%ld.tmp", GetCurrentProcessId(),
                      InterlockedIncrement(&counter));
        temporary = path + suffix;
        HANDLE handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool replaceFile(const char* path, unsigned /*permissions*/,
                 bool (*write)(FILE* file, void* context), void* context)
{
    if (path == nullptr || path[0] == '\0') return false;
    std::string temporary;
    HANDLE handle = createTemporary(path, temporary);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    FILE* file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr)
    {
        if (descriptor >= 0)
            _close(descriptor);
        else
            CloseHandle(handle);
        DeleteFileA(temporary.c_str());
        return false;
    }
    bool written = write(file, context);
    written = std::fflush(file) == 0 && written;
    written = written && FlushFileBuffers(handle);
    written = std::fclose(file) == 0 && written;
    written = written && MoveFileExA(temporary.c_str(), path,
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!written) DeleteFileA(temporary.c_str());
    return written;
}
