// The synthesizer: one object that owns every setting the parameters drive,
// the modulation slots and their destination buffers, the global MultiEnv
// players and parameter smoothers, the effect LFOs and their tables, the
// program's MultiEnv curves and vector path, the wave ROM, the effect units,
// the MIDI controller values, the note bookkeeping and the 28 voices. Its
// members are public: the parameter table writes the parameter fields
// directly, program changes copy the curves and the path in and out, and the
// editor reads the MultiEnv players and the path. Only block buffers live on
// the heap; they are sized by setBlockSize, outside the render.
#pragma once

#include "dsp/Buffers.h"
#include "dsp/HalfbandDecimator.h"
#include "dsp/Interpolator.h"
#include "dsp/MultiEnvPlayer.h"
#include "dsp/VoiceFilterBank.h"
#include "dsp/WaveSlot.h"
#include "engine/ModMatrix.h"
#include "engine/VectorPad.h"
#include "engine/Voice.h"
#include "fx/FX_ChorusDelay.h"
#include "fx/FX_Delay.h"
#include "fx/FX_Distort.h"
#include "fx/FX_EQ.h"
#include "fx/FX_Phaser.h"
#include "fx/FX_Reverb.h"

#include <cstdint>

constexpr int kNumVoices = 28;
constexpr int kMaxRenderChunk = 256; // host samples per render piece
constexpr int kArpPatterns = 14;
constexpr int kArpSteps = 8;
constexpr int kKeys = 256;
constexpr int32_t kStolenAge = 999999; // a voice being stolen; never stolen twice
constexpr float kNoGate = -999.0f;     // no arpeggiator release pending

// Playmode values.
enum PlaymodeValue : int32_t
{
    kPlayPoly = 0,
    kPlayMono1 = 1, // fingered: legato while the voice sounds
    kPlayMono2 = 2, // every key re-triggers
    kPlayMono3 = 3, // new keys re-trigger, returning to a held key is legato
};

// arpMode values.
enum ArpModeValue : int32_t
{
    kArpOff = 0,
    kArpUp = 1,
    kArpDown = 2,
    kArpUpDown = 3,
    kArpChord = 4,
    kArpRandom = 5,
};

// The parameters that glide to new values through an engine smoother and
// that the voices read as modulation while they glide, in the order the
// render runs their smoothers.
enum class SmoothedParam : int
{
    Cutoff,
    Cutoff2,
    FilterMix,
    Pan,
    FM,
};
inline constexpr int kSmoothedParams = 5;

// A key's entry in keyDown.
enum KeyState : uint8_t
{
    kKeyUp = 0,
    kKeyHeld = 1,
    kKeySustained = 2, // released while the sustain pedal holds it
};

struct ArpStep
{
    uint8_t on;
    float length;   // gate length factor
    float velocity; // velocity factor
};

// Step length in sixteenth notes by ArpRate index; outside 0..10, 32.
float arpRateBeats(int index);
// Echo time in quarter-note beats by trunc(DelayTime * 11); outside 0..10, 32.
float delaySyncBeats(int index);

struct SynthEngine
{
    // Arpeggiator.
    uint8_t arpEnabled = 0;
    uint8_t arpRunning = 0;
    int32_t arpKey = 0;
    int32_t arpStepIndex = 0;
    int32_t arpPattern = 0;
    int32_t arpMode = kArpUp;
    uint8_t arpDescending = 0;
    uint8_t arpOctaveDescending = 0;
    int32_t arpRate = 4;
    float arpGateCountdown = 0.0f; // samples; kNoGate when no release is pending
    float arpStepCountdown = 0.0f;
    int32_t arpOctave = 0;
    float arpNoteLen = 1.0f;
    float swing = 1.0f;
    int32_t arpOctaves = 3;
    int32_t keysHeld = 0;

    // Vector path and pad.
    float vectorPathX[kVectorPathPoints];
    float vectorPathY[kVectorPathPoints];
    int32_t vectorPathLength = 1; // recorded points + 1
    uint8_t vectorRecordOn = 0;
    uint8_t vectorRecordArmed = 0;
    float padX = 0.5f; // -1: no position
    float padY = 0.5f;
    float vectorPlayRate = 0.5f;

    ArpStep arpSteps[kArpPatterns][kArpSteps];

    // Oscillator tuning: semitones and hundredths of a semitone.
    float osc1Semi = 0.0f;
    float osc1Detune = 0.0f;
    float osc2Semi = 0.0f;
    float osc2Detune = 0.0f;
    float osc3Semi = 0.0f;
    float osc3Detune = 0.0f;

    // Modulation.
    BlockBuffer scratch; // host-rate work buffer of the echo's second output
    int32_t modSource[kModSlots] = {};
    int32_t modDest[kModSlots] = {};
    float modAmount[kModSlots] = {};
    // The destinations the engine itself reads after the voices (MultiEnv
    // speeds, phaser and chorus), as the last voice to write each one left it.
    ModBuffer modBuffers[kNumModDestinations];

