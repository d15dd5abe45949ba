// The per-voice multimode filter, four voices at a time in four-lane vectors.
// Voices join the next free lane of a batch with addVoice; a full batch is
// filtered, shaped, panned and added into the engine's two mix buffers at
// once, and flush runs a partly filled one with its empty lanes silent.
// Two families of response share the lanes: the state-variable family (an
// optional fixed pre-filter, two state-variable stages in series or parallel,
// a morph between them, six drive modes and an output shaper) and the formant
// family (three parallel vowel band-passes, see dsp/FormantModes.h).
// Interleaved arrays hold sample t of lane L at 4t + L; a control step is 16
// host samples (64 at the four-times rate) and per-step arrays hold step k of
// lane L at 4k + L.
#pragma once

#include "dsp/Buffers.h"
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "dsp/VoiceBlockParams.h"

#include <cstdint>

constexpr int kFilterBankLanes = 4;
// Longest batch in host samples; the engine passes at most 256.
constexpr int kFilterBankMaxBlock = 1024;
constexpr int kFilterBankControlStep = 16; // host samples

// VoiceFilterMode: the response a stage contributes.
enum VoiceFilterMode : int32_t
{
    kFilterLowpass = 0,
    kFilterHighpass = 1,
    kFilterBandpass = 2,
    kFilterNotch = 3,
    kFilterFormant1 = 4, // vowels 0 and 3
    kFilterFormant2 = 5, // vowels 7 and 9
    kFilterFormant3 = 6, // vowels 1 and 4
};

// FilterDriveMode, parameter "FilterDist".
enum FilterDriveMode : int32_t
{
    kDriveNone = 0,
    kDriveLight = 1,
    kDriveMedium = 2,
    kDriveTrashed = 3,
    kDriveClipped = 4,
    kDriveClipped2 = 5,
};

struct VoiceFilterSection
{
    float low = 0.0f;
    float band = 0.0f;
};

// One voice's filter memory. Section 0: stage 1 or the first formant;
// section 1: stage 2 or the second formant; section 2: the pre-filter or the
// third formant. Zero it (= VoiceFilterState{}) when a voice starts afresh.
struct VoiceFilterState
{
    VoiceFilterSection section[3];
};

// Frequency coefficient f (at least 0.001) and damping q of one
// state-variable section at the four-times rate, tuned to fc Hz (limited to
// 24 .. 0.4 gSampleRate) with the resonance r (limited to 0.005 .. 0.99);
// larger r gives a smaller q.
void tuneStateVariable(double fc, double r, float& f, float& q);

// The same tuning for a run of designs: the damping limit that depends on the
// resonance alone (a power) is kept for the last resonance, since between
// control steps the cutoff moves far more often than the resonance does.
struct StateVariableTuner
{
    double lastResonance = -1.0; // no resonance after the limits equals it
    double lastLimit = 0.0;

    void tune(double fc, double r, float& f, float& q);
};

struct VoiceFilterBank
{
    // Settings, written by the engine before each sub-block.
    float drive = 1.0f;    // "Filter Drive", 0..1
    uint8_t linked = 0;    // second cutoff follows the first / formant set B
    int32_t routing = 0;   // 0: stages in series, else in parallel
    int32_t driveMode = 0; // FilterDriveMode
    int32_t mode = 0;      // VoiceFilterMode of stage 1; 4..6 select the formants
    int32_t mode2 = 0;     // VoiceFilterMode 0..3 of stage 2
    int32_t lanesFilled = 0;
    VoiceFilterState* laneState[kFilterBankLanes] = {};

    // Working arrays, allocated once by the constructor.
    AlignedBuffer laneSignal;   // input, then the shaped result, 4t + L
    AlignedBuffer stageFreq[3]; // per step: stage 1, stage 2, third formant
    AlignedBuffer stageDamp[3];
    AlignedBuffer mixFirst, mixSecond; // 1 - m and m of the stage morph
    AlignedBuffer panGain;             // 2p, four copies per step (16k + 4n + L)
    AlignedBuffer ampGain;             // per host sample (4j + L)
    // One per section (stage 1 and 2, or formant 1 to 3).
    StateVariableTuner tuner[3];

    VoiceFilterBank();
    VoiceFilterBank(const VoiceFilterBank&) = delete;
    VoiceFilterBank& operator=(const VoiceFilterBank&) = delete;

    // count host samples; input holds 4 count samples at the four-times rate;
    // amp holds count samples (never null); outFirst and outSecond hold
    // 4 count samples each and are added into. A null mod counts as zero.
    void addVoice(int count, const float* input, VoiceFilterState* state, ModInput cutoff,
                  ModInput cutoff2, ModInput resonance, ModInput resonance2, ModInput filterMix,
                  ModInput pan, const float* amp, float* outFirst, float* outSecond);
    // Runs the current batch (the formant family when mode > 3): the
    // pre-filter, stage 1, stage 2 with the morph and the output shaper, one
    // sample of all four steps at a time.
    void process(int count, float* outFirst, float* outSecond);
    // Runs a partly filled batch; nothing when no lane is taken.
    void flush(int count, float* outFirst, float* outSecond);

    // The formant family (dsp/FormantModes.cpp): per-step coefficients of
    // lane for its three formants, and the processing of a batch.
    void setFormantCoefficients(int lane, int steps, const ModInput& cutoff,
                                const ModInput& cutoff2, const ModInput& resonance,
                                const ModInput& resonance2);
    void processFormants(int count, float* outFirst, float* outSecond);

    // Shared by both families: the memory of one section in all four lanes
    // (zero for an empty lane), and the pan and mix of the shaped laneSignal.
    void loadSection(int section, Float4& low, Float4& band) const;
    void storeSection(int section, Float4 low, Float4 band);
    void mixIntoOutputs(int count, float* outFirst, float* outSecond);
    // The mix of lane 0 alone, for a batch of one voice.
    void mixFirstLane(int count, float* outFirst, float* outSecond);
};

// The input of a ModInput at a sample: value plus the buffer, when there is one.
inline float modInputAt(const ModInput& input, int sample)
{
    return input.mod != nullptr ? input.value + input.mod[sample] : input.value;
}
