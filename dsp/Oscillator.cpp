#include "dsp/Oscillator.h"

#include "dsp/Globals.h"
#include "dsp/OscillatorLanes.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Four reads at once, with readAt's arithmetic lane by lane. Each lane's
// pair table[k], table[k + 1] comes in one 8-byte load.
inline Float4 readAt4(const float* table, Float4 position)
{
    alignas(16) int32_t k[4];
    storeTruncated(k, position);
    Float4 a, b;
    loadPairs(table, k, a, b);
    return a + (b - a) * (position - truncate4(position));
}

// The wraps and the sync pull-back below are marked unlikely: the common
// path then runs through without a taken branch, which matters in the
// synced readers' sample-by-sample loops.
inline void advance(float& position, float increment, float length)
{
    position += increment;
    if (position >= length) [[unlikely]]
        position -= length;
}

// The plain and FM readers keep the running sums of their phases sample by
// sample, as the synced readers do, but in a pass of their own: the sums
// first, four steps at a time where none of them wraps, their positions into
// a buffer, then the table reads four at a time. The sums alone are a short
// chain of additions, and the reads do not wait on one another.
constexpr int kReadPiece = 128;

// One step of the FM reader's phase, pulled back to its counter, which also
// wraps at the cycle length, whenever the counter falls behind it.
inline void stepModulated(float& phase, float& counter, float increment, float length)
{
    advance(phase, increment, length);
    advance(counter, increment, length);
    if (counter < phase) [[unlikely]]
        phase = counter;
}

// The plain reader: every step-th sample written (or added, subtracted with
// sign -1) from the table, the phase wrapping at the cycle length.
void readStepped(int count, int step, float* out, float sign, bool add, int n, const float* table,
                 float& readPhase, float readIncrement)
{
    const float length = static_cast<float>(n);
    const float inc = readIncrement;
    const int reads = (count + step - 1) / step;
    alignas(16) float positions[kReadPiece];
    alignas(16) float values[kReadPiece];
    float p = readPhase;
    for (int start = 0; start < reads; start += kReadPiece)
    {
        const int piece = std::min(kReadPiece, reads - start);
        int i = 0;
        for (; i + 4 <= piece; i += 4)
        {
            // The sums only grow, so the last below the length means no wrap.
            const float p1 = p + inc, p2 = p1 + inc, p3 = p2 + inc, p4 = p3 + inc;
            if (p4 < length) [[likely]]
            {
                positions[i] = p;
                positions[i + 1] = p1;
                positions[i + 2] = p2;
                positions[i + 3] = p3;
                p = p4;
                continue;
            }
            for (int k = 0; k < 4; ++k)
            {
                positions[i + k] = p;
                advance(p, inc, length);
            }
        }
        for (; i < piece; ++i)
        {
            positions[i] = p;
            advance(p, inc, length);
        }
        for (i = 0; i + 4 <= piece; i += 4)
            store(values + i, readAt4(table, load(positions + i)));
        for (; i < piece; ++i)
            values[i] = readAt(table, positions[i]);
        float* o = out + start * step;
        if (add)
            for (int k = 0; k < piece; ++k)
                o[k * step] += sign * values[k];
        else
            for (int k = 0; k < piece; ++k)
                o[k * step] = values[k];
    }
    readPhase = p;
}

// A hard-synced reader: its phase is pulled back to the sync counter
// whenever the counter, wrapping at the sync period, falls behind it.
// Unlike the other readers it keeps the sample-by-sample running sums: when
// the period is a whole number of increments the counter meets the period
// within float rounding, and only the running sum wraps it at the same
// sample cycle after cycle, so that a synced wave repeats exactly.
struct SyncedReader
{
    float phase;
    float increment;
    float counter;
    float period;

    void step(float length)
    {
        advance(phase, increment, length);
        counter += increment;
        if (counter >= period) [[unlikely]]
            counter -= period;
        // A negative counter (a period that was never set) must not move
        // the read position in front of the cycle; std::max is one
        // instruction here (a counter of -0 may leave a phase of -0, which
        // reads and steps as 0).
        if (counter <= phase) [[unlikely]]
            phase = std::max(counter, 0.0f);
    }