    // Players and smoothers.
    MultiEnvPlayer multiEnv1;
    MultiEnvPlayer multiEnv2;
    Interpolator xyPadX;
    Interpolator xyPadY;
    float multiEnv1Length = 0.0f;
    float multiEnv2Length = 0.0f;
    Interpolator cutoffSmoother;
    Interpolator cutoff2Smoother;
    Interpolator filterMixSmoother;
    Interpolator panSmoother;
    Interpolator fmSmoother;
    uint8_t smootherSettled[kSmoothedParams] = {}; // by SmoothedParam, rewritten every sub-block
    MultiEnvPlayer phaserLfo[2];
    MultiEnvPlayer chorusLfo[2];

    // Filter and envelope settings.
    int32_t filterSelect = 0;
    int32_t filterDist = 0;
    float filterMix = 0.0f;
    float pan = 0.5f;
    float ampAttack = 0.0f;
    float ampDecay = 0.0f;
    float ampSustain = 0.0f;
    float ampRelease = 0.0f;
    float ampVelocity = 0.0f;
    float fEnvAttack = 0.0f;
    float fEnvDecay = 0.0f;
    float fEnvSustain = 0.0f;
    float fEnvRelease = 0.0f;
    float fEnvVelocity = 0.0f;
    float env1Attack = 0.0f;
    float env1Decay = 0.0f;
    float env1Sustain = 0.0f;
    float env1Release = 0.0f;
    float env1Velocity = 0.0f;
    float cutoff = 0.0f;
    float cutoff2 = 0.0f;
    float resonance = 0.0f;
    float resonance2 = 0.0f;
    uint8_t filterLinked = 0;
    int32_t filterRouting = 0;

    // Tables.
    float multiEnv1Curve[kMultiEnvPoints];
    float multiEnv2Curve[kMultiEnvPoints];
    float phaserLfoTable[2][kMultiEnvPoints];
    float chorusLfoTable[2][kMultiEnvPoints];

    // Oscillator and voice settings.
    uint8_t multiEnv1Free = 0;
    uint8_t multiEnv2Free = 0;
    float clone1 = 0.25f;
    float clone2 = 0.25f;
    float clone3 = 0.25f;
    float osc1Vol = 0.0f;
    float osc2Vol = 0.0f;
    float osc3Vol = 0.0f;
    float osc2FM = 0.0f;
    uint8_t osc3Ringmod = 0;
    uint8_t osc2Sync = 0;
    uint8_t osc3Sync = 0;
    uint8_t osc2KeyTracked = 1;
    uint8_t osc3KeyTracked = 1;
    uint8_t osc2Invert = 0;
    uint8_t osc3Invert = 0;
    int32_t osc1Wave = 0;
    int32_t osc2Wave = 0;
    int32_t osc3Wave = 0;
    float envMod = 0.0f;
    float filterKeyscale = 0.0f;
    float filterDrive = 0.0f;
    int32_t playmode = kPlayPoly;
    int32_t lastNote = 0; // 0: no glide
    int32_t unisonVoices = 0;
    int32_t unisonDetune = 0;
    float portamento = 0.0f; // glide time in samples
    float masterVol = 0.0f;
    float pitchBend = 0.0f;
    float bendAmt = 2.0f;

    // Effect settings.
    uint8_t distOnOff = 0;
    float distDrive = 0.0f;
    float distTone = 0.0f;
    float distBitCrush = 0.0f;
    float distRectify = 0.0f;
    uint8_t phaserOnOff = 0;
    float phaserRate = 0.5f;
    float phaserFreq = 0.5f;
    float phaserMod = 0.0f;
    float phaserFeedback = 0.5f;
    float phaserAmount = 0.0f;
    uint8_t chorusOnOff = 0;
    float chorusRate = 0.5f;
    float chorusDelay = 0.5f;
    float chorusMod = 0.0f;
    float chorusFeedback = 0.5f;
    float chorusAmount = 0.5f;
    uint8_t reverbOnOff = 0;
    float reverbWet = 0.0f;
    float reverbDry = 0.0f;
    uint8_t delayOnOff = 0;
    float delayTime = 0.0f;
    float delayFeedback = 0.0f;
    float delayMix = 0.0f;
    uint8_t delaySync = 1;
    uint8_t eqOnOff = 0;

    // MIDI controllers and mod-wheel routing.
    float modWheel = 0.0f;
    float channelPressure = 0.0f;
    float cc2 = 0.0f;
    float cc3 = 0.0f;
    float cc4 = 0.0f;
    float cc5 = 0.0f;
    float cc6 = 0.0f;
    float modWheelToMultiEnv1 = 0.0f;
    float modWheelToMultiEnv2 = 0.0f;
    float modWheelToCutoff = 0.0f;
    int32_t maxPolyphony = kNumVoices; // a new note steals above this many active voices

