#include "platform/os/FileReplace.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

bool replaceFile(const char* path, unsigned permissions, bool (*write)(FILE* file, void* context),
                 void* context)
{
    if (path == nullptr || path[0] == '\0') return false;
    std::string temporary = std::string(path) + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return false;
    FILE* file = fchmod(descriptor, permissions) == 0 ? fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr)
    {
        ::close(descriptor);
        unlink(temporary.c_str());
        return false;
    }
    bool written = write(file, context);
    written = std::fflush(file) == 0 && written;
    written = written && fsync(descriptor) == 0;
    written = std::fclose(file) == 0 && written;
    written = written && std::rename(temporary.c_str(), path) == 0;
    if (!written) unlink(temporary.c_str());
    return written;
}
