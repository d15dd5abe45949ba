#include "engine/SynthEngine.h"

#include "dsp/Buffers.h"
#include "dsp/Globals.h"
#include "dsp/Tables.h"

namespace
{
constexpr float kFallbackTempo = 120.0f;
// The phaser's sweep before the first render sets it from the parameters:
// a gentle 400 Hz to 3 kHz, the range of a classic four-stage phaser.
constexpr float kPhaserStartLowHz = 400.0f;
constexpr float kPhaserStartHighHz = 3000.0f;

void setUpPhaser(FX_Phaser& phaser)
{
    for (float& s : phaser.stageState)
        s = 0.0f;
    phaser.lastOutput = 0.0f;
    phaser.feedback = 0.87f;
    if (gSampleRate != 0)
    {
        const float nyquist = static_cast<float>(gSampleRate) / 2.0f;
        phaser.minW = kPhaserStartLowHz / nyquist;
        phaser.maxW = kPhaserStartHighHz / nyquist;
    }
}

// The engine member that smooths each SmoothedParam.
constexpr Interpolator SynthEngine::*kSmootherOf[kSmoothedParams] = {
    &SynthEngine::cutoffSmoother, &SynthEngine::cutoff2Smoother, &SynthEngine::filterMixSmoother,
    &SynthEngine::panSmoother, &SynthEngine::fmSmoother};

void setUpSmoother(Interpolator& smoother, uint8_t linear, float coefficient, float start)
{
    smoother.linear = linear;
    smoother.coefficient = coefficient;
    smoother.current = start;
    smoother.target = start;
}

float peakFor(float velocityDepth, float velocity)
{
    return 1.0f - velocityDepth + velocityDepth * velocity;
}
} // namespace

float effectiveTempo()
{
    return gTempo > 0.0f && gTempo < 1.0e6f ? gTempo : kFallbackTempo;
}

SynthEngine::SynthEngine()
{
    for (auto& pattern : arpSteps)
        for (ArpStep& step : pattern)
            step = ArpStep{0, 0.0f, 0.0f};
    for (FX_Phaser& p : phaser)
        setUpPhaser(p);
    buildSaturationCurve();

    for (int i = 0; i < kVectorPathPoints; ++i)
    {
        vectorPathX[i] = kVectorPadRest.x;
        vectorPathY[i] = kVectorPadRest.y;
    }
    for (int k = 0; k < kKeys; ++k)
    {
        keyDown[k] = kKeyUp;
        keyVelocity[k] = 0.1f;
    }
    portamento = paramToSamples(0.9f);

    // The presets come last: they leave every player looped over the whole
    // table with releases off, and write the tables' starting shapes.
    MultiEnvPlayer* envelopes[2] = {&multiEnv1, &multiEnv2};
    float* curves[2] = {multiEnv1Curve, multiEnv2Curve};
    for (int i = 0; i < 2; ++i)
    {
        envelopes[i]->table = curves[i];
        envelopes[i]->set(0.5f, 0, 1, 0.0f, 1.0f);
        envelopes[i]->trigger(0.0f);
        envelopes[i]->presetSine();
    }
    for (int i = 0; i < 2; ++i)
    {
        const float startPhase = i == 0 ? 0.0f : 128.0f; // half a cycle apart
        phaserLfo[i].table = phaserLfoTable[i];
        phaserLfo[i].set(0.5f, 0, 1, 0.0f, 1.0f);
        phaserLfo[i].presetSine();
        phaserLfo[i].trigger(startPhase);
        chorusLfo[i].table = chorusLfoTable[i];
        chorusLfo[i].set(0.5f, 0, 1, 0.5f, 0.6f);
        chorusLfo[i].trigger(startPhase);
        chorusLfo[i].presetTriangle();
    }

    setUpSmoother(xyPadX, 0, 0.0001f, 0.0f);
    setUpSmoother(xyPadY, 0, 0.0001f, 0.0f);
    setUpSmoother(cutoffSmoother, 1, 0.00008f, 0.5f);
    setUpSmoother(cutoff2Smoother, 1, 0.00008f, 0.5f);
    setUpSmoother(filterMixSmoother, 1, 0.00004f, 0.5f);
    setUpSmoother(panSmoother, 1, 0.00004f, 0.5f);
    setUpSmoother(fmSmoother, 1, 0.00006f, 0.0f);
    pan = 0.5f;

    setSampleRate();
    loadArpDefaults();
}

