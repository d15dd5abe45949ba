#include "dsp/Oscillator.h"

#include "dsp/Globals.h"
#include "dsp/Tables.h"

#include <cmath>
#include <cstdlib>

namespace
{

// Linear interpolation between table[k] and table[k + 1]; the level's guards
// make k = n (and k = -1) safe to read.
inline float readAt(const float* table, float position)
{
    const int k = static_cast<int>(position);
    const float a = table[k];
    return a + (table[k + 1] - a) * (position - static_cast<float>(k));
}

inline float sampleOf(const float* buffer, int index)
{
    return buffer != nullptr ? buffer[index] : 0.0f;
}

inline float inputAt(const ModInput& input, int index)
{
    return input.value + sampleOf(input.mod, index);
}

// Holds a read increment within 0 to n / 2 per host-rate sample; anything
// non-finite counts as standing still.
inline float limitIncrement(float increment, int n)
{
    const float limit = static_cast<float>(n / 2);
    if (!(increment > 0.0f)) return 0.0f;
    return increment > limit ? limit : increment;
}

inline void advance(float& position, float increment, float length)
{
    position += increment;
    if (position >= length) position -= length;
}

// A plain reader: every step-th sample written (or added, subtracted with
// sign -1) from the table, the phase wrapping at the cycle length.
void readStepped(int count, int step, float* out, float sign, bool add, int n, const float* table,
                 float& readPhase, float readIncrement)
{
    const float length = static_cast<float>(n);
    for (int i = 0; i < count; i += step)
    {
        const float value = readAt(table, readPhase);
        out[i] = add ? out[i] + sign * value : value;
        advance(readPhase, readIncrement, length);
    }
}

// The hard-synced reader: every sample, the phase pulled back to the sync
// counter whenever the counter, wrapping at the sync period, falls behind it.
void readSynced(int count, float* out, float sign, bool add, int n, const float* table,
                float& readPhase, float readIncrement, float& counter, float period)
{
    const float length = static_cast<float>(n);
    float c = std::fmod(counter, period);
    for (int i = 0; i < count; ++i)
    {
        const float value = readAt(table, readPhase);
        out[i] = add ? out[i] + sign * value : value;
        advance(readPhase, readIncrement, length);
        c += readIncrement;
        if (c >= period) c -= period;
        // A negative counter (a period that was never set) must not move
        // the read position in front of the cycle.
        if (c <= readPhase) readPhase = c > 0.0f ? c : 0.0f;
    }
    counter = c;
}

} // namespace

void Oscillator::start(const WaveSlot* waveSlot, OscPhaseMode mode)
{
    slot = waveSlot;
    if (mode != OscPhaseKeep)
    {
        float startPhase = 0.0f;
        if (mode == OscPhaseRandom && slot != nullptr && !slot->isEmpty())
            startPhase = static_cast<float>((std::rand() % 32768) % slot->sampleCount);
        phase = startPhase;
        clonePhase = startPhase;
        syncCounter = 0.0f;
        cloneSyncCounter = 0.0f;
        lastFmDepth = 0.0f;
        syncPeriod = -1.0f;
        cloneSyncPeriod = -1.0f;
    }
    countdown = 4;
}

void Oscillator::controlStep(const VoiceBlockParams* params, int modIndex, float& pitchFactor,
                             float& masterPitch)
{
    const int n = slot->sampleCount;
    if (params->pitchMod != nullptr || params->oscPitchMod != nullptr)
    {
        pitchFactor = fastExp2(sampleOf(params->pitchMod, modIndex) +
                               sampleOf(params->oscPitchMod, modIndex));
        if (params->pitchMod != nullptr) masterPitch = params->pitchMod[modIndex];
    }
    const float cloneRatio = fastExp2(inputAt(params->clone, modIndex) / 12.0f);

    const double playedFrequency = static_cast<double>(pitchFactor) * params->frequency;
    increment = limitIncrement(
        static_cast<float>(playedFrequency * 44100.0 / (gSampleRate * slot->baseFrequency)), n);
    cloneIncrement = limitIncrement(increment * cloneRatio, n);

    if (params->sync != 0)
    {
        const float masterFactor = fastExp2(masterPitch);
        const float newPeriod =
            4.0f * increment * gSampleRate / (params->syncFrequency * masterFactor);
        const float newClonePeriod = 4.0f * cloneIncrement * gSampleRate /
                                     (params->syncFrequency * masterFactor * cloneRatio);
        if (syncPeriod != -1.0f)
        {
            syncCounter *= newPeriod / syncPeriod;
            cloneSyncCounter *= newClonePeriod / cloneSyncPeriod;
        }
        syncPeriod = newPeriod;
        cloneSyncPeriod = newClonePeriod;
    }

    const float rateScale = params->fullRate != 0 ? 0.25f : 0.5f;
    increment *= rateScale;
    cloneIncrement *= rateScale;

    // 1.5 times faster per level; level 9 is never read.
    double x = std::log(playedFrequency / slot->baseFrequency) / std::log(1.5);
    if (!(x >= 0.0)) x = 0.001;
    level = x >= kMaxReadLevel ? kMaxReadLevel : static_cast<int32_t>(x);
}

