#include "FuzzSupport.h"

#include <filesystem>

namespace fuzz
{
namespace
{
struct Scratch
{
    std::string path;
    Scratch()
    {
        char pattern[] = "/tmp/qm_fuzz_XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        path = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
} // namespace

const std::string& scratchFolder()
{
    static const Scratch scratch;
    return scratch.path;
}

std::string writeScratchFile(const char* name, const void* data, size_t size)
{
    const std::string path = scratchFolder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
    return path;
}
} // namespace fuzz
