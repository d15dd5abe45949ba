// A hostile host: loads the built plug-in through its entry point, as hosts
// load it, and drives one fresh instance per seed with seeded random storms:
// parameter values that are no parameter values (NaN, infinities, -1, 2,
// 1e30, denormals), every dispatcher opcode with random index, value and
// option and a large zeroed buffer, programs out of range, random chunks of
// random sizes, block sizes from 1 to 65536 and sample rates from 8000 to
// 192000 that change between blocks, event lists of up to 1000 events (notes
// on 16 channels, bend, pressure, controllers, sysex, offsets inside and far
// outside the block), editor windows on random ids and suspend/resume
// toggling. After every block both outputs must be finite; the sanitizers
// catch memory and undefined-behaviour faults on the way.
//
//   qm_host_torture PLUGIN.so [--seed FIRST] [--seeds COUNT] [--blocks N]
//
// The plug-in is copied with the wave ROM beside it into a temporary
// install folder, with a temporary configuration folder, so that nothing
// outside is touched. Exits 0 when every seed ran clean, 1 with the seed,
// block and what went wrong otherwise.
#include "platform/vst2/Vst2Abi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace
{
namespace fs = std::filesystem;

constexpr int32_t kMaxBlock = 65536;    // the largest block hosts hand over
constexpr size_t kHostBuffer = 1 << 16; // what the plug-in may write into for any opcode
constexpr int kMaxEventsPerList = 1000;
constexpr int32_t kProgramChunkBytes = 4104;
constexpr int32_t kBankChunkBytes = 128 * kProgramChunkBytes;
constexpr int kParameters = 155;

// The time record and sizes the host answers, changed by the storm.
struct HostState
{
    VstTimeInfo time{};
    double sampleRate = 44100.0;
    int32_t blockSize = 1024;
};
HostState host;

extern "C" intptr_t tortureHostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetTime:
        return reinterpret_cast<intptr_t>(&host.time);
    case audioMasterGetSampleRate:
        return static_cast<intptr_t>(host.sampleRate);
    case audioMasterGetBlockSize:
        return host.blockSize;
    default:
        return 0;
    }
}

float oddValue(std::mt19937& random)
{
    static const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   -1.0f,
                                   2.0f,
                                   1e30f,
                                   -1e30f,
                                   1e-40f,
                                   -1e-40f,
                                   std::numeric_limits<float>::max(),
                                   0.0f,
                                   1.0f};
    std::uniform_int_distribution<size_t> pick(0, std::size(values) - 1);
    return values[pick(random)];
}

// A parameter value: mostly ordinary, often absurd.
float parameterValue(std::mt19937& random)
{
    if (random() % 3 == 0) return oddValue(random);
    return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
}

int32_t logUniform(std::mt19937& random, int32_t low, int32_t high)
{
    std::uniform_real_distribution<double> exponent(std::log(low), std::log(high + 1.0));
    return std::min(high, static_cast<int32_t>(std::exp(exponent(random))));
}

class Torture
{
public:
    Torture(VstPluginMainProc entry, uint32_t seed) : entry(entry), random(seed) {}

    // One session; false with the reason in `failure`.
    bool run(int blocks)
    {
        host = HostState{};
        host.time.tempo = 120.0;
        host.time.sampleRate = host.sampleRate;
        effect = entry(tortureHostCallback);
        if (effect == nullptr || effect->magic != kEffectMagic) return fail("no effect record");
        dispatch(effOpen);
        dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(host.sampleRate));
        dispatch(effSetBlockSize, 0, host.blockSize);
        dispatch(effMainsChanged, 0, 1);
        bool clean = true;
        for (block = 0; block < blocks; ++block)
        {
            storm();
            clean = processBlock();
            if (!clean) break;
        }
        dispatch(effMainsChanged, 0, 0);
        dispatch(effClose);
        effect = nullptr;
        return clean;
    }

    std::string failure;
    int block = 0;
    float peak = 0.0f;       // the largest output magnitude seen
    long soundingBlocks = 0; // blocks with any output at all

