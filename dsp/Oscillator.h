// The wavetable oscillator: plays one wave slot at four times the host rate
// with linear interpolation, choosing the band-limited level by how fast it
// plays. It can add or subtract a detuned second reader of the same wave
// (the clone), phase-modulate its read position by another oscillator's
// output (FM), hard-sync to the voice's first oscillator, and write only
// every second sample when nothing needs the full rate. Pitch, level, clone
// detune and sync timing are worked out at control steps every 128 samples.
#pragma once

#include "dsp/Buffers.h"
#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "dsp/VoiceBlockParams.h"
#include "dsp/WaveSlot.h"

#include <cmath>
#include <cstdint>

// Samples at the four-times rate from one control step (pitch, increment,
// level) to the next.
constexpr int kControlPeriod = 128;
// A started note runs its first control step at once and its second one host
// sample later (four samples at the four-times rate), so that what moves at
// the very start of a note (glide, attack modulation) is taken up at once
// rather than a whole control period late.
constexpr int kStartControlPeriod = kOversampling;
constexpr int kMaxReadLevel = 8;

// How a note start treats the reader phases.
enum OscPhaseMode : int32_t
{
    OscPhaseKeep = 0,   // legato: phases, counters, periods and depth carry on
    OscPhaseReset = 1,  // both phases from 0
    OscPhaseRandom = 2, // both phases from the same random whole sample
};

// std::fmod(x, y), bit for bit, without the call where it changes nothing:
// where x is smaller than y in size the remainder is x itself (its sign and
// a -0 kept); NaNs, y = 0 and |x| >= |y| go to std::fmod. The readers' sync
// counters are nearly always inside their period already.
inline float remainderOf(float x, float y)
{
    return std::fabs(x) < std::fabs(y) ? x : std::fmod(x, y);
}

struct Oscillator
{
    BlockBuffer output; // the last block, kOversampling * count floats
    int32_t countdown = 1;
    float phase = 1.0f;
    float clonePhase = 1.0f;
    float syncCounter = 0.0f;
    float cloneSyncCounter = 0.0f;
    const WaveSlot* slot = nullptr;
    float increment = 0.0f;
    float cloneIncrement = 0.0f;
    float syncPeriod = 10.0f; // -1: none computed since the last start
    float cloneSyncPeriod = 10.0f;
    int32_t level = 0;
    double levelSpeed = -1.0; // the played / base frequency ratio level was worked out for
    float lastFmDepth = 0.0f; // previous stretch's FM depth target, in cycle samples
    // The control step's last exponentials and increment: an input equal to
    // the last one gives the same result, without working it out again.
    // value = fastExp2(x / Divisor) (x itself for a Divisor of 1): keyed by
    // the input before the division, so that an unchanged input also skips
    // the division.
    template <int Divisor> struct Exp2Memo
    {
        float x = 0.0f;
        float value = 1.0f; // fastExp2(0)
        float operator()(float input);
        static float of(float input)
        {
            return fastExp2(Divisor == 1 ? input : input / static_cast<float>(Divisor));
        }
    };
    Exp2Memo<1> pitchExp2, masterExp2;
    Exp2Memo<12> cloneExp2; // semitones to a frequency ratio
    // What the increment and speed below were worked out for: played
    // frequency, the slot's base frequency and cycle length, the sample rate.
    double memoFrequency = -1.0;
    float memoBase = 0.0f;
    int32_t memoCycle = 0;
    int32_t memoRate = 0;
    float memoIncrement = 0.0f; // per host-rate sample, limited
    double memoSpeed = 0.0;     // played / base frequency
    // The sync periods and what they were worked out from: the host-rate
    // increments, the clone ratio, the master's frequency and pitch factor,
    // the sample rate. Used only while both periods are finite and not 0:
    // every input is then a finite float other than 0, whose bits an equal
    // input has, so that equal inputs give the same periods.
    struct SyncMemo
    {
        bool usable = false;
        float increment = 0.0f, cloneIncrement = 0.0f, cloneRatio = 0.0f;
        float syncFrequency = 0.0f, masterFactor = 0.0f;
        int32_t rate = 0;
        float period = 0.0f, clonePeriod = 0.0f;
    };
    SyncMemo syncMemo;

