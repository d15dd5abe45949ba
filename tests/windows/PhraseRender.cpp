#include "PhraseRender.h"

#include <cstdio>

namespace
{
// Per program: a chord, a melody over it with one overlapping note, a
// pitch bend and a modulation sweep, then a release tail, in host blocks.
constexpr int32_t kBlocksPerProgram = 300; // about two seconds

struct PhraseEvent
{
    int32_t block;
    int32_t offset;
    uint8_t status, data1, data2;
};

constexpr PhraseEvent kEvents[] = {
    {0, 17, 0x90, 48, 100},  {0, 17, 0x90, 55, 90},  {0, 18, 0x90, 60, 80},
    {20, 0, 0x90, 67, 110},  {40, 150, 0x80, 67, 0}, {45, 299, 0x90, 69, 70},
    {60, 3, 0xE0, 0, 80},    {70, 100, 0xB0, 1, 90}, {90, 0, 0x80, 69, 0},
    {100, 5, 0x90, 72, 127}, {130, 0, 0xE0, 0, 64},  {140, 200, 0x80, 72, 0},
    {150, 0, 0x80, 48, 0},   {150, 0, 0x80, 55, 0},  {150, 1, 0x80, 60, 0},
    {151, 0, 0xB0, 1, 0},
};
} // namespace

std::vector<int32_t> phrasePrograms()
{
    return {0, 1, 17, 33, 64, 127};
}

std::vector<float> renderPhrase(PluginHost& host)
{
    std::vector<float> out;
    if (!host.start(kPhraseSampleRate, kPhraseBlock)) return out;
    for (int32_t program : phrasePrograms())
    {
        host.setProgram(program);
        for (int32_t block = 0; block < kBlocksPerProgram; ++block)
        {
            for (const PhraseEvent& event : kEvents)
                if (event.block == block)
                    host.queueMidi(event.offset, event.status, event.data1, event.data2);
            if (!host.process(kPhraseBlock)) return {};
            for (int32_t i = 0; i < kPhraseBlock; ++i)
            {
                out.push_back(host.output(0)[i]);
                out.push_back(host.output(1)[i]);
            }
        }
    }
    return out;
}

bool writeFloats(const std::string& path, const std::vector<float>& samples)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(samples.data(), sizeof(float), samples.size(), file) == samples.size();
    return std::fclose(file) == 0 && ok;
}

bool readFloats(const std::string& path, std::vector<float>& samples)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    samples.clear();
    float buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, sizeof(float), 4096, file)) > 0)
        samples.insert(samples.end(), buffer, buffer + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}
