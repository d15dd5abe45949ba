// The block render: splits a piece at arpeggiator events, renders the active
// voices at four times the rate into two mix buffers through the voice
// filter bank, runs the distortion at that rate, decimates twice to the host
// rate, overwrites the host outputs and runs the effect chain: phaser,
// chorus and echo (each stopped after enough silence), master volume, EQ and
// reverb.
#include "engine/SynthEngine.h"

#include "dsp/Globals.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kPhaserSilenceLimit = 2048;
constexpr int kArpSubBlockLimit = 255;
constexpr int kUnchanged = -1;

struct FilterModePair
{
    int first;
    int second; // kUnchanged: the formant modes keep the previous second response
};

// FilterSelect menu entry to the filter bank's two responses.
constexpr FilterModePair kFilterModeMap[11] = {
    {0, 0},          {0, 1},          {1, 1},          {2, 2}, {3, 3}, {0, 2},
    {4, kUnchanged}, {5, kUnchanged}, {6, kUnchanged}, {3, 2}, {1, 2},
};

// trunc(value * 11) as a table index; -1 (the table's far end) when out of range.
int syncIndex(float value)
{
    const float x = value * 11.0f;
    return x > -1.0f && x < 64.0f ? static_cast<int>(x) : -1;
}
} // namespace

int SynthEngine::render(int count, float* out0, float* out1)
{
    if (count > scratch.capacity) scratch.grow(count);
    // A rate of 0 has no meaning for any unit; render nothing rather than
    // divide by it.
    if (count > blockSize || count < 1 || !buffersReady || gSampleRate <= 0) return 0;

    uint8_t usedSource[kNumModSources] = {};
    uint8_t usedDest[kNumModDestinations] = {};
    for (int k = 0; k < kModSlots; ++k)
        if (modSlotComplete(modSource[k], modDest[k]))
        {
            usedSource[modSource[k]] = 1;
            usedDest[modDest[k]] = 1;
        }

    int done = 0;
    while (done < count)
    {
        const int rest = count - done;
        // Pieces beyond kMaxRenderChunk would overrun the 4x buffers and the
        // decimators' work area: longer calls are split.
        int n = std::min(rest, kMaxRenderChunk);
        if (arpRunning)
            n = std::clamp(arpAdvance(std::min(rest, kArpSubBlockLimit), 0), 1, kArpSubBlockLimit);
        renderSubBlock(n, out0 + done, out1 + done, usedSource, usedDest);
        done += n;
    }
    return 1;
}

void SynthEngine::renderSubBlock(int n, float* out0, float* out1, const uint8_t* usedSource,
                                 const uint8_t* usedDest)
{
    if (multiEnv1Free && usedSource[modIndex(ModSource::MultiEnv1)]) multiEnv1.render(n);
    if (multiEnv2Free && usedSource[modIndex(ModSource::MultiEnv2)]) multiEnv2.render(n);
    xyPadX.render(n);
    xyPadY.render(n);

    Interpolator* smoothers[5] = {&cutoffSmoother, &cutoff2Smoother, &filterMixSmoother,
                                  &panSmoother, &fmSmoother};
    for (int s = 0; s < 5; ++s)
        smootherSettled[s] = smoothers[s]->current == smoothers[s]->target;
    for (int s = 0; s < 5; ++s)
        if (!smootherSettled[s]) smoothers[s]->render(n);

    float* mix0 = mixBuffer[0].out;
    float* mix1 = mixBuffer[1].out;
    std::memset(mix0, 0, sizeof(float) * kOversampling * n);
    std::memset(mix1, 0, sizeof(float) * kOversampling * n);

    filterBank.lanesFilled = 0;
    filterBank.drive = filterDrive;
    filterBank.linked = filterLinked;
    filterBank.routing = filterRouting;
    filterBank.driveMode = filterDist;
    if (filterSelect >= 0 && filterSelect < 11)
    {
        const FilterModePair modes = kFilterModeMap[filterSelect];
        filterBank.mode = modes.first;
        if (modes.second != kUnchanged) filterBank.mode2 = modes.second;
    }

    bool voiceRan = false;
    bool someoneRecording = false;
    if (osc1Vol > 0.0f || osc2Vol > 0.0f || osc3Vol > 0.0f)
        for (Voice& v : voices)
            if (v.active)
            {
                v.render(n, mix0, mix1);
                voiceRan = true;
                someoneRecording = someoneRecording || v.vectorPad.recording;
            }

    if (!voiceRan)
        voiceAge = 0;
    else
        filterBank.flush(n, mix0, mix1);

    if (distOnOff && voiceRan)
    {
        // distRectify already holds the fold factor, 32 x DistRectify + 1.
        FX_Distort::processPair(distortion[0], distortion[1], mix0, mix1, kOversampling * n,
                                distDrive, distTone, distBitCrush, distRectify);
    }

    if (voiceRan)
    {
        decimator[0].process(kOversampling * n, mix0, mix1);
        decimator[1].process(kOversampling / 2 * n, mix0, mix1);
        // The first mix buffer is host output 1, the second host output 0.
        std::memcpy(out1, mix0, sizeof(float) * n);
        std::memcpy(out0, mix1, sizeof(float) * n);
    }

    if (!vectorRecordArmed && !someoneRecording) vectorRecordOn = 0;

    if (voiceRan)
        silentSamples = 0;
    else
        silentSamples = silentSamples > INT_MAX - n ? INT_MAX : silentSamples + n;

    if (multiEnv1Free && usedDest[modIndex(ModDestination::Multi1Speed)])
        multiEnv1.setLength(
            std::exp2(-4.0f * modBuffers[modIndex(ModDestination::Multi1Speed)].out[0]) *
            multiEnv1Length);
    if (multiEnv2Free && usedDest[modIndex(ModDestination::Multi2Speed)])
        multiEnv2.setLength(
            std::exp2(-4.0f * modBuffers[modIndex(ModDestination::Multi2Speed)].out[0]) *
            multiEnv2Length);

    runEffects(n, out0, out1, usedDest);
}

