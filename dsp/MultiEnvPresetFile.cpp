// MultiEnv preset files (".env"): the player's table and loop settings as
// a raw 1035-byte little-endian image, written and read whole.
#include "dsp/MultiEnvPlayer.h"

#include "dsp/SafeMath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Offsets inside the preset file.
constexpr int kLoopedOffset = 0;
constexpr int kLoopStartOffset = 1;
constexpr int kLoopEndOffset = 5;
constexpr int kSyncOffset = 9;
constexpr int kReleasesOffset = 10;
constexpr int kTableOffset = 11;

void writeInt32(unsigned char* p, uint32_t v)
{
    for (int b = 0; b < 4; ++b)
        p[b] = static_cast<unsigned char>(v >> (8 * b));
}

uint32_t readInt32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool endsInEnv(const char* name, size_t length)
{
    if (length < 3) return false;
    const char* tail = name + length - 3;
    return std::tolower(static_cast<unsigned char>(tail[0])) == 'e' &&
           std::tolower(static_cast<unsigned char>(tail[1])) == 'n' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'v';
}
} // namespace

int MultiEnvPlayer::save(char* name)
{
    if (name == nullptr) return 0;
    const size_t length = strnlen(name, kMultiEnvNameSize);
    if (length == kMultiEnvNameSize) return 0; // not a terminated name
    if (!endsInEnv(name, length))
    {
        // Without room for the ending, refuse rather than write under a
        // name the user did not ask for.
        if (length + 5 > kMultiEnvNameSize) return 0;
        std::memcpy(name + length, ".env", 5);
    }
    if (table == nullptr) return 0;

    unsigned char image[kMultiEnvPresetBytes];
    image[kLoopedOffset] = looped;
    writeInt32(image + kLoopStartOffset, static_cast<uint32_t>(loopStart));
    writeInt32(image + kLoopEndOffset, static_cast<uint32_t>(loopEnd));
    image[kSyncOffset] = sync;
    image[kReleasesOffset] = releases;
    for (int i = 0; i < kMultiEnvPoints; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &table[i], sizeof bits);
        writeInt32(image + kTableOffset + 4 * i, bits);
    }

    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return 0;
    const bool written = std::fwrite(image, 1, sizeof image, file) == sizeof image;
    const bool closed = std::fclose(file) == 0;
    return written && closed ? 1 : 0;
}

int MultiEnvPlayer::load(const char* name)
{
    if (table == nullptr || name == nullptr) return 0;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return 0;
    unsigned char image[kMultiEnvPresetBytes];
    const size_t size = std::fread(image, 1, sizeof image, file);
    std::fclose(file);

    // A short file fills the fields it holds completely; the rest keep
    // their values. The file's sync byte is skipped: the player keeps its own.
    auto holds = [size](int offset, int bytes) { return size >= size_t(offset + bytes); };
    if (holds(kLoopedOffset, 1)) looped = image[kLoopedOffset] != 0 ? 1 : 0;
    if (holds(kLoopStartOffset, 4))
        loopStart = std::clamp<int32_t>(static_cast<int32_t>(readInt32(image + kLoopStartOffset)),
                                        0, kMultiEnvPoints);
    if (holds(kLoopEndOffset, 4))
        loopEnd = std::clamp<int32_t>(static_cast<int32_t>(readInt32(image + kLoopEndOffset)), 0,
                                      kMultiEnvPoints);
    if (holds(kReleasesOffset, 1)) releases = image[kReleasesOffset] != 0 ? 1 : 0;
    for (int i = 0; i < kMultiEnvPoints && holds(kTableOffset + 4 * i, 4); ++i)
    {
        const uint32_t bits = readInt32(image + kTableOffset + 4 * i);
        float point;
        std::memcpy(&point, &bits, sizeof point);
        // A damaged point must not make the control signal absurd: a finite
        // point is limited to the 0..1 a drawn curve or a program's curve
        // holds, anything else counts as 0.
        table[i] = std::isfinite(point) ? clampOrLow(point, 0.0f, 1.0f) : 0.0f;
    }
    return 1;
}
