// One of the engine's 28 sound generators. Each sub-block a sounding voice
// renders its envelopes, evaluates the eight modulation slots into its own
// destination buffers, renders its three wavetable oscillators at four
// times the host rate, mixes them by its vector-pad weights and volumes and
// hands the mix to the voice filter bank. The engine runs these steps for
// all sounding voices at once: the control work voice by voice, then each
// oscillator of all voices side by side in vector lanes (the last one a
// batch at a time, each batch's voices mixed right after it), then the
// filter bank in voice order. The voices of a unison stack after the first
// follow it: they read its envelopes and pad and end together with it.
#pragma once

#include "dsp/Envelope.h"
#include "dsp/Interpolator.h"
#include "dsp/MultiEnvPlayer.h"
#include "dsp/Oscillator.h"
#include "dsp/VoiceFilterBank.h"
#include "engine/ModMatrix.h"
#include "engine/VectorPad.h"

#include <cstdint>

struct SynthEngine;

// What every voice's control work of one render takes from the patch and
// the engine alone, worked out once for all voices (Voice::planControl).
struct VoiceControlPlan
{
    uint8_t usedSource[kNumModSources]; // the modulation sources the eight slots read
    // The destinations written for every voice: by a complete slot or by a
    // parameter still gliding into it (the glide of a voice's own pitch
    // comes on top).
    bool writes[kNumModDestinations];
    // Those of writes the oscillators read at their own control steps
    // (the pitches, clones and FM depth), in a row.
    ModDestination oscillatorInputs[7];
    int oscillatorInputCount;
    // Oscillator k's frequency is pitchFactor[k] times its base (the
    // voice's key or the fixed pitch).
    float pitchFactor[3];
    // The complete slots in slot order: each slot's number, and whether the
    // slot before it names "ModNextAmt" (with a source), so that its amount
    // takes that slot's value on top.
    struct Slot
    {
        int8_t number;
        bool takesNextAmount;
    };
    Slot slots[kModSlots];
    int slotCount;
};

struct Voice
{
    uint8_t active = 0;
    float freq = 0.0f; // Hz
    int32_t note = 0;
    float velocity = 0.0f; // (note-on velocity / 127) squared
    float random = 0.0f;
    float keyscale = 0.0f;
    float polyPressure = 0.0f;
    int32_t age = 0;
    float unisonPan = 0.0f;
    Oscillator osc[3];
    Envelope ampEnv;
    Envelope filterEnv;
    MultiEnvPlayer multiEnv1;
    MultiEnvPlayer multiEnv2;
    VectorPad vectorPad;
    float envModShaped = 0.0f;
    uint8_t sync2 = 0;
    uint8_t sync3 = 0;
    Voice* leader = nullptr; // null when this voice leads its stack
    Envelope env1;
    Interpolator glide; // portamento offset in octaves
    SynthEngine* engine = nullptr;
    VoiceFilterState filterState{};

    Voice() = default;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    // Sizes every buffer for render pieces of up to m host samples.
    void setBlockSize(int m);
    // A render of n host samples comes in four steps: the envelopes
    // (envelopesToRender), beginRender, the three oscillators rendered with
    // their records (kOscillatorsFirst, then kOscillatorLast), and finishRender, which adds 4n
    // samples into the two mix buffers through the engine's filter bank.
    // The plan of the next render of every voice of e.
    static void planControl(const SynthEngine& e, VoiceControlPlan& plan);
    // The host samples at which oscillator o's next render of n samples
    // reads its modulation inputs (pitch, clone, FM depth): its block plan
    // reads sample 0, each control step the sample its stretch starts on
    // (a superset: also the last stretch's, which no step reads).
    static void listOscillatorReads(const Oscillator& o, int n, ReadList& list);
    // True, with the value, when the n samples of envelope's last block all
    // hold one.
    static bool heldOver(const Envelope& envelope, int n, float& value);
    // The envelopes this render plays, into list (at most three); a stack
    // follower plays none, it reads its leader's.
    int envelopesToRender(Envelope** list, const uint8_t* usedSource);
    // The control work after the envelopes: vector pad, MultiEnvs,
    // modulation slots and the oscillators' records (oscillators that stay
    // silent cleared), by the render's plan.
    void beginRender(int n, const VoiceControlPlan& plan);
    // Oscillator k's record for this render, null when it does not run.
    const VoiceBlockParams* oscillatorRecord(int k) const
    {
        return oscRuns[k] ? &oscRecord[k] : nullptr;
    }
    // The three oscillator outputs, weighted by the pad, into osc[0].output
    // (the voice's own buffers only: the voices may mix in any order).
    void mixOscillators(int n);
    // The oscillators' mix (after mixOscillators) through the filter bank,
    // and the end of the note when its envelope has ended.
    void finishRender(int n, float* first, float* second);
    // The oscillators in the order a render runs them, in two calls over
    // all voices: the second and third together (neither reads another's
    // output, so their lanes fill up together), then the first, which reads
    // the second as its FM modulator.
    static constexpr int kOscillatorsFirst[2] = {1, 2};
    static constexpr int kOscillatorLast = 0;