void SynthEngine::runEffects(int n, float* out0, float* out1, const uint8_t* usedDest)
{
    if (phaserOnOff && silentSamples < kPhaserSilenceLimit)
    {
        for (MultiEnvPlayer& lfo : phaserLfo)
        {
            lfo.setRate(20.0f * phaserRate);
            lfo.render(n);
        }
        const float nyquist = static_cast<float>(gSampleRate) / 2.0f;
        for (FX_Phaser& p : phaser)
        {
            p.minW = 5000.0f * phaserFreq / nyquist;
            p.maxW = (5000.0f * phaserFreq + 10000.0f * phaserMod) / nyquist;
            p.feedback = 0.95f * phaserFeedback;
        }
        if (usedDest[modIndex(ModDestination::PhaserFreq)])
        {
            const float* sweep = modBuffers[modIndex(ModDestination::PhaserFreq)].out;
            FX_Phaser::processPair(phaser[0], phaser[1], out0, out1, n, sweep, sweep, phaserAmount);
        }
        else
        {
            FX_Phaser::processPair(phaser[0], phaser[1], out0, out1, n, phaserLfo[0].output.out,
                                   phaserLfo[1].output.out, phaserAmount);
        }
    }

    if (chorusOnOff && static_cast<int64_t>(silentSamples) < 2 * static_cast<int64_t>(gSampleRate))
    {
        for (MultiEnvPlayer& lfo : chorusLfo)
        {
            lfo.setRate(20.0f * (chorusRate * chorusRate));
            lfo.render(n);
        }
        float depth = 0.75f * chorusMod;
        if (usedDest[modIndex(ModDestination::ChorusTime)])
        {
            ModBuffer& time = modBuffers[modIndex(ModDestination::ChorusTime)];
            for (MultiEnvPlayer& lfo : chorusLfo)
            {
                time.grow(n);
                float* out = lfo.output.out;
                for (int j = 0; j < n; ++j)
                    out[j] = out[j] * chorusMod + time.out[j];
            }
            depth = 0.75f;
        }
        chorus[0].process(out0, out0, n, 0.97f * chorusDelay, depth, chorusLfo[0].output.out,
                          0.95f * chorusFeedback, chorusAmount);
        chorus[1].process(out1, out1, n, 0.97f * chorusDelay, depth, chorusLfo[1].output.out,
                          0.95f * chorusFeedback, chorusAmount);
    }

    runDelay(n, out0, out1);
    for (int i = 0; i < n; ++i)
    {
        out0[i] *= masterVol;
        out1[i] *= masterVol;
    }

    if (eqOnOff)
    {
        FX_EQ::processPair(eq[0], eq[1], out0, out1, n);
    }
    if (reverbOnOff) reverb.process(out0, out1, n, reverbWet, reverbDry);
}

void SynthEngine::runDelay(int n, float* out0, float* out1)
{
    // Output 1 echoes through the pre-delay and then its own line, so its
    // echoes last longer than those of line 0: gate on the longer of the two.
    const int ringOut =
        std::max(delayLine[0].ringOut, FX_Delay::seriesRingOut(delayLine[2], delayLine[1]));
    if (!delayOnOff || !(delayMix > 0.0f) || silentSamples > ringOut) return;
    const float time =
        delaySync ? delaySyncBeats(syncIndex(delayTime)) * (60.0f / effectiveTempo()) / 3.0f
                  : delayTime * delayTime;
    float* wet = scratch.out;
    FX_Delay::processStereo(delayLine[0], delayLine[2], delayLine[1], out0, out1, wet, n, time,
                            delayFeedback, delayMix);
    for (int i = 0; i < n; ++i)
        out1[i] = (1.0f - delayMix) * out1[i] + delayMix * wet[i];
}
