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
#include <iterator>

namespace
{
constexpr int kPhaserSilenceLimit = 2048;
constexpr int kArpSubBlockLimit = 255;
constexpr int kUnchanged = -1;

// Effect tuning: how the 0..1 parameters map onto each unit's range.
// The phaser sweeps up from 5 kHz x PhaserFreq by as much as 10 kHz x
// PhaserMod; its LFOs run at up to 20 Hz.
constexpr float kPhaserBaseHz = 5000.0f;
constexpr float kPhaserSweepHz = 10000.0f;
constexpr float kLfoTopRateHz = 20.0f;
// Feedback kept below 1 so that neither the phaser nor the chorus rings
// without end at the parameter's top.
constexpr float kFeedbackLimit = 0.95f;
// The chorus delay stays a little inside its line, which the modulation
// then swings around; with ChorusTime modulated the full depth is used.
constexpr float kChorusDelayRange = 0.97f;
constexpr float kChorusDepthRange = 0.75f;

struct FilterModePair
{
    int first;
    int second; // kUnchanged: the formant modes keep the previous second response
};

// FilterSelect menu entry to the filter bank's two responses.
constexpr FilterModePair kFilterModeMap[] = {
    {kFilterLowpass, kFilterLowpass},   {kFilterLowpass, kFilterHighpass},
    {kFilterHighpass, kFilterHighpass}, {kFilterBandpass, kFilterBandpass},
    {kFilterNotch, kFilterNotch},       {kFilterLowpass, kFilterBandpass},
    {kFilterFormant1, kUnchanged},      {kFilterFormant2, kUnchanged},
    {kFilterFormant3, kUnchanged},      {kFilterNotch, kFilterBandpass},
    {kFilterHighpass, kFilterBandpass},
};

// The delay's time is a fraction of its longest line, three seconds; in
// sync mode DelayTime picks one of the eleven entries of the tempo table.
constexpr float kDelayLineSeconds = 3.0f;
constexpr float kDelaySyncEntries = 11.0f;

// The index into the delay's tempo table: trunc(DelayTime x 11), so that
// DelayTime 1 lands just past the last entry; -1 (the table's far end, too)
// when far out of range.
int delaySyncIndex(float delayTime)
{
    const float x = delayTime * kDelaySyncEntries;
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

    // All flags first: a smoother that arrives during this render still
    // counts as moving for the whole sub-block.
    for (int s = 0; s < kSmoothedParams; ++s)
    {
        const Interpolator& smoothing = smoother(static_cast<SmoothedParam>(s));
        smootherSettled[s] = smoothing.current == smoothing.target;
    }
    for (int s = 0; s < kSmoothedParams; ++s)
        if (!smootherSettled[s]) smoother(static_cast<SmoothedParam>(s)).render(n);

    float* mix0 = mixBuffer[0].out;
    float* mix1 = mixBuffer[1].out;
    std::memset(mix0, 0, sizeof(float) * kOversampling * n);
    std::memset(mix1, 0, sizeof(float) * kOversampling * n);

    filterBank.lanesFilled = 0;
    filterBank.drive = filterDrive;
    filterBank.linked = filterLinked;
    filterBank.routing = filterRouting;
    filterBank.driveMode = filterDist;
    if (filterSelect >= 0 && filterSelect < static_cast<int32_t>(std::size(kFilterModeMap)))
    {
        const FilterModePair modes = kFilterModeMap[filterSelect];
        filterBank.mode = modes.first;
        if (modes.second != kUnchanged) filterBank.mode2 = modes.second;
    }

    bool voiceRan = false;
    bool someoneRecording = false;
    if (osc1Vol > 0.0f || osc2Vol > 0.0f || osc3Vol > 0.0f)
    {
        Voice* sounding[kNumVoices] = {};
        int count = 0;
        for (Voice& v : voices)
            if (v.active) sounding[count++] = &v;
        renderVoices(n, sounding, count, mix0, mix1);
        voiceRan = count > 0;
        for (int k = 0; k < count; ++k)
            someoneRecording = someoneRecording || sounding[k]->vectorPad.recording;
    }

    if (!voiceRan)
        voiceAge = 0;
    else
        filterBank.flush(n, mix0, mix1);

    // The path after the voices stood still while none sounded: what it
    // held then belongs to a sound that has ended.
    if (voiceRan && silentSamples > 0) clearVoicePath();

    if (distOnOff && voiceRan)
    {
        // distRectify already holds the fold factor, 32 x DistRectify + 1.
        FX_Distort::processPair(distortion[0], distortion[1], mix0, mix1, kOversampling * n,
                                distDrive, distTone, distBitCrush, distRectify);
    }

    if (voiceRan)
        silentSamples = 0;
    else
        silentSamples = silentSamples > INT_MAX - n ? INT_MAX : silentSamples + n;

    // The first mix buffer is host output 1, the second host output 0.
    bool phased = false;
    if (voiceRan && phaserRuns())
    {
        // The phaser in the decimators' loop: both are chains of
        // recursions that leave the machine mostly idle, and side by side
        // they overlap.
        const float* sweeps[2];
        preparePhaser(n, usedDest, sweeps);
        // The reverb's ring cells come into the caches meanwhile.
        const void* reverbLines[kReverbPrefetchLines];
        const int reverbLineCount = reverbOnOff ? reverb.cacheLinesAhead(n, reverbLines) : 0;
        FX_Phaser::processPairDecimated(phaser[1], phaser[0], decimator[0], decimator[1], n, mix0,
                                        mix1, out1, out0, sweeps[1], sweeps[0], phaserAmount,
                                        reverbLines, reverbLineCount);
        phased = true;
    }
    else if (voiceRan)
    {
        HalfbandDecimator::processTwice(decimator[0], decimator[1], kOversampling * n, mix0, mix1);
        std::memcpy(out1, mix0, sizeof(float) * n);
        std::memcpy(out0, mix1, sizeof(float) * n);
    }

    if (!vectorRecordArmed && !someoneRecording) vectorRecordOn = 0;

    if (multiEnv1Free && usedDest[modIndex(ModDestination::Multi1Speed)])
        multiEnv1.setLength(
            std::exp2(-4.0f * modBuffers[modIndex(ModDestination::Multi1Speed)].out[0]) *
            multiEnv1Length);
    if (multiEnv2Free && usedDest[modIndex(ModDestination::Multi2Speed)])
        multiEnv2.setLength(
            std::exp2(-4.0f * modBuffers[modIndex(ModDestination::Multi2Speed)].out[0]) *
            multiEnv2Length);

    runEffects(n, out0, out1, usedDest, phased);
}

void SynthEngine::clearVoicePath()
{
    for (FX_Distort& d : distortion)
        d.clearHistory();
    for (HalfbandDecimator& d : decimator)
        d.clear();
}

void SynthEngine::renderVoices(int n, Voice* const* sounding, int count, float* mix0, float* mix1)
{
    // The envelopes of all voices at once, side by side in lanes.
    VoiceControlPlan plan;
    Voice::planControl(*this, plan);
    Envelope* envelopes[3 * kNumVoices];
    int playing = 0;
    for (int k = 0; k < count; ++k)
        playing += sounding[k]->envelopesToRender(envelopes + playing, plan.usedSource);
    Envelope::renderLanes(envelopes, playing, n);
    for (int k = 0; k < count; ++k)
        sounding[k]->beginRender(n, plan);
    // The oscillators `which` of the voices from `first` below `end`, side
    // by side in vector lanes.
    const auto renderOscillators = [&](const int* which, int oscillators, int first, int end)
    {
        Oscillator* running[2 * kNumVoices];
        const VoiceBlockParams* records[2 * kNumVoices];
        int m = 0;
        for (int i = 0; i < oscillators; ++i)
            for (int k = first; k < end; ++k)
                if (const VoiceBlockParams* record = sounding[k]->oscillatorRecord(which[i]))
                {
                    running[m] = &sounding[k]->osc[which[i]];
                    records[m++] = record;
                }
        Oscillator::renderLanes(n, running, records, m);
    };
    renderOscillators(Voice::kOscillatorsFirst,
                      static_cast<int>(std::size(Voice::kOscillatorsFirst)), 0, count);
    // The last oscillator a batch of lanes at a time, each batch's voices
    // mixed right after it: its outputs, and the modulator outputs it read,
    // are still in the cache. The mixes go from the group's last voice back
    // (the other oscillators of the last voices ran last). A batch's voices
    // are the widest lanes' count of running oscillators in voice order
    // (with one reader for all, the batches of one call over all voices).
    constexpr int kBatchLanes = 8;
    for (int first = 0; first < count;)
    {
        int end = first;
        for (int running = 0; end < count && running < kBatchLanes; ++end)
            running += sounding[end]->oscillatorRecord(Voice::kOscillatorLast) != nullptr;
        renderOscillators(&Voice::kOscillatorLast, 1, first, end);
        for (int k = end - 1; k >= first; --k)
            sounding[k]->mixOscillators(n);
        first = end;
    }
    // The filter bank then takes the voices in order.
    for (int k = 0; k < count; ++k)
        sounding[k]->finishRender(n, mix0, mix1);
    // The engine's own readers of destinations (the free MultiEnvs' speed,
    // phaser and chorus) see what the last voice to write each one wrote.
    for (ModDestination d : {ModDestination::Multi1Speed, ModDestination::Multi2Speed,
                             ModDestination::PhaserFreq, ModDestination::ChorusTime})
        for (int k = count - 1; k >= 0; --k)
            if (sounding[k]->dest.isWritten(d))
            {
                ModBuffer& shared = modBuffers[modIndex(d)];
                shared.grow(n);
                std::memcpy(shared.out, sounding[k]->dest.buffer(d), sizeof(float) * n);
                break;
            }
}

bool SynthEngine::phaserRuns() const
{
    return phaserOnOff && silentSamples < kPhaserSilenceLimit;
}

void SynthEngine::preparePhaser(int n, const uint8_t* usedDest, const float* (&sweeps)[2])
{
    for (MultiEnvPlayer& lfo : phaserLfo)
    {
        lfo.setRate(kLfoTopRateHz * phaserRate);
        lfo.render(n);
    }
    const float nyquist = static_cast<float>(gSampleRate) / 2.0f;
    for (FX_Phaser& p : phaser)
    {
        p.minW = kPhaserBaseHz * phaserFreq / nyquist;
        p.maxW = (kPhaserBaseHz * phaserFreq + kPhaserSweepHz * phaserMod) / nyquist;
        p.feedback = kFeedbackLimit * phaserFeedback;
    }
    if (usedDest[modIndex(ModDestination::PhaserFreq)])
        sweeps[0] = sweeps[1] = modBuffers[modIndex(ModDestination::PhaserFreq)].out;
    else
    {
        sweeps[0] = phaserLfo[0].output.out;
        sweeps[1] = phaserLfo[1].output.out;
    }
}

void SynthEngine::runEffects(int n, float* out0, float* out1, const uint8_t* usedDest, bool phased)
{
    if (!phased && phaserRuns())
    {
        const float* sweeps[2];
        preparePhaser(n, usedDest, sweeps);
        FX_Phaser::processPair(phaser[0], phaser[1], out0, out1, n, sweeps[0], sweeps[1],
                               phaserAmount);
    }

    if (chorusOnOff && static_cast<int64_t>(silentSamples) < 2 * static_cast<int64_t>(gSampleRate))
    {
        for (MultiEnvPlayer& lfo : chorusLfo)
        {
            lfo.setRate(kLfoTopRateHz * (chorusRate * chorusRate));
            lfo.render(n);
        }
        float depth = kChorusDepthRange * chorusMod;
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
            depth = kChorusDepthRange;
        }
        const float delay = kChorusDelayRange * chorusDelay;
        const float feedback = kFeedbackLimit * chorusFeedback;
        FX_ChorusDelay::processPair(chorus[0], chorus[1], out0, out1, n, delay, depth,
                                    chorusLfo[0].output.out, chorusLfo[1].output.out, feedback,
                                    chorusAmount);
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
    const float time = delaySync ? delaySyncBeats(delaySyncIndex(delayTime)) *
                                       (60.0f / effectiveTempo()) / kDelayLineSeconds
                                 : delayTime * delayTime;
    float* wet = scratch.out;
    FX_Delay::processStereo(delayLine[0], delayLine[2], delayLine[1], out0, out1, wet, n, time,
                            delayFeedback, delayMix);
    for (int i = 0; i < n; ++i)
        out1[i] = (1.0f - delayMix) * out1[i] + delayMix * wet[i];
}
