#include "dsp/WaveSlot.h"

#include "dsp/FirLowpass.h"

#include <bit>
#include <cmath>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "wave ROM records are raw little-endian images");

namespace
{

constexpr int kPrimingSamples = 200;

int32_t levelBlockFloats(int32_t n)
{
    return kWaveLevels * (n + 3) + kWaveSpareFloats;
}

int32_t recordDataFloats(int32_t n, bool compact)
{
    return compact ? n + 3 : levelBlockFloats(n);
}

// Bytes between the read position and the end of the file, or -1 when the
// stream cannot tell (then only the read counts guard the load).
long bytesLeft(FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < here ? -1 : end - here;
}

} // namespace

WaveSlot::WaveSlot()
{
    std::memset(name, 0, sizeof name);
    std::memset(comment, 0, sizeof comment);
    std::strcpy(name, "None");
}

WaveSlot::~WaveSlot()
{
    clearSamples();
}

void WaveSlot::allocateSamples(int32_t n)
{
    clearSamples();
    data = new float[levelBlockFloats(n)]();
    sampleCount = n;
}

void WaveSlot::clearSamples()
{
    delete[] data;
    data = nullptr;
}

void WaveSlot::setGuards(int level)
{
    float* x = levelSamples(level);
    const int32_t n = sampleCount;
    x[-1] = x[n - 1];
    x[n] = x[0];
    x[n + 1] = x[1];
}

bool WaveSlot::save(FILE* file, bool compact) const
{
    // A count without samples behind it is written as an empty record, so
    // the file never claims data it does not hold.
    const int32_t n = data == nullptr && sampleCount > 0 ? 0 : sampleCount;
    bool written = std::fwrite(name, 1, sizeof name, file) == sizeof name &&
                   std::fwrite(&flag, 1, 1, file) == 1 &&
                   std::fwrite(comment, 1, sizeof comment, file) == sizeof comment &&
                   std::fwrite(&baseFrequency, 4, 1, file) == 1 && std::fwrite(&n, 4, 1, file) == 1;
    if (written && n > 0)
    {
        const size_t floats = static_cast<size_t>(recordDataFloats(n, compact));
        written = std::fwrite(data, 4, floats, file) == floats;
    }
    return written;
}

WaveRecordRead WaveSlot::read(FILE* file, bool compact, bool buildFiltered)
{
    clearSamples();
    const auto refuse = [this](WaveRecordRead why)
    {
        clearSamples();
        sampleCount = 0;
        return why;
    };
    unsigned char header[kWaveRecordHeaderBytes];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return refuse(WaveRecordRead::Broken);
    std::memcpy(name, header, sizeof name);
    flag = header[24];
    std::memcpy(comment, header + 25, sizeof comment);
    std::memcpy(&baseFrequency, header + 153, 4);
    int32_t n;
    std::memcpy(&n, header + 157, 4);
    // The texts are shown and copied as C strings; a damaged record must
    // not let them run on past their fields.
    name[sizeof name - 1] = '\0';
    comment[sizeof comment - 1] = '\0';

    sampleCount = n;
    if (n <= 0) return WaveRecordRead::Whole;
    if (n > kMaxWaveSamples) return refuse(WaveRecordRead::Broken);
    const size_t floats = static_cast<size_t>(recordDataFloats(n, compact));
    const long left = bytesLeft(file);
    if (left >= 0 && static_cast<size_t>(left) < 4 * floats) return refuse(WaveRecordRead::Broken);
    allocateSamples(n);
    if (std::fread(data, 4, floats, file) != floats) return refuse(WaveRecordRead::Broken);
    // Checked before the levels are built from it: a damaged sample would
    // spread through every filtered level.
    if (!samplesSound(compact ? 1 : kWaveLevels)) return refuse(WaveRecordRead::DamagedSamples);
    if (compact && buildFiltered) buildLevels();
    return WaveRecordRead::Whole;
}

bool WaveSlot::load(FILE* file, bool compact)
{
    return read(file, compact) == WaveRecordRead::Whole;
}

bool WaveSlot::samplesSound(int levels) const
{
    if (data == nullptr || sampleCount <= 0) return true;
    const size_t floats = static_cast<size_t>(levels) * levelStride();
    for (size_t i = 0; i < floats; ++i)
        if (!(std::fabs(data[i]) <= kMaxWaveSample)) return false;
    return true;
}

void WaveSlot::buildLevels()
{
    if (data == nullptr || sampleCount <= 0) return;
    const int32_t n = sampleCount;
    const float* source = levelSamples(0);
    FirLowpass fir;
    for (int level = 1; level < kWaveLevels; ++level)
    {
        float* x = levelSamples(level);
        std::memcpy(x - 1, source - 1, sizeof(float) * levelStride());
        fir.loadSet(level - 1);
        // Primed with the end of the periodic wave, the filter enters the
        // cycle as if it had been running. The level is not delay-compensated:
        // it comes out 145 samples (the group delay) later in the cycle.
        for (int k = 0; k < kPrimingSamples; ++k)
            fir.tick(source[((n - kPrimingSamples + k) % n + n) % n]);
        for (int32_t i = 0; i < n; ++i)
            x[i] = static_cast<float>(fir.tick(x[i]));
        setGuards(level);
    }
}

bool WaveRom::load(FILE* file, bool compact)
{
    bool sound = true;
    for (WaveSlot& slot : slots)
    {
        const WaveRecordRead read = slot.read(file, compact);
        if (read == WaveRecordRead::Broken) return false;
        sound = sound && read == WaveRecordRead::Whole;
    }
    return sound;
}

bool WaveRom::holdsCompact(FILE* file) const
{
    for (const WaveSlot& held : slots)
    {
        WaveSlot given;
        const WaveRecordRead read = given.read(file, true, false);
        if (read == WaveRecordRead::Broken) return true;
        if (read != WaveRecordRead::Whole || given.data == nullptr) continue;
        const int32_t n = given.sampleCount;
        if (held.data == nullptr || held.sampleCount != n ||
            std::memcmp(held.name, given.name, sizeof held.name) != 0 || held.flag != given.flag ||
            std::memcmp(held.comment, given.comment, sizeof held.comment) != 0 ||
            std::memcmp(&held.baseFrequency, &given.baseFrequency, sizeof held.baseFrequency) !=
                0 ||
            std::memcmp(held.data, given.data, sizeof(float) * given.levelStride()) != 0)
            return false;
    }
    return true;
}

bool WaveRom::save(FILE* file, bool compact) const
{
    for (const WaveSlot& slot : slots)
        if (!slot.save(file, compact)) return false;
    return true;
}
