// Speed of the oscillator readers for 28 voices, one by one and side by
// side in vector lanes, at 256 host samples a block (1024 oscillator
// samples): plain at half rate, plain with the clone, synced with the
// clone, and FM. The counter "realtime" is seconds of audio rendered per
// second of CPU time.
#include "dsp/Globals.h"
#include "dsp/Oscillator.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kVoices = 28;
constexpr int kCount = 256;
constexpr int kRate = 44100;

enum class Kind
{
    PlainHalfRate,
    PlainClone,
    SyncedClone,
    Modulated,
};

void renderReaders(benchmark::State& state, Kind kind, bool lanes, SimdPath path)
{
    gSampleRate = kRate;
    buildExp2Table();
    if (!setSimdPath(path))
    {
        state.SkipWithError("this CPU lacks the path");
        return;
    }
    WaveSlot wave;
    const int n = 2048;
    wave.baseFrequency = static_cast<float>(kRate) / n;
    wave.allocateSamples(n);
    for (int i = 0; i < n; ++i)
        wave.levelSamples(0)[i] = static_cast<float>(std::sin(6.283185307179586 * i / n));
    wave.setGuards(0);
    wave.buildLevels();

    std::vector<float> modulator(4 * kCount + 16);
    for (size_t i = 0; i < modulator.size(); ++i)
        modulator[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    std::vector<Oscillator> oscillators(kVoices);
    std::vector<VoiceBlockParams> params(kVoices);
    std::vector<Oscillator*> batch;
    std::vector<const VoiceBlockParams*> records;
    for (int v = 0; v < kVoices; ++v)
    {
        VoiceBlockParams& p = params[v];
        p.frequency = 65.4f * std::exp2(static_cast<float>(2 * v) / 12.0f);
        p.syncFrequency = p.frequency * 0.7f;
        p.fullRate = kind == Kind::PlainHalfRate ? 0 : 1;
        if (kind != Kind::PlainHalfRate) p.clone.value = 0.3f;
        p.sync = kind == Kind::SyncedClone ? 1 : 0;
        if (kind == Kind::Modulated)
        {
            p.fmInput = modulator.data();
            p.fmDepth.value = 0.4f;
        }
        oscillators[v].start(&wave, OscPhaseReset);
        batch.push_back(&oscillators[v]);
        records.push_back(&p);
    }
    for (auto _ : state)
    {
        if (lanes)
            Oscillator::renderLanes(kCount, batch.data(), records.data(), kVoices);
        else
            for (int v = 0; v < kVoices; ++v)
                oscillators[v].render(kCount, &params[v]);
        benchmark::ClobberMemory();
    }
    setSimdPath(bestSimdPath());
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCount / kRate, benchmark::Counter::kIsRate);
}
} // namespace

#define QM_READER_BENCH(kind)                                                                      \
    BENCHMARK_CAPTURE(renderReaders, kind##_alone, Kind::kind, false, SimdPath::Sse2);             \
    BENCHMARK_CAPTURE(renderReaders, kind##_sse2_lanes, Kind::kind, true, SimdPath::Sse2);         \
    BENCHMARK_CAPTURE(renderReaders, kind##_avx2_lanes, Kind::kind, true, SimdPath::Avx2)

QM_READER_BENCH(PlainHalfRate);
QM_READER_BENCH(PlainClone);
QM_READER_BENCH(SyncedClone);
QM_READER_BENCH(Modulated);

BENCHMARK_MAIN();
