// WavFile written directly: a 44-byte RIFF header (PCM, 2 channels, 24
// bits) whose sizes are filled in on close, then little-endian 3-byte
// samples, float scaled by 2^23 and clipped to the 24-bit range.
#include "tools/qmrender/WavFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int kChannels = 2;
constexpr int kBytesPerSample = 3;
constexpr long kHeaderBytes = 44;

void put16(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value)
{
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

void header(uint8_t (&bytes)[kHeaderBytes], int32_t sampleRate, uint32_t dataBytes)
{
    std::memcpy(bytes, "RIFF", 4);
    put32(bytes + 4, 36 + dataBytes);
    std::memcpy(bytes + 8, "WAVEfmt ", 8);
    put32(bytes + 16, 16);                   // format chunk size
    put16(bytes + 20, 1);                    // integer PCM
    put16(bytes + 22, kChannels);
    put32(bytes + 24, static_cast<uint32_t>(sampleRate));
    put32(bytes + 28, static_cast<uint32_t>(sampleRate) * kChannels * kBytesPerSample);
    put16(bytes + 32, kChannels * kBytesPerSample);
    put16(bytes + 34, 8 * kBytesPerSample);
    std::memcpy(bytes + 36, "data", 4);
    put32(bytes + 40, dataBytes);
}
} // namespace

WavFile::~WavFile()
{
    if (handle) std::fclose(static_cast<FILE*>(handle));
}

bool WavFile::open(const std::string& path, int32_t sampleRate)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
    {
        reason = std::strerror(errno);
        return false;
    }
    uint8_t bytes[kHeaderBytes];
    header(bytes, sampleRate, 0);
    failed = std::fwrite(bytes, 1, sizeof bytes, file) != sizeof bytes;
    handle = file;
    rate = sampleRate;
    return true;
}

bool WavFile::write(const float* interleaved, int32_t frames)
{
    if (!handle || frames < 0) return false;
    constexpr double kFullScale = 8388608.0; // 2^23
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * kChannels * kBytesPerSample);
    for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i)
    {
        double scaled = std::nearbyint(static_cast<double>(interleaved[i]) * kFullScale);
        if (!(scaled < kFullScale - 1.0)) scaled = std::isnan(scaled) ? 0.0 : kFullScale - 1.0;
        if (scaled < -kFullScale) scaled = -kFullScale;
        const uint32_t sample = static_cast<uint32_t>(static_cast<int32_t>(scaled));
        bytes[3 * i] = static_cast<uint8_t>(sample);
        bytes[3 * i + 1] = static_cast<uint8_t>(sample >> 8);
        bytes[3 * i + 2] = static_cast<uint8_t>(sample >> 16);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), static_cast<FILE*>(handle)) != bytes.size())
        failed = true;
    framesWritten += frames;
    return !failed;
}

bool WavFile::close()
{
    if (!handle) return false;
    FILE* file = static_cast<FILE*>(handle);
    handle = nullptr;
    const uint64_t dataBytes = static_cast<uint64_t>(framesWritten) * kChannels * kBytesPerSample;
    uint8_t bytes[kHeaderBytes];
    header(bytes, rate, static_cast<uint32_t>(dataBytes));
    bool ok = !failed && dataBytes <= 0xFFFFFFFFu - 36 && std::fseek(file, 0, SEEK_SET) == 0 &&
              std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