    // The control step's formulas, shared by the single step and the one
    // across oscillator lanes, so that both take the same operations.
    // A modulatable input at a host sample.
    static float sampleOf(const float* buffer, int index)
    {
        return buffer != nullptr ? buffer[index] : 0.0f;
    }
    static float inputAt(const ModInput& input, int index)
    {
        return input.value + sampleOf(input.mod, index);
    }
    static bool isFiniteNonZero(float x) { return std::fabs(x) < INFINITY && x != 0.0f; }
    // Holds a read increment within 0 to n / 2 per host-rate sample; anything
    // non-finite counts as standing still.
    static float limitIncrement(float increment, int n)
    {
        const float limit = static_cast<float>(n / 2);
        return increment > 0.0f ? (increment > limit ? limit : increment) : 0.0f;
    }
    // The read increment per host-rate sample for a played frequency, limited.
    static float readIncrementFor(double playedFrequency, float baseFrequency, int n, int rate)
    {
        return limitIncrement(
            static_cast<float>(playedFrequency * kWaveStatedRate / (rate * baseFrequency)), n);
    }
    // The samples of one sync period at the four-times rate, for a reader's
    // host-rate increment and the master's frequency (times the clone ratio
    // for the clone).
    static float syncPeriodFor(float hostIncrement, int rate, float masterFrequency)
    {
        return 4.0f * hostIncrement * rate / masterFrequency;
    }
    // Takes the level for a played / base frequency ratio, unless it is the
    // one level was worked out for.
    void takeLevel(double speed)
    {
        if (speed != levelSpeed) setLevel(speed);
    }

    void start(const WaveSlot* waveSlot, OscPhaseMode mode);
    // Renders kOversampling * count samples into output.
    void render(int count, const VoiceBlockParams* params);
    // Renders the blocks of several oscillators (for several voices), each
    // exactly as render() would, those with the same kind of reader side by
    // side in vector lanes, one oscillator per lane.
    static void renderLanes(int count, Oscillator* const* oscillators,
                            const VoiceBlockParams* const* params, int number);

    // The clone reader without sync, adding into output.
    static void readAdd(int count, float* out, int n, const float* table, float& readPhase,
                        float readIncrement, float& counter, const VoiceBlockParams* params);
    // The phase-modulated reader: every sample, read position swung by
    // depth * modulator, with the depth ramping by depthStep per sample.
    static void readModulated(int count, float* out, float depthStart, float depthStep,
                              const float* modulator, int n, const float* table, float& readPhase,
                              float readIncrement, float& counter);

    // Which reader a block runs.
    enum class Reader
    {
        Modulated,   // FM: every sample
        Synced,      // hard sync: every sample
        SyncedClone, // hard sync, the clone added
        Plain,       // every step-th sample
        PlainClone,  // every step-th sample, the clone added
    };
    // What a block works out before its first sample.
    struct BlockPlan
    {
        int total; // kOversampling * count samples
        int n;     // the slot's cycle length
        float pitchFactor;
        float masterPitch;
        Reader reader;
        int step; // write every step-th sample (the plain readers)
        float cloneSign;
        float depthScale; // FM depth to cycle samples
        int modIndex;     // host sample the next control step reads its inputs at
    };
    // One stretch between control steps: samples start to start + length.
    struct Stretch
    {
        int start;
        int length;
        const float* table;
        float depthTarget;
        float depthStep;
    };
    // Works out the block; false when the block is silence (written already).
    bool planBlock(int count, const VoiceBlockParams* params, BlockPlan& plan);
    // The stretch from start on, running the control step when one is due.
    // Written in place (a returned copy was read back as a whole before its
    // parts had reached memory, a stall at every stretch of every lane).
    void beginStretch(const VoiceBlockParams* params, BlockPlan& plan, int start, Stretch& stretch);
    void endStretch(BlockPlan& plan, const Stretch& stretch);

private:
    void setLevel(double speed);
    void controlStep(const VoiceBlockParams* params, int modIndex, float& pitchFactor,
                     float& masterPitch);
    void renderPlanned(const VoiceBlockParams* params, BlockPlan& plan);
};
