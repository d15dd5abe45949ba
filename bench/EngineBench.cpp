// Speed of the engine render at 44100 Hz in 256-sample pieces: one voice of
// a plain patch, all 28 voices of a heavy patch (three oscillators with
// clone, FM and sync, a formant filter, both MultiEnvs looping per voice,
// eight modulation slots), and the heavy patch with every effect on. The
// counter "realtime" is a plain factor: seconds of audio rendered per second
// of CPU time (200 is two hundred times faster than the audio plays).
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

bool loadWaveRom(SynthEngine& engine)
{
    FILE* file = std::fopen(QM_BUNDLE_DIR "/QMWaveRom._dt", "rb");
    if (file == nullptr) return false;
    const bool loaded = engine.waveRom.load(file, true);
    std::fclose(file);
    return loaded;
}

void setSmoothed(Interpolator& smoother, float& field, float value)
{
    field = value;
    smoother.current = smoother.target = value;
}

void plainPatch(SynthEngine& e)
{
    e.osc1Vol = 1.0f;
    e.osc1Wave = 1;
    e.clone1 = e.clone2 = e.clone3 = 0.0f;
    e.ampSustain = 1.0f;
    e.envMod = 0.5f;
    e.filterDrive = 0.5f;
    e.masterVol = 1.0f;
    e.portamento = 0.0f;
    setSmoothed(e.cutoffSmoother, e.cutoff, 0.7f);
    setSmoothed(e.filterMixSmoother, e.filterMix, 0.0f);
}

void heavyPatch(SynthEngine& e)
{
    plainPatch(e);
    e.osc2Vol = e.osc3Vol = 0.8f;
    e.osc1Wave = 3;
    e.osc2Wave = 12;
    e.osc3Wave = 20;
    e.osc2Semi = 7.0f;
    e.osc3Semi = -12.0f;
    e.clone1 = e.clone2 = e.clone3 = 0.3f;
    setSmoothed(e.fmSmoother, e.osc2FM, 0.4f);
    e.osc2Sync = e.osc3Sync = 1;
    e.unisonVoices = 0;
    e.filterSelect = 7; // "Formant 2"
    e.resonance = 0.5f;
    e.envMod = 0.8f;
    e.fEnvDecay = 0.5f;
    e.fEnvSustain = 0.3f;
    e.env1Decay = 0.4f;
    e.env1Sustain = 0.5f;
    e.multiEnv1Free = e.multiEnv2Free = 0;
    e.multiEnv1Length = e.multiEnv2Length = 0.05f;
    e.multiEnv1.setLength(0.05f);
    e.multiEnv2.setLength(0.02f);
    e.modWheel = 0.5f;
    const struct
    {
        ModSource source;
        ModDestination dest;
        float amount;
    } slots[kModSlots] = {
        {ModSource::MultiEnv1, ModDestination::Cutoff, 0.3f},
        {ModSource::MultiEnv2, ModDestination::PitchOsc3, 0.2f},
        {ModSource::Env1, ModDestination::FMLevel, 0.3f},
        {ModSource::FilterEnv, ModDestination::Resonance, 0.2f},
        {ModSource::VPad1, ModDestination::Clone1, 0.5f},
        {ModSource::Velocity, ModDestination::Amp, 1.0f},
        {ModSource::Keyscale, ModDestination::Pan, 0.2f},
        {ModSource::Modwheel, ModDestination::Cutoff2, 0.2f},
    };
    for (int k = 0; k < kModSlots; ++k)
    {
        e.modSource[k] = modIndex(slots[k].source);
        e.modDest[k] = modIndex(slots[k].dest);
        e.modAmount[k] = slots[k].amount;
    }
}

void allEffects(SynthEngine& e)
{
    e.distOnOff = e.phaserOnOff = e.chorusOnOff = e.delayOnOff = e.eqOnOff = e.reverbOnOff = 1;
    e.distDrive = 0.3f;
    e.distTone = 0.6f;
    e.distRectify = 1.0f;
    e.phaserAmount = 0.8f;
    e.chorusMod = 0.3f;
    e.chorusAmount = 0.4f;
    e.delayTime = 0.4f;
    e.delayFeedback = 0.5f;
    e.delayMix = 0.3f;
    e.reverbWet = 0.3f;
    e.reverbDry = 1.0f;
}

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
    if (!loadWaveRom(*engine))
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