    // Four steps at once, when none of them wraps or pulls the phase back:
    // the same four running sums as step() takes, and the phases before each
    // step written to positions. False, with nothing changed, when one of
    // the steps needs step() itself. The sums only grow (the increment is
    // never negative), so the last phase and counter below their limits
    // mean that no step wraps; and rounding keeps the order of two sums of
    // the same increments, so a counter not behind the phase stays so: no
    // step pulls the phase back, except to the value it has when the two
    // are level (the counter then above 0).
    bool fourSteps(float length, float* positions)
    {
        const float p1 = phase + increment, p2 = p1 + increment, p3 = p2 + increment,
                    p4 = p3 + increment;
        const float c1 = counter + increment, c2 = c1 + increment, c3 = c2 + increment,
                    c4 = c3 + increment;
        const bool plain = (p4 < length) & (c4 < period) & (counter >= phase) & (c1 > 0.0f);
        if (!plain) [[unlikely]]
            return false;
        positions[0] = phase;
        positions[1] = p1;
        positions[2] = p2;
        positions[3] = p3;
        phase = p4;
        counter = c4;
        return true;
    }

    // Four steps, at once where possible.
    void fourStepsAnyway(float length, float* positions)
    {
        if (fourSteps(length, positions)) return;
        for (int i = 0; i < 4; ++i)
        {
            positions[i] = phase;
            step(length);
        }
    }
};

// The synced readers work in two passes over pieces of kSyncedPiece
// samples: the running sums alone first, four steps at a time, their
// positions into a buffer (main and clone in one loop, independent chains
// the processor can overlap), then the table reads four at a time. The
// states live in locals, since out could alias the oscillator's fields as
// far as the compiler knows.
constexpr int kSyncedPiece = 128;

// out[i] = readAt(positions[i]), or plus sign times readAt(added[i]) when
// added is given.
void readPositions(int count, float* out, const float* table, const float* positions,
                   const float* added, float sign)
{
    const Float4 sign4 = splat(sign);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        Float4 value = readAt4(table, loadUnaligned(positions + i));
        if (added != nullptr) value += sign4 * readAt4(table, loadUnaligned(added + i));
        storeUnaligned(out + i, value);
    }
    for (; i < count; ++i)
    {
        const float value = readAt(table, positions[i]);
        out[i] = added != nullptr ? value + sign * readAt(table, added[i]) : value;
    }
}

// The synced main reader alone (clone null) or with the clone added times sign.
void readSynced(int count, float* out, float sign, int n, const float* table, SyncedReader& main,
                SyncedReader* clone)
{
    const float length = static_cast<float>(n);
    alignas(16) float mainPositions[kSyncedPiece];
    alignas(16) float clonePositions[kSyncedPiece];
    SyncedReader m = main;
    SyncedReader c = clone != nullptr ? *clone : main;
    for (int start = 0; start < count; start += kSyncedPiece)
    {
        const int piece = std::min(kSyncedPiece, count - start);
        int i = 0;
        for (; i + 4 <= piece; i += 4)
        {
            m.fourStepsAnyway(length, mainPositions + i);
            if (clone != nullptr) c.fourStepsAnyway(length, clonePositions + i);
        }
        for (; i < piece; ++i)
        {
            mainPositions[i] = m.phase;
            m.step(length);
            if (clone != nullptr)
            {
                clonePositions[i] = c.phase;
                c.step(length);
            }
        }
        readPositions(piece, out + start, table, mainPositions,
                      clone != nullptr ? clonePositions : nullptr, sign);
    }
    main = m;
    if (clone != nullptr) *clone = c;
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
    countdown = kStartControlPeriod;
}

template <int Divisor> float Oscillator::Exp2Memo<Divisor>::operator()(float input)
{
    // Equal floats differ only as +0 and -0, which stay so divided and
    // which fastExp2 takes alike.
    if (input != x)
    {
        x = input;
        value = of(input);
    }
    return value;
}

