// The engine patches the engine benchmarks play, and the engine's start
// for them: a plain one-oscillator patch, a heavy patch (three oscillators
// with clone, FM and sync, a formant filter, both MultiEnvs looping per
// voice, eight modulation slots) and every effect on. Shared by qm_bench
// and the engine shim that qm_paired_bench loads, which is built against
// the sources of other revisions too: keep to engine fields that older
// revisions have.
#pragma once

#include "RenderTiming.h"
#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "engine/SynthEngine.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace benchpatch
{
inline bool loadWaveRom(SynthEngine& engine, const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const bool loaded = engine.waveRom.load(file, true);
    std::fclose(file);
    return loaded;
}

inline void setSmoothed(Interpolator& smoother, float& field, float value)
{
    field = value;
    smoother.current = smoother.target = value;
}

inline void plainPatch(SynthEngine& e)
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

inline void heavyPatch(SynthEngine& e)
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

inline void allEffects(SynthEngine& e)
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

// Readies a fresh engine at the benchmarks' rate and piece with the wave
// ROM at romPath, plays `patch` (with every effect on where `effects`)
// with `voices` keys held, and renders the first pieces, in which the
// voices set up their buffers and the reverb and delay fill. False if the
// wave ROM will not load.
inline bool startEngine(SynthEngine& engine, const char* romPath, void (*patch)(SynthEngine&),
                        bool effects, int voices)
{
    constexpr int kWarmPieces = 64;
    gSampleRate = kBenchRate;
    buildExp2Table();
    if (!loadWaveRom(engine, romPath)) return false;
    engine.attachVectorData();
    engine.setBlockSize(kBenchPiece);
    patch(engine);
    if (effects) allEffects(engine);
    for (int k = 0; k < voices; ++k)
        engine.noteOn(static_cast<uint8_t>(36 + 2 * k), 100, 0, 1, 0);
    std::vector<float> out0(kBenchPiece), out1(kBenchPiece);
    for (int i = 0; i < kWarmPieces; ++i)
        engine.render(kBenchPiece, out0.data(), out1.data());
    return true;
}
} // namespace benchpatch
