// Speed of VST 2 instruments side by side: each plug-in is loaded as a host
// loads it (through the headless host's PluginHost), started at 44100 Hz
// with 256-sample blocks, and one iteration holds a chord of 1, 8 or 28 keys
// for a fixed time. The counter "realtime" is seconds of audio rendered per
// second of process CPU time (the plug-in's own threads count too).
//
// Plays the built Quillmont.so at four factory programs, and the Debian
// peers amsynth and ZynAddSubFX at their default patch when installed.
// QM_PEER_PLUGINS adds more, as "label=path" or "label=path@program" items
// separated by commas (another build of Quillmont.so, say, to compare two
// builds in one run); QM_PEER_SECONDS sets the hold time (default 2).
#include "tools/qmrender/PluginHost.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr int kChordSizes[] = {1, 8, 28};
constexpr uint8_t kLowestKey = 36; // keys 36, 38, ... : 28 keys end at 90
constexpr uint8_t kVelocity = 100;
constexpr double kReleaseSeconds = 1.0; // untimed, lets the chord fade between iterations

struct PeerPlugin
{
    std::string label;
    std::string path;
    int program; // -1: the plug-in's default patch
};

double holdSeconds()
{
    const char* text = std::getenv("QM_PEER_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : 2.0;
}

// Renders whole blocks for about `seconds`; returns the seconds rendered.
double renderSeconds(PluginHost& host, double seconds)
{
    const long blocks = static_cast<long>(seconds * kRate / kBlock);
    for (long b = 0; b < blocks; ++b)
    {
        host.process(kBlock);
        benchmark::DoNotOptimize(host.output(0));
    }
    return static_cast<double>(blocks) * kBlock / kRate;
}

// CPU time of the whole process, so that a plug-in's worker threads count.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void holdChord(benchmark::State& state, PeerPlugin plugin, int keys)
{
    PluginHost host;
    if (!host.load(plugin.path))
    {
        state.SkipWithError(host.error().c_str());
        return;
    }
    if (!host.start(kRate, kBlock) || host.numOutputs() < 1)
    {
        state.SkipWithError("the plug-in did not start");
        return;
    }
    if (plugin.program >= 0) host.setProgram(plugin.program);
    const double seconds = holdSeconds();
    renderSeconds(host, 0.1);
    double audioSeconds = 0.0;
    double cpuSeconds = 0.0;
    for (auto _ : state)
    {
        for (int k = 0; k < keys; ++k)
            host.queueMidi(0, 0x90, static_cast<uint8_t>(kLowestKey + 2 * k), kVelocity);
        const double before = processCpuSeconds();
        audioSeconds += renderSeconds(host, seconds);
        cpuSeconds += processCpuSeconds() - before;
        state.PauseTiming();
        for (int k = 0; k < keys; ++k)
            host.queueMidi(0, 0x80, static_cast<uint8_t>(kLowestKey + 2 * k), 0);
        renderSeconds(host, kReleaseSeconds);
        state.ResumeTiming();
    }
    state.counters["voices"] = keys;
    // A plain factor: audio seconds per CPU second of the held chords alone.
    state.counters["realtime"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
}

bool exists(const std::string& path)
{
    return access(path.c_str(), R_OK) == 0;
}

std::vector<PeerPlugin> pluginsToPlay()
{
    std::vector<PeerPlugin> plugins;
    const std::string quillmont = QM_BUNDLE_DIR "/Quillmont.so";
    // Initpatch, a pad, a bell and a formant choir: the light and the heavy end.
    for (int program : {127, 32, 84, 94})
        plugins.push_back({"Quillmont_" + std::to_string(program), quillmont, program});
    const std::string amsynth = "/usr/lib/vst/amsynth_vst.so";
    const std::string zyn = "/usr/lib/vst/ZynAddSubFX.so";
    if (exists(amsynth)) plugins.push_back({"amsynth", amsynth, -1});
    if (exists(zyn)) plugins.push_back({"ZynAddSubFX", zyn, -1});

    if (const char* extra = std::getenv("QM_PEER_PLUGINS"))
    {
        std::string list = extra;
        size_t from = 0;
        while (from <= list.size())
        {
            size_t end = list.find(',', from);
            if (end == std::string::npos) end = list.size();
            const std::string item = list.substr(from, end - from);
            const size_t equals = item.find('=');
            if (equals != std::string::npos && equals > 0)
            {
                std::string path = item.substr(equals + 1);
                int program = -1;
                const size_t at = path.rfind('@');
                if (at != std::string::npos)
                {
                    program = std::atoi(path.c_str() + at + 1);
                    path.resize(at);
                }
                plugins.push_back({item.substr(0, equals), path, program});
            }
            from = end + 1;
        }
    }
    return plugins;
}
} // namespace

int main(int argc, char** argv)
{
    for (const PeerPlugin& plugin : pluginsToPlay())
        for (int keys : kChordSizes)
            benchmark::RegisterBenchmark((plugin.label + "/" + std::to_string(keys)).c_str(),
                                         holdChord, plugin, keys)
                ->MeasureProcessCPUTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