void Oscillator::controlStep(const VoiceBlockParams* params, int modIndex, float& pitchFactor,
                             float& masterPitch)
{
    const int n = slot->sampleCount;
    if (params->pitchMod != nullptr || params->oscPitchMod != nullptr)
    {
        pitchFactor = pitchExp2(sampleOf(params->pitchMod, modIndex) +
                                sampleOf(params->oscPitchMod, modIndex));
        if (params->pitchMod != nullptr) masterPitch = params->pitchMod[modIndex];
    }
    const float cloneRatio = cloneExp2(inputAt(params->clone, modIndex));

    const double playedFrequency = static_cast<double>(pitchFactor) * params->frequency;
    // The divisions are the slow part of the step; most steps play on at the
    // frequency of the last one.
    if (playedFrequency != memoFrequency || slot->baseFrequency != memoBase || n != memoCycle ||
        gSampleRate != memoRate)
    {
        memoIncrement = readIncrementFor(playedFrequency, slot->baseFrequency, n, gSampleRate);
        memoSpeed = playedFrequency / slot->baseFrequency;
        memoFrequency = playedFrequency;
        memoBase = slot->baseFrequency;
        memoCycle = n;
        memoRate = gSampleRate;
    }
    increment = memoIncrement;
    cloneIncrement = limitIncrement(increment * cloneRatio, n);

    if (params->sync != 0)
    {
        const float masterFactor = masterExp2(masterPitch);
        SyncMemo& m = syncMemo;
        if (!(m.usable && increment == m.increment && cloneIncrement == m.cloneIncrement &&
              cloneRatio == m.cloneRatio && params->syncFrequency == m.syncFrequency &&
              masterFactor == m.masterFactor && gSampleRate == m.rate))
        {
            const float masterFrequency = params->syncFrequency * masterFactor;
            m.period = syncPeriodFor(increment, gSampleRate, masterFrequency);
            m.clonePeriod =
                syncPeriodFor(cloneIncrement, gSampleRate, masterFrequency * cloneRatio);
            m.increment = increment;
            m.cloneIncrement = cloneIncrement;
            m.cloneRatio = cloneRatio;
            m.syncFrequency = params->syncFrequency;
            m.masterFactor = masterFactor;
            m.rate = gSampleRate;
            m.usable = isFiniteNonZero(m.period) && isFiniteNonZero(m.clonePeriod);
        }
        if (syncPeriod != -1.0f)
        {
            // counter * (p / p) is the counter itself where p is finite and
            // not 0 (p / p is exactly 1).
            if (!(m.period == syncPeriod && isFiniteNonZero(syncPeriod)))
                syncCounter *= m.period / syncPeriod;
            if (!(m.clonePeriod == cloneSyncPeriod && isFiniteNonZero(cloneSyncPeriod)))
                cloneSyncCounter *= m.clonePeriod / cloneSyncPeriod;
        }
        syncPeriod = m.period;
        cloneSyncPeriod = m.clonePeriod;
    }

    const float rateScale = params->fullRate != 0 ? 0.25f : 0.5f;
    increment *= rateScale;
    cloneIncrement *= rateScale;

    takeLevel(memoSpeed);
}

void Oscillator::setLevel(double speed)
{
    // 1.5 times faster per level; level 9 is never read. The logarithm is
    // the costly part of the step, so takeLevel keeps the level of an
    // unchanged ratio.
    double x = std::log(speed) / std::log(1.5);
    if (!(x >= 0.0)) x = 0.001;
    level = x >= kMaxReadLevel ? kMaxReadLevel : static_cast<int32_t>(x);
    levelSpeed = speed;
}

bool Oscillator::planBlock(int count, const VoiceBlockParams* params, BlockPlan& plan)
{
    if (count <= 0) return false;
    const int total = kOversampling * count;
    output.grow(total);
    // An empty slot plays silence: the voice mixes into this buffer, so
    // leaving old contents would feed them back block after block.
    if (slot == nullptr || slot->isEmpty())
    {
        for (int i = 0; i < total; ++i)
            output.out[i] = 0.0f;
        return false;
    }

    const int n = slot->sampleCount;
    const float length = static_cast<float>(n);
    plan.total = total;
    plan.n = n;
    plan.pitchFactor = 1.0f;
    plan.masterPitch = 0.0f;
    if (params->pitchMod != nullptr || params->oscPitchMod != nullptr)
    {
        plan.pitchFactor =
            fastExp2(sampleOf(params->pitchMod, 0) + sampleOf(params->oscPitchMod, 0));
        if (params->pitchMod != nullptr) plan.masterPitch = params->pitchMod[0];
    }
    // Also catches a phase left behind by a longer wave or gone non-finite.
    if (!(phase >= 0.0f && phase < length)) phase = 0.0f;
    if (!(clonePhase >= 0.0f && clonePhase < length)) clonePhase = 0.0f;

    const bool fmActive = params->fmInput != nullptr &&
                          (params->fmDepth.value != 0.0f || params->fmDepth.mod != nullptr);
    const bool cloneActive = params->clone.value != 0.0f || params->clone.mod != nullptr;
    if (fmActive)
        plan.reader = Reader::Modulated;
    else if (params->sync != 0)
        plan.reader = cloneActive ? Reader::SyncedClone : Reader::Synced;
    else
        plan.reader = cloneActive ? Reader::PlainClone : Reader::Plain;
    plan.step = params->fullRate != 0 ? 1 : 2;
    plan.cloneSign = params->invert != 0 ? -1.0f : 1.0f;
    plan.depthScale = 4.0f * gSampleRate / slot->baseFrequency;
    plan.modIndex = 0;
    return true;
}

