// qm_wavegen <output file>: writes the compact wave ROM, 72 slots of
// band-limited single-cycle waves, through WaveSlot::save so the record
// format lives in one place. Exits non-zero when the catalogue is not 72
// waves or the file cannot be written whole.
#include "WaveCatalog.h"
#include "WaveSynthesis.h"

#include "dsp/WaveSlot.h"

#include <cstdio>
#include <cstring>

namespace
{

void fillSlot(WaveSlot& slot, const WaveDesign& design)
{
    std::strncpy(slot.name, design.name.c_str(), sizeof slot.name - 1);
    std::strncpy(slot.comment, design.comment.c_str(), sizeof slot.comment - 1);
    const int32_t n = static_cast<int32_t>(design.cycle.size());
    slot.baseFrequency = 44100.0f / static_cast<float>(n);
    slot.allocateSamples(n);
    std::memcpy(slot.levelSamples(0), design.cycle.data(), sizeof(float) * n);
    slot.setGuards(0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: qm_wavegen <QMWaveRom._dt>\n");
        return 2;
    }
    const std::vector<WaveDesign> catalog = buildWaveCatalog();
    if (static_cast<int>(catalog.size()) != kWaveSlots)
    {
        std::fprintf(stderr, "qm_wavegen: %zu waves, expected %d\n", catalog.size(), kWaveSlots);
        return 1;
    }
    static WaveRom rom;
    for (int i = 0; i < kWaveSlots; ++i)
    {
        const WaveDesign& design = catalog[i];
        if (design.name.size() > 23 || design.comment.size() > 127)
        {
            std::fprintf(stderr, "qm_wavegen: name or comment of wave %d too long\n", i);
            return 1;
        }
        fillSlot(rom[i], design);
    }
    FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
    {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = rom.save(file, true);
    if (std::fclose(file) != 0 || !written)
    {
        std::fprintf(stderr, "qm_wavegen: could not write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