void Oscillator::render(int count, const VoiceBlockParams* params)
{
    if (count <= 0) return;
    const int total = kOversampling * count;
    output.grow(total);
    float* out = output.out;
    // An empty slot plays silence: the voice mixes into this buffer, so
    // leaving old contents would feed them back block after block.
    if (slot == nullptr || slot->isEmpty())
    {
        for (int i = 0; i < total; ++i)
            out[i] = 0.0f;
        return;
    }

    const int n = slot->sampleCount;
    const float length = static_cast<float>(n);
    float pitchFactor = 1.0f;
    float masterPitch = 0.0f;
    if (params->pitchMod != nullptr || params->oscPitchMod != nullptr)
    {
        pitchFactor = fastExp2(sampleOf(params->pitchMod, 0) + sampleOf(params->oscPitchMod, 0));
        if (params->pitchMod != nullptr) masterPitch = params->pitchMod[0];
    }
    // Also catches a phase left behind by a longer wave or gone non-finite.
    if (!(phase >= 0.0f && phase < length)) phase = 0.0f;
    if (!(clonePhase >= 0.0f && clonePhase < length)) clonePhase = 0.0f;

    const bool fmActive = params->fmInput != nullptr &&
                          (params->fmDepth.value != 0.0f || params->fmDepth.mod != nullptr);
    const bool cloneActive = params->clone.value != 0.0f || params->clone.mod != nullptr;
    const int step = params->fullRate != 0 ? 1 : 2;
    const float cloneSign = params->invert != 0 ? -1.0f : 1.0f;
    const float depthScale = 4.0f * gSampleRate / slot->baseFrequency;

    int start = 0;
    int modIndex = 0;
    while (start < total)
    {
        int len;
        if (countdown > total - start)
        {
            len = total - start;
            countdown -= len;
        }
        else
        {
            len = countdown > 0 ? countdown : 0;
            countdown = kControlPeriod;
            controlStep(params, modIndex, pitchFactor, masterPitch);
        }
        const float* table = slot->levelSamples(level);
        const float depthTarget = inputAt(params->fmDepth, modIndex) * depthScale;
        const float depthStep = (depthTarget - lastFmDepth) / static_cast<float>(len + 1);
        float* stretch = out + start;

        if (fmActive)
        {
            readModulated(len, stretch, lastFmDepth, depthStep, params->fmInput + start, n, table,
                          phase, increment, syncCounter);
        }
        else
        {
            if (params->sync != 0)
            {
                readSynced(len, stretch, 1.0f, false, n, table, phase, increment, syncCounter,
                           syncPeriod);
            }
            else
            {
                readStepped(len, step, stretch, 1.0f, false, n, table, phase, increment);
                syncCounter = syncPeriod;
            }
            if (cloneActive)
            {
                if (params->sync != 0)
                    readSynced(len, stretch, cloneSign, true, n, table, clonePhase, cloneIncrement,
                               cloneSyncCounter, cloneSyncPeriod);
                else
                    readAdd(len, stretch, n, table, clonePhase, cloneIncrement, cloneSyncCounter,
                            params);
            }
        }

        lastFmDepth = depthTarget;
        modIndex = start / kOversampling;
        start += len;
    }
}

void Oscillator::readAdd(int count, float* out, int n, const float* table, float& readPhase,
                         float readIncrement, float& counter, const VoiceBlockParams* params)
{
    const int step = params->fullRate != 0 ? 1 : 2;
    const float sign = params->invert != 0 ? -1.0f : 1.0f;
    readStepped(count, step, out, sign, true, n, table, readPhase, readIncrement);
    counter = readPhase;
}

void Oscillator::readModulated(int count, float* out, float depthStart, float depthStep,
                               const float* modulator, int n, const float* table, float& readPhase,
                               float readIncrement, float& counter)
{
    const float length = static_cast<float>(n);
    float depth = depthStart < 0.0f ? 0.0f : depthStart;
    float c = std::fmod(counter, length);
    for (int i = 0; i < count; ++i)
    {
        depth += depthStep;
        float position = readPhase + depth * modulator[i];
        position -= length * std::floor(position / length);
        // Rounding can land exactly on n, and a non-finite modulator nowhere.
        if (!(position >= 0.0f && position < length)) position = 0.0f;
        out[i] = readAt(table, position);
        advance(readPhase, readIncrement, length);
        advance(c, readIncrement, length);
        if (c < readPhase) readPhase = c;
    }
    counter = c;
}