void Oscillator::beginStretch(const VoiceBlockParams* params, BlockPlan& plan, int start,
                              Stretch& stretch)
{
    stretch.start = start;
    if (countdown > plan.total - start)
    {
        stretch.length = plan.total - start;
        countdown -= stretch.length;
    }
    else
    {
        stretch.length = countdown > 0 ? countdown : 0;
        countdown = kControlPeriod;
        controlStep(params, plan.modIndex, plan.pitchFactor, plan.masterPitch);
    }
    stretch.table = slot->levelSamples(level);
    stretch.depthTarget = inputAt(params->fmDepth, plan.modIndex) * plan.depthScale;
    // Only the FM reader ramps the depth; the division's latency showed at
    // every stretch of the other readers, which never read the step.
    stretch.depthStep =
        plan.reader == Reader::Modulated
            ? (stretch.depthTarget - lastFmDepth) / static_cast<float>(stretch.length + 1)
            : 0.0f;
}

void Oscillator::endStretch(BlockPlan& plan, const Stretch& stretch)
{
    lastFmDepth = stretch.depthTarget;
    plan.modIndex = stretch.start / kOversampling;
}

void Oscillator::render(int count, const VoiceBlockParams* params)
{
    BlockPlan plan;
    if (planBlock(count, params, plan)) renderPlanned(params, plan);
}

void Oscillator::renderPlanned(const VoiceBlockParams* params, BlockPlan& plan)
{
    const int n = plan.n;
    float* out = output.out;
    for (int start = 0; start < plan.total;)
    {
        Stretch s;
        beginStretch(params, plan, start, s);
        float* stretch = out + start;
        switch (plan.reader)
        {
        case Reader::Modulated:
            readModulated(s.length, stretch, lastFmDepth, s.depthStep, params->fmInput + start, n,
                          s.table, phase, increment, syncCounter);
            break;
        case Reader::Synced:
        case Reader::SyncedClone:
        {
            SyncedReader main = {phase, increment, remainderOf(syncCounter, syncPeriod),
                                 syncPeriod};
            if (plan.reader == Reader::SyncedClone)
            {
                SyncedReader clone = {clonePhase, cloneIncrement,
                                      remainderOf(cloneSyncCounter, cloneSyncPeriod),
                                      cloneSyncPeriod};
                readSynced(s.length, stretch, plan.cloneSign, n, s.table, main, &clone);
                clonePhase = clone.phase;
                cloneSyncCounter = clone.counter;
            }
            else
                readSynced(s.length, stretch, 1.0f, n, s.table, main, nullptr);
            phase = main.phase;
            syncCounter = main.counter;
            break;
        }
        case Reader::Plain:
        case Reader::PlainClone:
            readStepped(s.length, plan.step, stretch, 1.0f, false, n, s.table, phase, increment);
            syncCounter = syncPeriod;
            if (plan.reader == Reader::PlainClone)
                readAdd(s.length, stretch, n, s.table, clonePhase, cloneIncrement, cloneSyncCounter,
                        params);
            break;
        }
        endStretch(plan, s);
        start += s.length;
    }
}

