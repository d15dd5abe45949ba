// Program and bank chunks of any content handed to a fresh instance through
// setChunk, then a short chord with bend and modulation: every rendered
// sample must be finite. An input of the bank chunk's size or more is a
// bank chunk (its first 525,312 bytes); a shorter one is laid over the
// instance's current program chunk, so that a seed of a real program
// mutates field by field. The instance plays the real wave ROM.
#include "FuzzSupport.h"
#include "plugin/SynthPlugin.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
VstTimeInfo timeInfo{};

extern "C" intptr_t fuzzHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(&timeInfo);
    case audioMasterGetSampleRate:
        return 44100;
    case audioMasterGetBlockSize:
        return 256;
    default:
        return 0;
    }
}

// An install folder with the built wave ROM and settings that name it.
void prepareInstall()
{
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    const std::string& root = fuzz::scratchFolder();
    std::filesystem::create_directories(root + "/config/Fernlight");
    std::filesystem::create_directories(root + "/install");
    std::filesystem::copy_file(QM_BUNDLE_DIR "/QMWaveRom._dt", root + "/install/QMWaveRom._dt");
    const std::string settings = "InstallDir=" + root + "/install\n";
    fuzz::writeScratchFile("config/Fernlight/Quillmont.conf", settings.data(), settings.size());
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    timeInfo.tempo = 120.0;
    timeInfo.sampleRate = 44100.0;
}

void send(SynthPlugin& plugin, std::initializer_list<std::array<uint8_t, 3>> messages)
{
    std::vector<VstMidiEvent> events;
    for (const auto& bytes : messages)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof event;
        event.deltaFrames = static_cast<int32_t>(events.size()) * 7;
        std::memcpy(event.midiData, bytes.data(), 3);
        events.push_back(event);
    }
    std::vector<intptr_t> list(2 + events.size());
    const int32_t count = static_cast<int32_t>(events.size());
    std::memcpy(list.data(), &count, sizeof count);
    for (size_t i = 0; i < events.size(); ++i)
    {
        VstEvent* pointer = reinterpret_cast<VstEvent*>(&events[i]);
        std::memcpy(&list[2 + i], &pointer, sizeof pointer);
    }
    plugin.processEvents(reinterpret_cast<VstEvents*>(list.data()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepareInstall();
    auto plugin = std::make_unique<SynthPlugin>(fuzzHostCallback);
    plugin->setSampleRate(44100.0f);
    plugin->setBlockSize(256);
    plugin->resume();

    const bool bank = size >= kProgramBankBytes;
    std::vector<uint8_t> chunk;
    if (bank)
        chunk.assign(data, data + kProgramBankBytes);
    else
    {
        void* current = nullptr;
        const int32_t length = plugin->getChunk(&current, true);
        const auto* bytes = static_cast<const uint8_t*>(current);
        chunk.assign(bytes, bytes + length);
        std::copy(data, data + std::min(size, chunk.size()), chunk.begin());
    }
    fuzz::require(plugin->setChunk(chunk.data(), static_cast<int32_t>(chunk.size()), !bank) == 1,
                  "a chunk of the right size is taken");

    send(*plugin, {{0x90, 48, 100},
                   {0x90, 55, 90},
                   {0x90, 64, 127},
                   {0xE0, 0, 96},
                   {0xB0, 1, 90},
                   {0xD0, 70, 0}});
    std::vector<float> left(256), right(256);
    float* outputs[] = {left.data(), right.data()};
    for (int block = 0; block < 12; ++block)
    {
        if (block == 8) send(*plugin, {{0x80, 48, 0}, {0x80, 55, 0}, {0x80, 64, 0}});
        plugin->processReplacing(nullptr, outputs, 256);
        fuzz::requireFinite(left.data(), 256, "output 0");
        fuzz::requireFinite(right.data(), 256, "output 1");
    }
    return 0;
}