private:
    VstPluginMainProc entry;
    std::mt19937 random;
    AEffect* effect = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(kHostBuffer);
    std::vector<float> out0 = std::vector<float>(kMaxBlock), out1 = std::vector<float>(kMaxBlock);
    std::vector<VstMidiEvent> midi;
    std::vector<VstMidiSysexEvent> sysex;
    std::vector<char> sysexData = std::vector<char>(256);
    std::vector<VstEvent*> pointers;
    std::vector<intptr_t> list;
    bool suspended = false;

    bool fail(const std::string& why)
    {
        failure = why;
        return false;
    }

    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    bool chance(int inN) { return random() % inN == 0; }
    int32_t below(int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); }

    // Everything a host may do between two blocks, a random selection of it.
    void storm()
    {
        if (chance(2)) parameterStorm();
        if (chance(4)) opcodeStorm();
        if (chance(8)) dispatch(effSetProgram, 0, below(300) - 100);
        if (chance(8)) chunk();
        if (chance(6)) changeRateAndBlock();
        if (chance(6)) changeTransport();
        if (chance(10)) toggleProcessing();
        if (chance(2)) events();
    }

    void parameterStorm()
    {
        const int count = 1 + below(200);
        for (int i = 0; i < count; ++i)
        {
            const int32_t index = chance(20) ? below(2000) - 1000 : below(kParameters);
            effect->setParameter(effect, index, parameterValue(random));
            if (chance(4)) effect->getParameter(effect, index);
        }
    }

    // Any opcode the plug-in may get from a host, with random arguments and
    // a buffer of the largest size hosts give. Left out: those whose
    // pointer must be a record of the host's (events, chunks: below) and
    // closing. The editor is opened on random window ids, which it must
    // refuse: the torture runs without a display (main).
    void opcodeStorm()
    {
        const int count = 1 + below(30);
        for (int i = 0; i < count; ++i)
        {
            int32_t opcode = below(effGetNumMidiOutputChannels + 20);
            if (opcode == effClose || opcode == effSetChunk || opcode == effProcessEvents) continue;
            if (opcode == effEditOpen)
            {
                dispatch(effEditOpen, 0, 0,
                         reinterpret_cast<void*>(static_cast<uintptr_t>(random())));
                continue;
            }
            std::fill(buffer.begin(), buffer.end(), 0);
            const int32_t index = chance(2) ? below(200) - 20 : static_cast<int32_t>(random());
            intptr_t value = chance(2) ? below(200) - 20 : static_cast<intptr_t>(random());
            // Speaker arrangements come as a pointer in the value too.
            if (opcode == effSetSpeakerArrangement || opcode == effGetSpeakerArrangement)
                value = reinterpret_cast<intptr_t>(buffer.data() + kHostBuffer / 2);
            if (opcode == effSetSampleRate || opcode == effSetBlockSize ||
                opcode == effSetBlockSizeAndSampleRate)
                continue; // changeRateAndBlock keeps host and plug-in in step
            const float opt =
                chance(2) ? oddValue(random) : std::uniform_real_distribution<float>(-2, 2)(random);
            // Some texts the plug-in reads: NUL-terminated within the buffer.
            if (chance(2))
                for (size_t c = 0; c < 300; ++c)
                    buffer[c] = static_cast<uint8_t>(1 + below(255));
            dispatch(opcode, index, value, buffer.data(), opt);
        }
    }

    void chunk()
    {
        // Mostly the two sizes the plug-in takes, filled with random bytes or
        // random floats; sometimes any size, or a chunk the plug-in gave.
        int32_t size;
        switch (below(4))
        {
        case 0:
            size = kProgramChunkBytes;
            break;
        case 1:
            size = kBankChunkBytes;
            break;
        case 2:
            size = below(static_cast<int32_t>(kHostBuffer));
            break;
        default:
            size = chance(2) ? kProgramChunkBytes - 1 : kBankChunkBytes + 1;
        }
        std::vector<uint8_t> data(static_cast<size_t>(size) + 1);
        if (chance(2))
        {
            for (uint8_t& byte : data)
                byte = static_cast<uint8_t>(random());
        }
        else
        {
            for (size_t i = 0; i + 4 <= data.size(); i += 4)
            {
                const float value = parameterValue(random);
                std::memcpy(&data[i], &value, 4);
            }
        }
        if (chance(4))
        {
            void* given = nullptr;
            const intptr_t length = dispatch(effGetChunk, 0, 0, &given, 0.0f);
            if (given != nullptr && length > 0 && length <= size)
            {
                std::memcpy(data.data(), given, static_cast<size_t>(length));
                for (int flips = below(40); flips > 0; --flips)
                    data[static_cast<size_t>(below(static_cast<int32_t>(length)))] ^=
                        static_cast<uint8_t>(1 << below(8));
                size = static_cast<int32_t>(length);
            }
        }
        dispatch(effSetChunk, chance(2) ? 1 : 0, size, data.data());
    }

    void changeRateAndBlock()
    {
        static const double rates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 192000};
        host.sampleRate = chance(2) ? rates[below(std::size(rates))]
                                    : std::uniform_real_distribution<double>(8000, 192000)(random);
        host.blockSize = logUniform(random, 1, kMaxBlock);
        host.time.sampleRate = host.sampleRate;
        if (chance(2))
        {
            dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(host.sampleRate));
            dispatch(effSetBlockSize, 0, host.blockSize);
        }
        else
            dispatch(effSetBlockSizeAndSampleRate, 0, host.blockSize, nullptr,
                     static_cast<float>(host.sampleRate));
        if (chance(10)) // rates a host should not send, ignored by the plug-in
            dispatch(effSetSampleRate, 0, 0, nullptr, oddValue(random));
    }

    void changeTransport()
    {
        static const double tempos[] = {120, 60, 174, 20, 300, 999, 0, -5, 1e9, 1e-3};
        host.time.tempo =
            chance(8) ? static_cast<double>(oddValue(random)) : tempos[below(std::size(tempos))];
        host.time.ppqPos = chance(8) ? static_cast<double>(oddValue(random))
                                     : std::uniform_real_distribution<double>(0, 1e4)(random);
        host.time.flags = static_cast<int32_t>(random());
    }

    // Suspends or resumes as hosts do; blocks keep coming either way.
    void toggleProcessing()
    {
        suspended = !suspended;
        if (suspended)
        {
            dispatch(effStopProcess);
            dispatch(effMainsChanged, 0, 0);
        }
        else
        {
            dispatch(effMainsChanged, 0, 1);
            dispatch(effStartProcess);
        }
    }

    int32_t offset()
    {
        if (chance(20)) return chance(2) ? INT32_MAX : -1 - below(1000);
        if (chance(10)) return host.blockSize + below(100000);
        return below(std::max<int32_t>(host.blockSize, 1));
    }

    void events()
    {
        const int count = chance(4) ? kMaxEventsPerList : 1 + below(64);
        midi.assign(static_cast<size_t>(count), VstMidiEvent{});
        sysex.assign(static_cast<size_t>(count), VstMidiSysexEvent{});
        pointers.clear();
        for (int i = 0; i < count; ++i)
        {
            if (chance(30))
            {
                VstMidiSysexEvent& event = sysex[static_cast<size_t>(i)];
                event.type = kVstSysExType;
                event.byteSize = sizeof event;
                event.deltaFrames = offset();
                event.dumpBytes = below(static_cast<int32_t>(sysexData.size()));
                event.sysexDump = sysexData.data();
                pointers.push_back(reinterpret_cast<VstEvent*>(&event));
                continue;
            }
            VstMidiEvent& event = midi[static_cast<size_t>(i)];
            event.type = chance(50) ? below(8) : kVstMidiType;
            event.byteSize = sizeof event;
            event.deltaFrames = offset();
            static const uint8_t statuses[] = {0x90, 0x90, 0x90, 0x80, 0x80, 0xA0,
                                               0xB0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0};
            event.midiData[0] = static_cast<char>(statuses[below(std::size(statuses))] | below(16));
            event.midiData[1] = static_cast<char>(chance(4) ? below(256) : below(128));
            event.midiData[2] = static_cast<char>(chance(4) ? below(256) : below(128));
            if ((event.midiData[0] & 0xF0) == 0xB0 && chance(3))
            {
                static const uint8_t controllers[] = {1, 2, 3, 4, 5, 6, 64, 66, 69, 123, 126, 251};
                event.midiData[1] = static_cast<char>(controllers[below(std::size(controllers))]);
            }
            pointers.push_back(reinterpret_cast<VstEvent*>(&event));
        }
        if (chance(50) && !pointers.empty()) pointers[0] = nullptr;
        // The record as hosts build it: count, reserved word, the pointers.
        list.assign(2 + pointers.size(), 0);
        const int32_t numEvents = static_cast<int32_t>(pointers.size());
        std::memcpy(list.data(), &numEvents, sizeof numEvents);
        std::memcpy(&list[2], pointers.data(), pointers.size() * sizeof(VstEvent*));
        dispatch(effProcessEvents, 0, 0, list.data());
    }

    bool processBlock()
    {
        const int32_t frames = chance(10) ? 0 : host.blockSize;
        float* outputs[] = {out0.data(), out1.data()};
        if (chance(20))
            effect->process(effect, nullptr, outputs, frames);
        else
            effect->processReplacing(effect, nullptr, outputs, frames);
        host.time.samplePos += frames;
        for (int32_t i = 0; i < frames; ++i)
            if (!std::isfinite(out0[static_cast<size_t>(i)]) ||
                !std::isfinite(out1[static_cast<size_t>(i)]))
            {
                char text[160];
                std::snprintf(text, sizeof text,
                              "output not finite at sample %d of a %d-sample block at %.1f Hz "
                              "(%g, %g)",
                              i, frames, host.sampleRate, out0[static_cast<size_t>(i)],
                              out1[static_cast<size_t>(i)]);
                return fail(text);
            }
        float blockPeak = 0.0f;
        for (int32_t i = 0; i < frames; ++i)
            blockPeak = std::max({blockPeak, std::fabs(out0[static_cast<size_t>(i)]),
                                  std::fabs(out1[static_cast<size_t>(i)])});
        peak = std::max(peak, blockPeak);
        soundingBlocks += blockPeak > 0.0f;
        return true;
    }
};

