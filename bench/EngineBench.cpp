// Speed of the engine render at 44100 Hz in 256-sample pieces: one voice of
// a plain patch, all 28 voices of a heavy patch (three oscillators with
// clone, FM and sync, a formant filter, both MultiEnvs looping per voice,
// eight modulation slots), and the heavy patch with every effect on. The
// counter "realtime" is a plain factor: seconds of audio rendered per second
// of CPU time (200 is two hundred times faster than the audio plays). The
// patches are in bench/HeavyPatch.h.
#include "HeavyPatch.h"
#include "engine/SynthEngine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace benchpatch;

void renderEngine(benchmark::State& state, void (*patch)(SynthEngine&), bool effects, int voices)
{
    auto engine = std::make_unique<SynthEngine>();
    if (!startEngine(*engine, QM_BUNDLE_DIR "/QMWaveRom._dt", patch, effects, voices))
    {
        state.SkipWithError("the wave ROM QMWaveRom._dt is missing; build qm_wave_rom");
        return;
    }
    std::vector<float> out0(kBenchPiece), out1(kBenchPiece);
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        engine->render(kBenchPiece, out0.data(), out1.data());
        benchmark::DoNotOptimize(out0.data());
        benchmark::ClobberMemory();
    }
    state.counters["voices"] = voices;
    state.counters["realtime"] =
        realtimeFactor(static_cast<double>(state.iterations()), threadCpuSeconds() - cpuStart);
}
} // namespace

BENCHMARK_CAPTURE(renderEngine, plain_1_voice, plainPatch, false, 1);
BENCHMARK_CAPTURE(renderEngine, heavy_28_voices, heavyPatch, false, kNumVoices);
BENCHMARK_CAPTURE(renderEngine, heavy_28_voices_all_effects, heavyPatch, true, kNumVoices);

BENCHMARK_MAIN();
