// qm_bankgen: reads the factory bank's program sources and writes the bank
// image (128 program records, 525,312 bytes) that the plug-in embeds.
//
//   qm_bankgen --output FactoryBank.bin [--waves QMWaveRom._dt] source...
//
// The programs follow one another in the order of the files and, within a
// file, in the order written. Any fault stops the tool with the file and line.
#include "tools/bankgen/SourceReader.h"
#include "tools/bankgen/WaveNames.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

static_assert(std::endian::native == std::endian::little, "bank images are little-endian");

namespace
{
int usage()
{
    std::fprintf(stderr, "usage: qm_bankgen --output FILE [--waves WAVEROM] SOURCE...\n");
    return 2;
}

bool writeImage(const std::string& path, const ProgramBank& bank)
{
    // Written beside the target and renamed, so that a failed run never
    // leaves a partial image that looks up to date.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&bank), sizeof bank);
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string output, waveRom;
    std::vector<std::string> sources;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if ((arg == "--output" || arg == "--waves") && i + 1 < argc)
            (arg == "--output" ? output : waveRom) = argv[++i];
        else if (arg.starts_with("--"))
            return usage();
        else
            sources.push_back(arg);
    }
    if (output.empty() || sources.empty()) return usage();

    std::vector<std::string> waveNames;
    if (!waveRom.empty())
    {
        std::string error;
        if (!readWaveNames(waveRom, waveNames, error))
        {
            std::fprintf(stderr, "qm_bankgen: %s\n", error.c_str());
            return 1;
        }
    }
    SourceReader reader(std::move(waveNames));
    const auto bank = std::make_unique<ProgramBank>();
    for (const std::string& source : sources)
        if (!reader.readFile(source))
        {
            std::fprintf(stderr, "%s\n", reader.error().c_str());
            return 1;
        }
    if (!reader.finish(*bank))
    {
        std::fprintf(stderr, "%s\n", reader.error().c_str());
        return 1;
    }
    if (!writeImage(output, *bank))
    {
        std::fprintf(stderr, "qm_bankgen: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
