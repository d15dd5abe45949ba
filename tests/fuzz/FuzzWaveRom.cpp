// Wave ROM files of any content in both forms. The input is read as a
// compact file; what it gave is written in the full form and read back,
// which must give the same slots; the input is also read as a full file.
// Every slot taken holds only sound samples.
// Files are read through the standard library's streams, as from disk.
#include "FuzzSupport.h"
#include "dsp/WaveSlot.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
FILE* openInput(const uint8_t* data, size_t size)
{
    // fmemopen refuses an empty buffer; an empty file reads nothing either way.
    static const uint8_t nothing = 0;
    FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb")
                          : fmemopen(const_cast<uint8_t*>(&nothing), 1, "rb");
    if (file == nullptr) std::abort();
    if (size == 0) std::fgetc(file);
    return file;
}

void requireSameSlots(const WaveRom& a, const WaveRom& b)
{
    for (int s = 0; s < kWaveSlots; ++s)
    {
        fuzz::require(a[s].sampleCount == b[s].sampleCount, "the same counts after a round trip");
        fuzz::require(std::memcmp(a[s].name, b[s].name, sizeof a[s].name) == 0, "the same names");
        if (a[s].data == nullptr || b[s].data == nullptr)
        {
            fuzz::require(a[s].data == b[s].data || a[s].sampleCount <= 0, "the same samples");
            continue;
        }
        const size_t floats =
            static_cast<size_t>(kWaveLevels) * a[s].levelStride() + kWaveSpareFloats;
        fuzz::require(std::memcmp(a[s].data, b[s].data, floats * sizeof(float)) == 0,
                      "the same level block after a round trip");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto compact = std::make_unique<WaveRom>();
    FILE* file = openInput(data, size);
    const bool whole = compact->load(file, true);
    std::fclose(file);
    if (whole)
    {
        char* image = nullptr;
        size_t imageSize = 0;
        FILE* out = open_memstream(&image, &imageSize);
        fuzz::require(out != nullptr && compact->save(out, false), "the full form is written");
        std::fclose(out);
        auto full = std::make_unique<WaveRom>();
        FILE* in = openInput(reinterpret_cast<const uint8_t*>(image), imageSize);
        fuzz::require(full->load(in, false), "the full form written is read whole");
        std::fclose(in);
        requireSameSlots(*compact, *full);
        std::free(image);
    }

    // Whatever was taken holds only sound samples.
    for (const WaveSlot& slot : compact->slots)
        fuzz::require(slot.samplesSound(1), "a compact slot holds sound samples");

    auto asFull = std::make_unique<WaveRom>();
    file = openInput(data, size);
    asFull->load(file, false);
    std::fclose(file);
    for (const WaveSlot& slot : asFull->slots)
        fuzz::require(slot.samplesSound(kWaveLevels), "a full slot holds sound samples");
    return 0;
}