    // This voice's modulation destination buffers, written by its last
    // render (see ModDestinationWriter).
    ModBuffer modBuffers[kNumModDestinations];
    // What modBuffers hold from earlier renders (see ModDestinationWriter).
    HeldDestination heldDestinations[kNumModDestinations];
    ModDestinationWriter dest{modBuffers, 0, heldDestinations};
    // The note's release: MultiEnvs that leave their loop on release do so,
    // and all three envelopes release.
    void release();

    const Voice& stackLeader() const { return leader != nullptr ? *leader : *this; }

    // One oscillator's share of the mix.
    struct MixPart
    {
        const float* samples; // four-times-rate output
        const float* weight;  // host-rate pad weight
        float gain;
        bool evenOnly; // half rate: only samples 4i and 4i + 2 hold values
        // Every weight[i] of the render is weight[0] (a resting pad), so
        // that the mix may take gain times weight[0] for all samples.
        bool weightHeld = false;
    };
    // mix[4i + j] = sum over the parts in order, from 0, of samples[4i + j]
    // (0 for an odd j of an evenOnly part) times (gain times weight[i]); then,
    // with a ringSource, carrier (ringSource[4i + j] + 1.000001) times (sum +
    // 0.00001) times ringVolume plus (1 - ringVolume) times sum. For 1 to 3
    // parts, n host samples.
    static void mixParts(int n, const MixPart* parts, int count, const float* ringSource,
                         float ringVolume, float* mix);

private:
    // The eight slots, after the envelopes, smoothers and glide were written.
    // The amplitude starts as the amplitude envelope: written as its held
    // value when it holds one, else left unwritten; the "Amp" slots then
    // scale that, and a destination still unwritten at the end is read as
    // the envelope itself (amplitude()).
    void applyModSlots(const VoiceControlPlan& plan, ModDestinationWriter& dest);
    // The voice's amplitude of this render: the "Amp" destination.
    const float* amplitude() const;

    // The samples this n-sample render's readers read of a destination (or
    // of a source a slot reads only through the first sample), null for
    // every sample; the list is made at the first ask of a render.
    const ReadList* readsOf(ModDestination d, int n);
    // The samples of source the slots read: the one slot's list (never
    // scratch), or their union made in scratch.
    const ReadList& sourceReads(const SynthEngine& e, ModSource source, int n, ReadList& scratch);

    ReadList filterReads; // the filter bank's control steps of filterReadsFor samples
    int filterReadsFor = -1;
    ReadList oscillatorReads[3];      // each oscillator's reads
    ReadList pitchReads;              // all three oscillators' reads
    ReadList firstSampleOnly{1, {0}}; // sample 0
    uint8_t listsMade = 0;            // the lists readsOf made this render
    // The read list of MultiEnv m's output when it holds its values packed
    // in that list's order (MultiEnvPlayer::renderCompact) this render, else
    // null (its samples in place).
    const ReadList* multiEnvPacked[2] = {};

    VoiceBlockParams oscRecord[3];
    bool oscRuns[3] = {};
    VoiceBlockParams filterRecord; // the filter inputs
    uint8_t fullRate[3] = {};
};
