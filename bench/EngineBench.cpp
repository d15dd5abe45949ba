// Speed of the engine render at 44100 Hz in 256-sample pieces: one voice of
// a plain patch, all 28 voices of a heavy patch (three oscillators with
// clone, FM and sync, a formant filter, both MultiEnvs looping per voice,
// eight modulation slots), and the heavy patch with every effect on. The
// counter "realtime" is a plain factor: seconds of audio rendered per second
// of CPU time (200 is two hundred times faster than the audio plays). The
// patches are in bench/HeavyPatch.h.
#include "bench/HeavyPatch.h"
#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "engine/SynthEngine.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace
{
constexpr int kPiece = 256;
constexpr int kRate = 44100;

using namespace benchpatch;

// CPU time of this thread, the time the library's own CPU column counts.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

void renderEngine(benchmark::State& state, void (*patch)(SynthEngine&), bool effects, int voices)
{
    gSampleRate = kRate;
    buildExp2Table();
    auto engine = std::make_unique<SynthEngine>();
    if (!loadWaveRom(*engine, QM_BUNDLE_DIR "/QMWaveRom._dt"))
    {
        state.SkipWithError("the wave ROM QMWaveRom._dt is missing; build qm_wave_rom");
        return;
    }
    engine->attachVectorData();
    engine->setBlockSize(kPiece);
    patch(*engine);
    if (effects) allEffects(*engine);
    for (int k = 0; k < voices; ++k)
        engine->noteOn(static_cast<uint8_t>(36 + 2 * k), 100, 0, 1, 0);
    std::vector<float> out0(kPiece), out1(kPiece);
    for (int i = 0; i < 64; ++i)
        engine->render(kPiece, out0.data(), out1.data());
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        engine->render(kPiece, out0.data(), out1.data());
        benchmark::DoNotOptimize(out0.data());
        benchmark::ClobberMemory();
    }
    const double cpuSeconds = threadCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double>(state.iterations()) * kPiece / kRate;
    state.counters["voices"] = voices;
    // A plain number, not a rate: the library would print a rate as "214/s".
    state.counters["realtime"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
}
} // namespace

BENCHMARK_CAPTURE(renderEngine, plain_1_voice, plainPatch, false, 1);
BENCHMARK_CAPTURE(renderEngine, heavy_28_voices, heavyPatch, false, kNumVoices);
BENCHMARK_CAPTURE(renderEngine, heavy_28_voices_all_effects, heavyPatch, true, kNumVoices);

BENCHMARK_MAIN();