Interpolator& SynthEngine::smoother(SmoothedParam param)
{
    return this->*kSmootherOf[static_cast<int>(param)];
}

const Interpolator& SynthEngine::smoother(SmoothedParam param) const
{
    return this->*kSmootherOf[static_cast<int>(param)];
}

void SynthEngine::setSampleRate()
{
    // A rate of 0 (or less) cannot size anything: keep the lines as they are.
    if (gSampleRate <= 0) return;
    delayLine[0].setLength(3 * gSampleRate);
    delayLine[1].setLength(3 * gSampleRate);
    delayLine[2].setLength(static_cast<int>(gSampleRate * 1.5));
    for (FX_ChorusDelay& c : chorus)
        c.setLength(gSampleRate / 20);
    // The EQs, the reverb and the distortion's tone are designed for a rate:
    // redesign them with their current settings.
    for (FX_EQ& e : eq)
        e.retune();
    reverb.retune();
    for (FX_Distort& d : distortion)
        d.retune();
    tempoChanged();
}

void SynthEngine::tempoChanged()
{
    multiEnv1.setLength(multiEnv1.length);
    multiEnv2.setLength(multiEnv2.length);
    updateVoiceSettings();
}

void SynthEngine::updateVoiceSettings()
{
    for (Voice& voice : voices)
    {
        setVoiceEnvelopes(voice);
        // set() restores the release time of the setting; a voice being
        // stolen must keep fading fast, or it holds its voice for the
        // whole release and new notes find none free.
        if (voice.active && voice.age == kStolenAge) voice.ampEnv.fastRelease();
    }
}

void SynthEngine::setVoiceEnvelopes(Voice& voice)
{
    const float v = voice.velocity;
    voice.ampEnv.set(ampAttack, ampDecay, ampSustain, ampRelease, peakFor(ampVelocity, v));
    voice.filterEnv.set(fEnvAttack, fEnvDecay, fEnvSustain, fEnvRelease, peakFor(fEnvVelocity, v));
    voice.env1.set(env1Attack, env1Decay, env1Sustain, env1Release, peakFor(env1Velocity, v));
    voice.multiEnv1.copyFrom(multiEnv1);
    voice.multiEnv2.copyFrom(multiEnv2);
}

void SynthEngine::setBlockSize(int count)
{
    if (buffersReady && count == blockSize) return;
    if (count < 0) count = 0;
    for (Voice& voice : voices)
        voice.setBlockSize(count + 4);
    allocateFresh(scratch, count);
    for (ModBuffer& b : modBuffers)
        allocateFresh(b, count);
    allocateFresh(xyPadX.output, count);
    allocateFresh(xyPadY.output, count);
    for (int s = 0; s < kSmoothedParams; ++s)
        allocateFresh(smoother(static_cast<SmoothedParam>(s)).output, count);
    for (FX_Distort& d : distortion)
        d.setBlockSize(count);
    MultiEnvPlayer* players[] = {&phaserLfo[0], &phaserLfo[1], &chorusLfo[0],
                                 &chorusLfo[1], &multiEnv1,    &multiEnv2};
    for (MultiEnvPlayer* p : players)
        allocateFresh(p->output, count);
    for (BlockBuffer& b : mixBuffer)
        allocateFresh(b, 4 * count + 16);
    buffersReady = 1;
    blockSize = count;
}
