// The per-voice multimode filter, a batch of voices at a time, one voice per
// vector lane: eight on the AVX2 path, four on SSE2 (activeSimdPath()).
// Voices join the next free lane of a batch with addVoice; a full batch is
// filtered, shaped, panned and added into the engine's two mix buffers at
// once, and flush runs a partly filled one (a lone voice on a scalar path,
// up to four on four lanes).
// Two families of response share the lanes: the state-variable family (an
// optional fixed pre-filter, two state-variable stages in series or parallel,
// a morph between them, six drive modes and an output shaper) and the formant
// family (three parallel vowel band-passes, see dsp/FormantModes.h).
// Each lane reads its voice's input and amplitude where addVoice was given
// them; a control step is 16 host samples (64 at the four-times rate) and
// per-step arrays hold step k of lane L at kFilterBankLanes k + L. The
// kernels are in dsp/VoiceFilterLanes.h.
#pragma once

#include "dsp/Buffers.h"
#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "dsp/VoiceBlockParams.h"

#include <cstdint>

// The most voices in a batch (AVX2); the stride of the per-step arrays.
constexpr int kFilterBankLanes = 8;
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

// The same tuning for a run of designs: the terms that need a power are
// kept for their last argument, since between control steps the cutoff
// moves far more often than the resonance does. The bank runs its designs
// several lanes at a time with these caches per lane
// (VoiceFilterBank::tuning, dsp/VoiceFilterBankDesign.h).
struct StateVariableTuner
{
    double lastResonance = -1.0; // no resonance after the limits equals it
    double lastLimit = 0.0;
    float lastEasedFreq = 0.0f; // no f (at least 0.001) equals it
    double lastEase = 1.0;

    void tune(double fc, double r, float& f, float& q);
    // The resonance r limited to 0.005 .. 0.99 and, for f above 0.6, eased
    // so that q stays stable; and the damping limit 1.8 (1 - r^0.15).
    double resonance(double r, float f);
    double limit(double r);

    // The easing factor of r for f above 0.6, kept for the last f.
    static double easing(float f, float& lastFreq, double& lastEase);
    // The damping limit, kept for the last r.
    static double dampingLimit(double r, double& lastR, double& lastLimit);
};

// What a batch's loop needs besides the bank, worked out once per batch.
struct FilterBatchSetup
{
    bool formants = false;
    // The state-variable loop: 24 mode + 6 mode2 + 3 parallel + drive class.
    int variant = 0;
    float preFreq = 0.0f, preDamp = 0.0f; // the pre-filter's coefficients
    float gain1 = 0.0f, gain2 = 0.0f;     // stage inputs (formants: gain1 alone)
    float clip = 0.0f, cubic = 0.0f;      // band limit and its bend
    float shapeGain = 0.0f, shapeLimit = 0.0f, a1 = 0.0f, a3 = 0.0f, a5 = 0.0f;
    // Added to each amplitude, which keeps a silent voice away from denormals.
    float ampOffset = 0.0f;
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
    int32_t batchLanes; // voices a batch holds, by the path in use when it started
    VoiceFilterState* laneState[kFilterBankLanes] = {};

    // The voices' inputs and amplitudes as addVoice was given them, until
    // their batch has run (then the silent rows).
    const float* laneInput[kFilterBankLanes];
    const float* laneAmp[kFilterBankLanes];
    // Working rows, carved once by the constructor from storage, each on a
    // 32-byte boundary.
    const float* silentInput; // an empty lane's input: zeros
    const float* silentAmp;   // and amplitude: -ampOffset
    float* stageFreq[3];      // per step: stage 1, stage 2, third formant
    float* stageDamp[3];
    float* mixFirst;  // 1 - m of the stage morph, per step
    float* mixSecond; // m
    float* panGain;   // 2p, per step
    // The state-variable stages' cutoffs in Hz and resonances per step,
    // designed for all lanes when the batch runs; while designing, each
    // section's cutoff is replaced by its angle and its resonance by its
    // damping limit.
    static constexpr int kMaxSteps =
        (kFilterBankMaxBlock + kFilterBankControlStep - 1) / kFilterBankControlStep;
    double designCutoff[3][kFilterBankLanes * kMaxSteps] = {};
    double designResonance[3][kFilterBankLanes * kMaxSteps] = {};
    // The formant family's inputs per step (dsp/FormantModes.h): the morph
    // (at least 0), the frequency scale, the shift's input and the sharpness;
    // and each lane's two vowels' frequencies of formants 1 to 3.
    float formantMorph[kFilterBankLanes * kMaxSteps] = {};
    float formantScale[kFilterBankLanes * kMaxSteps] = {};
    float formantShift[kFilterBankLanes * kMaxSteps] = {};
    float formantSharpness[kFilterBankLanes * kMaxSteps] = {};
    double formantFirst[3][kFilterBankLanes] = {};
    double formantSecond[3][kFilterBankLanes] = {};
    // StateVariableTuner's caches, by section and lane side by side.
    struct LaneTuning
    {
        alignas(32) double lastResonance[kFilterBankLanes];
        alignas(32) double lastLimit[kFilterBankLanes];
        alignas(32) double lastEase[kFilterBankLanes];
        float lastEasedFreq[kFilterBankLanes];
    };
    LaneTuning tuning[3];

    VoiceFilterBank();
    VoiceFilterBank(const VoiceFilterBank&) = delete;
    VoiceFilterBank& operator=(const VoiceFilterBank&) = delete;

    // count host samples; input holds 4 count samples at the four-times rate;
    // amp holds count samples (never null); outFirst and outSecond hold
    // 4 count samples each and are added into. A null mod counts as zero.
    // The modulations are read now, input and amp when the batch runs (the
    // call that fills it, or flush): they must stay as they are until then.
    void addVoice(int count, const float* input, VoiceFilterState* state, ModInput cutoff,
                  ModInput cutoff2, ModInput resonance, ModInput resonance2, ModInput filterMix,
                  ModInput pan, const float* amp, float* outFirst, float* outSecond);
    // An input whose buffer holds held at every sample of the render, as
    // addVoice reads it but without the buffer (and the filter mix limited
    // to 0..1 as addVoice limits a modulated one): the same values, without
    // reads of a buffer that, not rewritten from render to render, has
    // usually left the cache.
    static ModInput heldInput(ModInput input, float held) { return {nullptr, input.value + held}; }
    static ModInput heldFilterMix(ModInput filterMix, float held);
    // Runs the current batch (the formant family when mode > 3): the
    // pre-filter, stage 1, stage 2 with the morph and the output shaper.
    void process(int count, float* outFirst, float* outSecond);
    // Runs a partly filled batch; nothing when no lane is taken.
    void flush(int count, float* outFirst, float* outSecond);

    // The formant family's per-step cutoffs and resonances of lane for its
    // three formants (dsp/FormantModes.cpp).
    void setFormantCoefficients(int lane, int steps, const ModInput& cutoff,
                                const ModInput& cutoff2, const ModInput& resonance,
                                const ModInput& resonance2);

private:
    AlignedBuffer storage;
    // The constants of the last batch, kept while the drive settings stay
    // (they take powers of ten).
    FilterBatchSetup setup;
    int32_t setupDriveMode = -1;
    float setupDrive = 0.0f;
};

// x[i] = fastExp2(x[i]) for i below n, four at a time.
void fastExp2Run(float* x, int n);

// The input of a ModInput at a sample: value plus the buffer, when there is one.
inline float modInputAt(const ModInput& input, int sample)
{
    return input.mod != nullptr ? input.value + input.mod[sample] : input.value;
}
