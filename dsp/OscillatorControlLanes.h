// The control steps of a batch of oscillators, side by side in vector
// lanes, for the lane kernels (included by dsp/OscillatorLanes.h into each
// of their builds). Each oscillator's step takes exactly the operations of
// Oscillator::controlStep, one oscillator per lane: the exponentials by
// table, the double divisions of the increment and speed, the float
// divisions of the sync periods, each lane's as rounded as alone. The memos
// keep what the single step keeps (a value replaced only where its inputs
// moved), so that a memo hit and a fresh result agree and either step may
// follow the other. Only the level, whose logarithm stays the library's, is
// taken lane by lane, and only where the speed moved.
//
// The state the steps work on is taken from the oscillators once per block
// and handed back at its end, so that the steps load and store whole
// vectors. Lanes that do not step at a sample keep their state (every
// result is chosen by the stepping mask), and lanes past the used ones
// repeat the first oscillator, so that every lane works on sound numbers.
#pragma once

#include "dsp/Oscillator.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

// The vectors below pass by value only between inline functions of this
// unnamed namespace, always inlined: no call ever takes the ABI the
// warning is about. (It stays off to the end of the including file: the
// compiler reports it where the templates are instantiated, at its end.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{

// Vectors of W floats, of W 32-bit integers (also the float lanes' masks:
// all bits set or none) and of W doubles with their 64-bit masks, in the
// compiler's vector extension: each element takes the IEEE operation of
// the scalar expression, in the widest form the build has. (The sizes are
// spelled out per width: the compiler takes no size that depends on a
// template argument.)
template <int W> struct ControlVectorTypes;
template <> struct ControlVectorTypes<4>
{
    typedef float F __attribute__((vector_size(16)));
    typedef int32_t I __attribute__((vector_size(16)));
    typedef uint32_t U __attribute__((vector_size(16)));
    typedef double D __attribute__((vector_size(32)));
    typedef int64_t J __attribute__((vector_size(32)));
};
template <> struct ControlVectorTypes<8>
{
    typedef float F __attribute__((vector_size(32)));
    typedef int32_t I __attribute__((vector_size(32)));
    typedef uint32_t U __attribute__((vector_size(32)));
    typedef double D __attribute__((vector_size(64)));
    typedef int64_t J __attribute__((vector_size(64)));
};

// A lane field: one value per lane, aligned for whole-vector loads.
template <class T, int W> struct alignas(64) LaneField
{
    T at[W];
    template <class V> [[gnu::always_inline]] V get() const
    {
        V v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }
    template <class V> [[gnu::always_inline]] void set(V v) { std::memcpy(at, &v, sizeof v); }
    T& operator[](int l) { return at[l]; }
    T operator[](int l) const { return at[l]; }
};