void Oscillator::renderLanes(int count, Oscillator* const* oscillators,
                             const VoiceBlockParams* const* params, int number)
{
    const bool wide = activeSimdPath() == SimdPath::Avx2;
    const int width = wide ? 8 : 4;
    constexpr int kMostLanes = 8;
    // One batch per reader, and the plain readers' half-rate form apart.
    constexpr int kReaders = 5;
    constexpr int kHalfRatePlain = kReaders, kHalfRatePlainClone = kReaders + 1;
    constexpr int kBatches = kReaders + 2;
    // The lanes run one set of stretch boundaries for all: the half-rate
    // reader needs them on even samples, and the FM fold is the one of the
    // four-at-a-time loop, so only stretches in whole steps of four go to
    // the lanes (the control period and every block are such steps; only
    // an oscillator never started is not).
    Oscillator* batch[kBatches][kMostLanes];
    const VoiceBlockParams* batchParams[kBatches][kMostLanes];
    BlockPlan plans[kBatches][kMostLanes];
    int filled[kBatches] = {};
    // Every lane of a batch costs about the same, used or not (its reads
    // each take their own loads), so a batch that fills at most four lanes
    // runs on the four-lane kernels.
    const auto run = [wide](Oscillator* const* batch, const VoiceBlockParams* const* records,
                            BlockPlan* plans, int used)
    {
        if (used == 1)
            batch[0]->renderPlanned(records[0], plans[0]);
        else if (wide && used > 4)
            renderOscillatorLanesAvx2(batch, records, plans, used);
        else if (wide)
            renderOscillatorFourLanesAvx2(batch, records, plans, used);
        else
            renderOscillatorLanesSse2(batch, records, plans, used);
    };
    const auto flush = [&](int r)
    {
        // On AVX2 two cheaper shapes, measured: the plain half-rate reader
        // alone runs faster as four lanes than as eight at every count (its
        // eight-lane stores of every second sample cost more), and a batch of
        // five as four and one, except FM (its lone render is the dearest).
        int first = filled[r];
        if (wide && first > 4 &&
            (r == kHalfRatePlain || (first == 5 && r != static_cast<int>(Reader::Modulated))))
            first = 4;
        run(batch[r], batchParams[r], plans[r], first);
        if (first < filled[r])
            run(batch[r] + first, batchParams[r] + first, plans[r] + first, filled[r] - first);
        filled[r] = 0;
    };
    for (int i = 0; i < number; ++i)
    {
        Oscillator& o = *oscillators[i];
        if (o.countdown <= 0 || o.countdown % kOversampling != 0)
        {
            o.render(count, params[i]);
            continue;
        }
        BlockPlan plan;
        if (!o.planBlock(count, params[i], plan)) continue;
        int r = static_cast<int>(plan.reader);
        if (plan.step == 2 && (plan.reader == Reader::Plain || plan.reader == Reader::PlainClone))
            r = plan.reader == Reader::Plain ? kHalfRatePlain : kHalfRatePlainClone;
        batch[r][filled[r]] = &o;
        batchParams[r][filled[r]] = params[i];
        plans[r][filled[r]] = plan;
        if (++filled[r] == width) flush(r);
    }
    for (int r = 0; r < kBatches; ++r)
        if (filled[r] > 0) flush(r);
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
    const float inc = readIncrement;
    const Float4 length4 = splat(length), zero = zero4(), one = splat(1.0f);
    alignas(16) float phases[kReadPiece];
    alignas(16) float depths[kReadPiece];
    float d = depthStart < 0.0f ? 0.0f : depthStart;
    float p = readPhase;
    float c = remainderOf(counter, length);
    for (int start = 0; start < count; start += kReadPiece)
    {
        const int piece = std::min(kReadPiece, count - start);
        int i = 0;
        for (; i + 4 <= piece; i += 4)
        {
            // Both sums only grow and keep their order under rounding: with
            // the phase not ahead of the counter and no wrap in four steps,
            // none of them pulls the phase back.
            const float p1 = p + inc, p2 = p1 + inc, p3 = p2 + inc, p4 = p3 + inc;
            const float c4 = c + inc + inc + inc + inc;
            if ((p4 < length) & (c4 < length) & (p <= c)) [[likely]]
            {
                phases[i] = p;
                phases[i + 1] = p1;
                phases[i + 2] = p2;
                phases[i + 3] = p3;
                p = p4;
                c = c4;
            }
            else
                for (int k = 0; k < 4; ++k)
                {
                    phases[i + k] = p;
                    stepModulated(p, c, inc, length);
                }
            for (int k = 0; k < 4; ++k)
                depths[i + k] = d += depthStep;
        }
        for (; i < piece; ++i)
        {
            depths[i] = d += depthStep;
            phases[i] = p;
            stepModulated(p, c, inc, length);
        }
        const float* m = modulator + start;
        float* o = out + start;
        for (i = 0; i + 4 <= piece; i += 4)
        {
            Float4 q = load(phases + i) + load(depths + i) * loadUnaligned(m + i);
            // q - n floor(q / n), the floor by truncation and one step down
            // below zero. A quotient beyond the integers or a non-finite one
            // leaves q outside 0..n, and such a q, or one that rounding
            // lands on n, reads at 0.
            const Float4 ratio = q / length4;
            Float4 whole = truncate4(ratio);
            whole = whole - select(greaterThan(whole, ratio), one, zero);
            q = q - length4 * whole;
            q = select(lessThan(q, zero), zero, q);
            q = select(lessThan(q, length4), q, zero);
            storeUnaligned(o + i, readAt4(table, q));
        }
        for (; i < piece; ++i)
        {
            float q = phases[i] + depths[i] * m[i];
            q -= length * std::floor(q / length);
            if (!(q >= 0.0f && q < length)) q = 0.0f;
            o[i] = readAt(table, q);
        }
    }
    readPhase = p;
    counter = c;
}
