// Wave ROM records: a 161-byte head (name at 0, sample count at 157), then
// level 0 with its guards (compact form, 4n + 12 bytes) or all ten levels and
// the spare floats (full form, 40n + 320 bytes).
#include "tools/bankgen/WaveNames.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
constexpr size_t kHeadBytes = 161;
constexpr size_t kNameBytes = 24;
constexpr size_t kCountOffset = 157;

bool walk(const std::vector<char>& bytes, bool compact, std::vector<std::string>& names)
{
    names.clear();
    size_t at = 0;
    for (int slot = 0; slot < kWaveSlots; ++slot)
    {
        if (bytes.size() - at < kHeadBytes) return false;
        const char* head = bytes.data() + at;
        names.emplace_back(head, strnlen(head, kNameBytes));
        int32_t n;
        std::memcpy(&n, head + kCountOffset, sizeof n);
        at += kHeadBytes;
        if (n > 0)
        {
            const uint64_t data = compact ? 4ull * n + 12 : 40ull * n + 320;
            if (bytes.size() - at < data) return false;
            at += data;
        }
    }
    return at == bytes.size();
}
} // namespace

bool readWaveNames(const std::string& path, std::vector<std::string>& names, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "cannot open the wave ROM " + path;
        return false;
    }
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                  std::istreambuf_iterator<char>()};
    if (walk(bytes, true, names) || walk(bytes, false, names)) return true;
    error = path + " is not a wave ROM of 72 slots";
    return false;
}