// L, the kernel's lane type, gives the width (and the instantiation its
// build's name).
template <class L> struct ControlLanes : ControlVectorTypes<L::width>
{
    static constexpr int W = L::width;
    using typename ControlVectorTypes<W>::F;
    using typename ControlVectorTypes<W>::I;
    using typename ControlVectorTypes<W>::U;
    using typename ControlVectorTypes<W>::D;
    using typename ControlVectorTypes<W>::J;
    template <class T> using Field = LaneField<T, W>;

    Oscillator* osc[W];
    const VoiceBlockParams* params[W];
    Oscillator::BlockPlan* plan[W];
    int used;
    // Whether any lane's pitch, master pitch, clone or FM depth is
    // modulated (has a buffer), any lane synced: the gathers of inputs
    // that none has are left out.
    bool anyPitched, anyMasterPitch, anyCloneMod, anyDepthMod, anySynced;
    Field<float> cloneConstant; // the clone input where it has no buffer

    // What stays for the block.
    Field<float> frequency, syncFrequency, baseFrequency, rateScale;
    Field<int32_t> cycle, pitched, synced;
    // The oscillators' memos.
    Field<float> pitchX, pitchValue, cloneX, cloneValue, masterX, masterValue;
    Field<double> memoFrequency, memoSpeed;
    Field<float> memoBase, memoIncrement;
    Field<int32_t> memoCycle, memoRate;
    Field<int32_t> syncUsable, syncRate;
    Field<float> syncIncrement, syncCloneIncrement, syncCloneRatio, syncMasterFrequency,
        syncMasterFactor, period, clonePeriod;
    // The oscillators' step results and sync state, and the plans' pitch.
    Field<float> increment, cloneIncrement, syncPeriod, cloneSyncPeriod, syncCounter,
        cloneSyncCounter;
    Field<float> pitchFactor, masterPitch;
    // The stretches: the countdown to the next step, the host sample the
    // next step reads its inputs at, the FM depth ramp and the table.
    Field<int32_t> countdown, modIndex, start, length;
    Field<float> lastFmDepth, depthTarget, depthStep, depthScale, depthValue;
    Field<const float*> depthMod, tableOfLevel0, table;
    Field<int32_t> levelStride;
    // The lanes whose speed moved at the last step, and those that took
    // their level in this block (bits).
    int speedMoved, levelTaken;

    // Takes the used oscillators' state (the lanes past them repeat the
    // first; their plan is a spare copy).
    void take(Oscillator* const* oscillators, const VoiceBlockParams* const* records,
              Oscillator::BlockPlan* plans, Oscillator::BlockPlan& spare, int count)
    {
        used = count;
        spare = plans[0];
        speedMoved = levelTaken = 0;
        anyPitched = anyMasterPitch = anyCloneMod = anyDepthMod = anySynced = false;
        for (int l = 0; l < W; ++l)
        {
            const int from = l < count ? l : 0;
            osc[l] = oscillators[from];
            params[l] = records[from];
            plan[l] = l < count ? &plans[l] : &spare;
            const Oscillator& o = *osc[l];
            const VoiceBlockParams& p = *params[l];
            frequency[l] = p.frequency;
            syncFrequency[l] = p.syncFrequency;
            baseFrequency[l] = o.slot->baseFrequency;
            rateScale[l] = p.fullRate != 0 ? 0.25f : 0.5f;
            cycle[l] = o.slot->sampleCount;
            pitched[l] = p.pitchMod != nullptr || p.oscPitchMod != nullptr ? -1 : 0;
            synced[l] = p.sync != 0 ? -1 : 0;
            anyPitched = anyPitched || pitched[l] != 0;
            anyMasterPitch = anyMasterPitch || p.pitchMod != nullptr;
            anyCloneMod = anyCloneMod || p.clone.mod != nullptr;
            anyDepthMod = anyDepthMod || p.fmDepth.mod != nullptr;
            anySynced = anySynced || synced[l] != 0;
            cloneConstant[l] = p.clone.value;
            pitchX[l] = o.pitchExp2.x;
            pitchValue[l] = o.pitchExp2.value;
            cloneX[l] = o.cloneExp2.x;
            cloneValue[l] = o.cloneExp2.value;
            masterX[l] = o.masterExp2.x;
            masterValue[l] = o.masterExp2.value;
            memoFrequency[l] = o.memoFrequency;
            memoSpeed[l] = o.memoSpeed;
            memoBase[l] = o.memoBase;
            memoIncrement[l] = o.memoIncrement;
            memoCycle[l] = o.memoCycle;
            memoRate[l] = o.memoRate;
            const Oscillator::SyncMemo& m = o.syncMemo;
            syncUsable[l] = m.usable ? -1 : 0;
            syncRate[l] = m.rate;
            syncIncrement[l] = m.increment;
            syncCloneIncrement[l] = m.cloneIncrement;
            syncCloneRatio[l] = m.cloneRatio;
            syncMasterFrequency[l] = m.syncFrequency;
            syncMasterFactor[l] = m.masterFactor;
            period[l] = m.period;
            clonePeriod[l] = m.clonePeriod;
            increment[l] = o.increment;
            cloneIncrement[l] = o.cloneIncrement;
            syncPeriod[l] = o.syncPeriod;
            cloneSyncPeriod[l] = o.cloneSyncPeriod;
            syncCounter[l] = o.syncCounter;
            cloneSyncCounter[l] = o.cloneSyncCounter;
            pitchFactor[l] = plan[l]->pitchFactor;
            masterPitch[l] = plan[l]->masterPitch;
            countdown[l] = o.countdown;
            modIndex[l] = plan[l]->modIndex;
            lastFmDepth[l] = o.lastFmDepth;
            depthScale[l] = plan[l]->depthScale;
            depthValue[l] = p.fmDepth.value;
            depthMod[l] = p.fmDepth.mod;
            tableOfLevel0[l] = o.slot->levelSamples(0);
            levelStride[l] = o.slot->levelStride();
            table[l] = o.slot->levelSamples(o.level);
            // Chosen away until the first stretch begins.
            start[l] = length[l] = 0;
            depthTarget[l] = depthStep[l] = 0.0f;
        }
    }

    // Hands the state back to the used oscillators.
    void give() const
    {
        for (int l = 0; l < used; ++l)
        {
            Oscillator& o = *osc[l];
            o.pitchExp2 = {pitchX[l], pitchValue[l]};
            o.cloneExp2 = {cloneX[l], cloneValue[l]};
            o.masterExp2 = {masterX[l], masterValue[l]};
            o.memoFrequency = memoFrequency[l];
            o.memoSpeed = memoSpeed[l];
            o.memoBase = memoBase[l];
            o.memoIncrement = memoIncrement[l];
            o.memoCycle = memoCycle[l];
            o.memoRate = memoRate[l];
            o.syncMemo = {syncUsable[l] != 0,
                          syncIncrement[l],
                          syncCloneIncrement[l],
                          syncCloneRatio[l],
                          syncMasterFrequency[l],
                          syncMasterFactor[l],
                          syncRate[l],
                          period[l],
                          clonePeriod[l]};
            o.increment = increment[l];
            o.cloneIncrement = cloneIncrement[l];
            o.syncPeriod = syncPeriod[l];
            o.cloneSyncPeriod = cloneSyncPeriod[l];
            o.syncCounter = syncCounter[l];
            o.cloneSyncCounter = cloneSyncCounter[l];
            plan[l]->pitchFactor = pitchFactor[l];
            plan[l]->masterPitch = masterPitch[l];
            plan[l]->modIndex = modIndex[l];
            o.countdown = countdown[l];
            o.lastFmDepth = lastFmDepth[l];
        }
    }

    // The vector of get(l) over the lanes.
    template <class V, class Get> [[gnu::always_inline]] static V lanes(Get get)
    {
        V v;
        for (int l = 0; l < W; ++l)
            v[l] = get(l);
        return v;
    }
    // The mask of the lanes whose bits are set.
    [[gnu::always_inline]] static I maskOf(int bits)
    {
        const I zero = {};
        return ((zero + bits) & lanes<I>([](int l) { return 1 << l; })) != 0;
    }
    // The lanes of a mask as bits (lane l in bit l), one instruction.
    [[gnu::always_inline]] static int bitsOf(I mask)
    {
        // Copied, not bit_cast: a library function passing a wide vector
        // would take an ABI the baseline build does not have.
        if constexpr (W == 8)
        {
            __m256 v;
            std::memcpy(&v, &mask, sizeof v);
            return _mm256_movemask_ps(v);
        }
        else
        {
            __m128 v;
            std::memcpy(&v, &mask, sizeof v);
            return _mm_movemask_ps(v);
        }
    }
    // Whether any lane of a mask is set.
    [[gnu::always_inline]] static bool any(I mask)
    {
        uint64_t words[W / 2];
        std::memcpy(words, &mask, sizeof words);
        uint64_t all = 0;
        for (uint64_t w : words)
            all |= w;
        return all != 0;
    }
    // mask ? a : b, lane by lane, by the mask's bits.
    [[gnu::always_inline]] static F select(I mask, F a, F b)
    {
        return (F)((mask & (I)a) | (~mask & (I)b));
    }
    [[gnu::always_inline]] static I select(I mask, I a, I b) { return (mask & a) | (~mask & b); }
    [[gnu::always_inline]] static D select(I mask, D a, D b)
    {
        const J wide = __builtin_convertvector(mask, J);
        return (D)((wide & (J)a) | (~wide & (J)b));
    }
    // a != b lane by lane, as a mask of the float lanes: the doubles
    // compared a register's worth at a time (the compiler otherwise took
    // the wider-than-a-register vector lane by lane).
    [[gnu::always_inline]] static I notEqual(D a, D b)
    {
        int bits;
        if constexpr (W == 8)
        {
            __m256d a0, a1, b0, b1;
            std::memcpy(&a0, &a, sizeof a0);
            std::memcpy(&a1, reinterpret_cast<const char*>(&a) + sizeof a0, sizeof a1);
            std::memcpy(&b0, &b, sizeof b0);
            std::memcpy(&b1, reinterpret_cast<const char*>(&b) + sizeof b0, sizeof b1);
            const int low = _mm256_movemask_pd(_mm256_cmp_pd(a0, b0, _CMP_NEQ_UQ));
            const int high = _mm256_movemask_pd(_mm256_cmp_pd(a1, b1, _CMP_NEQ_UQ));
            bits = low | high << 4;
        }
        else
        {
            __m128d a0, a1, b0, b1;
            std::memcpy(&a0, &a, sizeof a0);
            std::memcpy(&a1, reinterpret_cast<const char*>(&a) + sizeof a0, sizeof a1);
            std::memcpy(&b0, &b, sizeof b0);
            std::memcpy(&b1, reinterpret_cast<const char*>(&b) + sizeof b0, sizeof b1);
            const int low = _mm_movemask_pd(_mm_cmpneq_pd(a0, b0));
            const int high = _mm_movemask_pd(_mm_cmpneq_pd(a1, b1));
            bits = low | high << 2;
        }
        return maskOf(bits);
    }
    [[gnu::always_inline]] static I isFiniteNonZero(F x)
    {
        return (x < INFINITY) & (x > -INFINITY) & (x != 0.0f);
    }
    // Oscillator::limitIncrement.
    [[gnu::always_inline]] static F limitIncrement(F increment, I n)
    {
        const F limit = __builtin_convertvector(n / 2, F);
        const F zero = {};
        return select(increment > 0.0f, select(increment > limit, limit, increment), zero);
    }
    // fastExp2, lane by lane (the table read one lane at a time).
    [[gnu::always_inline]] static F exp2(F x)
    {
        const F zero = {};
        x = select(x == x, x, zero);
        x = select(x > 64.0f, zero + 64.0f, x);
        x = select(x < -64.0f, zero - 64.0f, x);
        const I n = __builtin_convertvector(x, I);
        const I k = __builtin_convertvector((x - __builtin_convertvector(n, F)) * 2048.0f, I);
        const I j = (k + 2048) & 4095;
        const U table = lanes<U>([&](int l) { return std::bit_cast<uint32_t>(exp2Table[j[l]]); });
        return (F)(table + ((U)n << 23));
    }
    // An Exp2Memo's value for input x in the lanes where it is asked for:
    // worked out again where x moved.
    template <int Divisor>
    [[gnu::always_inline]] static F exp2Memo(Field<float>& memoX, Field<float>& memoValue, F x,
                                             I asked)
    {
        const I moved = asked & (x != memoX.template get<F>());
        if (!any(moved)) return memoValue.template get<F>();
        const F fresh = Divisor == 1 ? exp2(x) : exp2(x / static_cast<float>(Divisor));
        const F value = select(moved, fresh, memoValue.template get<F>());
        memoValue.set(value);
        memoX.set(select(moved, x, memoX.template get<F>()));
        return value;
    }

    // The steps of the lanes in the stepping mask, as Oscillator::controlStep
    // takes them, each at its plan's host sample. With All every lane steps
    // (whatever the mask says), all at the first lane's host sample: the
    // batch whose steps all fall due together, its selects folded away.
    template <bool All> void step(I stepping, int rate)
    {
        const I zeroI = {};
        if constexpr (All) stepping = ~zeroI;
        const I rates = zeroI + rate;
        const auto modIndex = [&](int l) { return this->modIndex[All ? 0 : l]; };
        const I pitch = stepping & pitched.template get<I>();
        const I sync = stepping & synced.template get<I>();

        // The exponentials: the pitch only where it is modulated, the
        // master only for a synced reader.
        F factor = pitchFactor.template get<F>();
        if (anyPitched)
        {
            const F pitchIn = lanes<F>(
                [&](int l)
                {
                    const VoiceBlockParams& p = *params[l];
                    return Oscillator::sampleOf(p.pitchMod, modIndex(l)) +
                           Oscillator::sampleOf(p.oscPitchMod, modIndex(l));
                });
            factor = select(pitch, exp2Memo<1>(pitchX, pitchValue, pitchIn, pitch), factor);
            pitchFactor.set(factor);
        }
        F masterIn = masterPitch.template get<F>();
        if (anyMasterPitch)
        {
            masterIn = select(stepping,
                              lanes<F>(
                                  [&](int l)
                                  {
                                      const VoiceBlockParams& p = *params[l];
                                      return p.pitchMod != nullptr ? p.pitchMod[modIndex(l)]
                                                                   : masterPitch[l];
                                  }),
                              masterIn);
            masterPitch.set(masterIn);
        }
        const F cloneIn =
            anyCloneMod ? lanes<F>([&](int l)
                                   { return Oscillator::inputAt(params[l]->clone, modIndex(l)); })
                        : cloneConstant.template get<F>() + 0.0f; // as inputAt adds
        const F ratio = exp2Memo<12>(cloneX, cloneValue, cloneIn, stepping);
        const F master = anySynced ? exp2Memo<1>(masterX, masterValue, masterIn, sync)
                                   : masterValue.template get<F>();

        // The increment and speed, in double as alone.
        const D played = __builtin_convertvector(factor, D) *
                         __builtin_convertvector(frequency.template get<F>(), D);
        const F base = baseFrequency.template get<F>();
        const I n = cycle.template get<I>();
        const I moved =
            stepping & (notEqual(played, memoFrequency.template get<D>()) |
                        (base != memoBase.template get<F>()) | (n != memoCycle.template get<I>()) |
                        (rates != memoRate.template get<I>()));
        F increments = memoIncrement.template get<F>();
        speedMoved = bitsOf(moved);
        if (speedMoved != 0)
        {
            // readIncrementFor: the float product of rate and base, then in double.
            const F fresh = limitIncrement(
                __builtin_convertvector(
                    played * kWaveStatedRate /
                        __builtin_convertvector(__builtin_convertvector(rates, F) * base, D),
                    F),
                n);
            const D speed = played / __builtin_convertvector(base, D);
            increments = select(moved, fresh, increments);
            memoIncrement.set(increments);
            memoSpeed.set(select(moved, speed, memoSpeed.template get<D>()));
            memoFrequency.set(select(moved, played, memoFrequency.template get<D>()));
            memoBase.set(select(moved, base, memoBase.template get<F>()));
            memoCycle.set(select(moved, n, memoCycle.template get<I>()));
            memoRate.set(select(moved, rates, memoRate.template get<I>()));
        }
        const F cloneIncrements = limitIncrement(increments * ratio, n);
        const F scale = rateScale.template get<F>();
        increment.set(select(stepping, increments * scale, increment.template get<F>()));
        cloneIncrement.set(
            select(stepping, cloneIncrements * scale, cloneIncrement.template get<F>()));
        if (anySynced) syncStep(sync, rates, increments, cloneIncrements, ratio, master);
    }

    // The sync periods of the synced lanes, and their counters rescaled to them.
    void syncStep(I sync, I rates, F increments, F cloneIncrements, F ratio, F master)
    {

        // The sync periods, and the counters rescaled to them.
        const F masterFrequency = syncFrequency.template get<F>();
        const I same =
            syncUsable.template get<I>() & (increments == syncIncrement.template get<F>()) &
            (cloneIncrements == syncCloneIncrement.template get<F>()) &
            (ratio == syncCloneRatio.template get<F>()) &
            (masterFrequency == syncMasterFrequency.template get<F>()) &
            (master == syncMasterFactor.template get<F>()) & (rates == syncRate.template get<I>());
        const I renew = sync & ~same;
        F periods = period.template get<F>(), clonePeriods = clonePeriod.template get<F>();
        if (any(renew))
        {
            // syncPeriodFor: 4 times the increment times the rate over the master.
            const F rateF = __builtin_convertvector(rates, F);
            const F masterNow = masterFrequency * master;
            const F p = 4.0f * increments * rateF / masterNow;
            const F cp = 4.0f * cloneIncrements * rateF / (masterNow * ratio);
            periods = select(renew, p, periods);
            clonePeriods = select(renew, cp, clonePeriods);
            period.set(periods);
            clonePeriod.set(clonePeriods);
            syncIncrement.set(select(renew, increments, syncIncrement.template get<F>()));
            syncCloneIncrement.set(
                select(renew, cloneIncrements, syncCloneIncrement.template get<F>()));
            syncCloneRatio.set(select(renew, ratio, syncCloneRatio.template get<F>()));
            syncMasterFrequency.set(
                select(renew, masterFrequency, syncMasterFrequency.template get<F>()));
            syncMasterFactor.set(select(renew, master, syncMasterFactor.template get<F>()));
            syncRate.set(select(renew, rates, syncRate.template get<I>()));
            syncUsable.set(select(renew, isFiniteNonZero(p) & isFiniteNonZero(cp),
                                  syncUsable.template get<I>()));
        }

        const F before = syncPeriod.template get<F>(),
                cloneBefore = cloneSyncPeriod.template get<F>();
        const I rescale = sync & (before != -1.0f);
        const I keep = (periods == before) & isFiniteNonZero(before);
        const I cloneKeep = (clonePeriods == cloneBefore) & isFiniteNonZero(cloneBefore);
        const I rescaled = rescale & ~keep, cloneRescaled = rescale & ~cloneKeep;
        if (any(rescaled | cloneRescaled))
        {
            const F counters = syncCounter.template get<F>();
            const F cloneCounters = cloneSyncCounter.template get<F>();
            syncCounter.set(select(rescaled, counters * (periods / before), counters));
            cloneSyncCounter.set(
                select(cloneRescaled, cloneCounters * (clonePeriods / cloneBefore), cloneCounters));
        }
        syncPeriod.set(select(sync, periods, before));
        cloneSyncPeriod.set(select(sync, clonePeriods, cloneBefore));
    }

    // Every lane's FM depth target at its next step's host sample.
    [[gnu::always_inline]] F depthTargets() const
    {
        const F depth =
            anyDepthMod
                ? lanes<F>(
                      [&](int l)
                      { return depthValue[l] + Oscillator::sampleOf(depthMod[l], modIndex[l]); })
                : depthValue.template get<F>() + 0.0f; // as inputAt adds
        return depth * depthScale.template get<F>();
    }

    // The lanes in `ending` (bits) end their stretch, as
    // Oscillator::endStretch: the depth reached (only the FM reader reads
    // it within the block), the next step's host sample.
    void endStretches(int ending, bool fm)
    {
        const I ends = maskOf(ending);
        if (fm)
            lastFmDepth.set(
                select(ends, depthTarget.template get<F>(), lastFmDepth.template get<F>()));
        modIndex.set(
            select(ends, start.template get<I>() / kOversampling, modIndex.template get<I>()));
    }

    // Every lane ends its last stretch of the block. The depth the single
    // render ends on is the target of its last stretch: the readers other
    // than FM never read a target within the block, so theirs is worked
    // out here once, at the host sample their last stretch began at.
    void endBlock(bool fm)
    {
        if (!fm) lastFmDepth.set(depthTargets());
        endStretches((1 << W) - 1, fm);
    }

    // The lanes whose steps were taken (bits) take their level and table.
    // setLevel depends on the speed alone, so a lane whose speed kept its
    // bits since it last took its level would take the same again: only
    // the lanes whose speed moved at the step take it, and each lane at its
    // first step of the block, whose level the lanes have not seen taken.
    [[gnu::always_inline]] void takeLevels(int steps)
    {
        const int taking = steps & (speedMoved | ~levelTaken);
        levelTaken |= steps;
        for (int l = 0; l < used; ++l)
            if ((taking >> l & 1) != 0)
            {
                Oscillator& o = *osc[l];
                o.takeLevel(memoSpeed[l]);
                table[l] = tableOfLevel0[l] + o.level * levelStride[l];
            }
    }

    // The depth target at the step's host sample of the lanes in `begins`,
    // and the FM reader's ramp to it over their stretches.
    [[gnu::always_inline]] void beginDepths(I begins)
    {
        const F target = depthTargets();
        depthTarget.set(select(begins, target, depthTarget.template get<F>()));
        const F ramp = (target - lastFmDepth.template get<F>()) /
                       __builtin_convertvector(length.template get<I>() + 1, F);
        depthStep.set(select(begins, ramp, depthStep.template get<F>()));
    }

    // The lanes in `ending` (bits) end their stretch, as
    // Oscillator::endStretch; those in `beginning` begin one at sample at of
    // a block of `total`, as Oscillator::beginStretch, with the control
    // step where it is due. FM says whether the reader ramps the depth.
    void beginStretches(int ending, int beginning, int at, int total, bool fm)
    {
        const I zeroI = {};
        endStretches(ending, fm);
        const I begins = maskOf(beginning);

        // The stretch runs to the block's end, or to the step due first.
        const I counts = countdown.template get<I>();
        const I left = zeroI + (total - at);
        const I stepping = begins & ~(counts > left);
        const I stretch = select(stepping, select(counts > 0, counts, zeroI), left);
        length.set(select(begins, stretch, length.template get<I>()));
        start.set(select(begins, zeroI + at, start.template get<I>()));
        countdown.set(
            select(begins, select(stepping, zeroI + kControlPeriod, counts - left), counts));

        const int steps = bitsOf(stepping);
        if (steps != 0)
        {
            step<false>(stepping, gSampleRate);
            takeLevels(steps);
        }
        if (fm) beginDepths(begins);
    }

    // beginStretches for a batch whose lanes all share their countdown (so
    // their stretches too): every lane ends its stretch where `ending`, and
    // every lane begins the next. Gives the stretch's length.
    int beginAllStretches(bool ending, int at, int total, bool fm)
    {
        const I zeroI = {};
        if (ending)
        {
            if (fm) lastFmDepth.set(depthTarget.template get<F>());
            modIndex.set(zeroI + start[0] / kOversampling);
        }
        const int counts = countdown[0];
        const int left = total - at;
        const bool stepping = !(counts > left);
        const int stretch = stepping ? (counts > 0 ? counts : 0) : left;
        length.set(zeroI + stretch);
        start.set(zeroI + at);
        countdown.set(zeroI + (stepping ? kControlPeriod : counts - left));
        if (stepping)
        {
            step<true>(zeroI, gSampleRate);
            takeLevels(-1);
        }
        if (fm) beginDepths(~zeroI);
        return stretch;
    }
};

} // namespace