// The plug-in and its wave ROM, copied into a fresh install folder.
bool prepareInstall(const fs::path& plugin, const fs::path& folder, fs::path& copy)
{
    std::error_code error;
    fs::create_directories(folder / "config", error);
    copy = folder / plugin.filename();
    fs::copy_file(plugin, copy, error);
    if (error) return false;
    for (const char* name : {"QMWaveRom._dt", "QMWaveRom.dat"})
        if (fs::exists(plugin.parent_path() / name))
            fs::copy_file(plugin.parent_path() / name, folder / name, error);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: qm_host_torture PLUGIN.so [--seed FIRST] [--seeds COUNT] "
                         "[--blocks N]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    uint32_t first = 1;
    long seeds = 8, blocks = 150;
    for (int a = 2; a < argc; ++a)
    {
        const std::string option = argv[a];
        if (a + 1 >= argc) return usage();
        const long value = std::strtol(argv[++a], nullptr, 10);
        if (option == "--seed")
            first = static_cast<uint32_t>(value);
        else if (option == "--seeds" && value > 0)
            seeds = value;
        else if (option == "--blocks" && value > 0)
            blocks = value;
        else
            return usage();
    }

    // Real windows are the window tests' work; here every editor window id
    // is random, and without a display the editor has to refuse them all.
    unsetenv("DISPLAY");
    char pattern[] = "/tmp/qm_torture_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder = pattern;
    fs::path copy;
    int status = 0;
    void* library = nullptr;
    if (!prepareInstall(argv[1], folder, copy) ||
        (library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL)) == nullptr)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], library ? "" : dlerror());
        status = 1;
    }
    else
    {
        auto entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "VSTPluginMain"));
        if (entry == nullptr) entry = reinterpret_cast<VstPluginMainProc>(dlsym(library, "main"));
        for (long s = 0; s < seeds && status == 0 && entry != nullptr; ++s)
        {
            const uint32_t seed = first + static_cast<uint32_t>(s);
            Torture torture(entry, seed);
            if (!torture.run(static_cast<int>(blocks)))
            {
                std::fprintf(stderr, "seed %u, block %d: %s\n", seed, torture.block,
                             torture.failure.c_str());
                status = 1;
            }
            else
                std::printf("seed %u: %ld blocks clean, %ld with sound, peak %g\n", seed, blocks,
                            torture.soundingBlocks, static_cast<double>(torture.peak));
        }
        if (entry == nullptr) status = 1;
        dlclose(library);
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