    // Units and bookkeeping.
    WaveRom waveRom;
    FX_EQ eq[2];
    FX_Reverb reverb;
    VoiceFilterBank filterBank;
    int32_t silentSamples = 0; // host samples since a voice last rendered
    FX_Distort distortion[2];
    FX_Phaser phaser[2];
    FX_Delay delayLine[3]; // output 0, output 1, pre-delay of output 1
    FX_ChorusDelay chorus[2];
    uint8_t buffersReady = 0;
    int32_t voiceAge = 0;
    BlockBuffer mixBuffer[2]; // the voices' mix at four times the rate
    HalfbandDecimator decimator[2];
    uint8_t keyDown[kKeys] = {}; // KeyState of every key
    float keyVelocity[kKeys];
    uint8_t sustainPedal = 0;
    int32_t blockSize = 0;
    Voice voices[kNumVoices];

    SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    // Re-sizes the rate-dependent lines and re-tunes the rate-dependent
    // units for gSampleRate, then re-times everything (tempoChanged).
    void setSampleRate();
    // Re-times the MultiEnvs for gTempo and updates the voices.
    void tempoChanged();
    // Pushes the envelope and MultiEnv settings into all voices.
    void updateVoiceSettings();
    // Sizes every block buffer for pieces of up to count host samples.
    void setBlockSize(int count);

    // Notes (the MIDI dispatch, the arpeggiator and program changes).
    void noteOn(uint8_t note, int velocity, int baseVoice, uint8_t retrigger, uint8_t fromArp);
    void noteOff(uint8_t note);
    void setSustain(uint8_t on);
    void polyPressure(uint8_t note, uint8_t value);
    void allNotesOff();

    // Arpeggiator.
    void loadArpDefaults();
    // Handles the events due now and returns how many samples, 1 to max,
    // may render before the next one; max when no arpeggio runs.
    int arpAdvance(int max, uint8_t start);

    // Renders count host samples (1 to blockSize) into out0 and out1;
    // 0 when the call is refused.
    int render(int count, float* out0, float* out1);

    // The smoother of a parameter, and whether it stood at its target when
    // the current sub-block began.
    Interpolator& smoother(SmoothedParam param);
    const Interpolator& smoother(SmoothedParam param) const;
    bool settled(SmoothedParam param) const
    {
        return smootherSettled[static_cast<int>(param)] != 0;
    }

    // Vector path.
    void setVectorRecord(uint8_t on);
    void resetVector();
    void attachVectorData();

private:
    // The three steps of a note-on for one member of a unison stack: the
    // voice it plays on (stealing the oldest when too many sound; null when
    // none is left), the note's start on it, and its glide from the last note.
    Voice* takeVoice(int member, int stackSize, int baseVoice, int& activeCount,
                     uint8_t& retrigger);
    void startNote(Voice& v, uint8_t note, int velocity, float detuneOctaves, float unisonPan,
                   float random, uint8_t retrigger, uint8_t fromArp);
    void startGlide(Voice& v, uint8_t note, float detuneOctaves);
    // The three ADSR envelopes of a voice from the settings, each peaking by
    // the voice's velocity and the envelope's velocity depth; the MultiEnv
    // copies from the engine's players.
    void setVoiceEnvelopes(Voice& v);
    // Clears what the four-times-rate path after the voices (distortion,
    // decimators) still holds of the sound before: called when the voices
    // stop all at once and when they sound again after a silence, so that
    // no old signal comes back at the next note. The effect chain at the
    // host rate keeps its tails.
    void clearVoicePath();
    void releaseActiveVoices();
    void releaseVoicesOf(int note);
    void startArpeggio(int key);
    void playArpStep(uint8_t start);
    void playArpKey(int key);
    // One sub-block of the render, n host samples.
    void renderSubBlock(int n, float* out0, float* out1, const uint8_t* usedSource,
                        const uint8_t* usedDest);
    // The sounding voices' render: their control work, each oscillator of
    // all of them side by side, then their mixes in voice order.
    void renderVoices(int n, Voice* const* sounding, int count, float* mix0, float* mix1);
    // The effect chain on the host outputs; phased: the phaser already ran
    // (with the decimation, see decimateAndPhase).
    void runEffects(int n, float* out0, float* out1, const uint8_t* usedDest, bool phased);
    // Whether the phaser runs on this sub-block.
    bool phaserRuns() const;
    // The phaser's LFOs and settings for n samples; its two sweeps (output
    // 0's, output 1's) into sweeps.
    void preparePhaser(int n, const uint8_t* usedDest, const float* (&sweeps)[2]);
    // The echo of both outputs; runs only while the echoes still sound.
    void runDelay(int n, float* out0, float* out1);
};

// gTempo when it is a usable number of beats per minute, else 120.
float effectiveTempo();
