// The control steps of a batch of oscillators at once, for the lane kernels
// (included by dsp/OscillatorLanes.h into each of their builds). Each
// oscillator's step takes exactly the operations of Oscillator::controlStep:
// the inputs are gathered lane by lane into arrays, the arithmetic runs in
// loops over all the lanes without branches (which the compiler turns into
// vector operations of the build's instruction set: the exponentials by
// table, the float and double divisions and products, each lane's as
// rounded as alone), and the memos keep what the single step keeps (a
// value replaced only where its inputs moved), so that a memo hit and a
// fresh result agree and either step may follow the other. Only the level,
// whose logarithm stays the library's, is taken lane by lane, and only
// where the speed moved.
//
// Lanes past the stepping ones repeat the first one's inputs (their results
// are not handed back), so that every lane works on sound numbers.
#pragma once

#include "dsp/Oscillator.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

// The vectors below pass by value only between inline functions of this
// unnamed namespace, always inlined: no call ever takes the ABI the
// warning is about. (It stays off to the end of the including file: the
// compiler reports it where the templates are instantiated, at its end.)
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{

// L, the kernel's lane type, gives the width (and the instantiation its
// build's name).
template <class L> struct ControlLanes
{
    static constexpr int W = L::width;
    // The step's inputs.
    alignas(32) float pitchInput[W];
    alignas(32) int32_t pitchModulated[W];
    alignas(32) float pitchFactor[W]; // in: the plan's; out: the step's
    alignas(32) float masterPitch[W];
    alignas(32) float cloneInput[W];
    alignas(32) float frequency[W];
    alignas(32) float syncFrequency[W];
    alignas(32) float baseFrequency[W];
    alignas(32) int32_t cycle[W];
    alignas(32) int32_t synced[W];
    alignas(32) float rateScale[W];
    // The oscillators' memos and sync state, in and out.
    alignas(32) float pitchX[W], pitchValue[W];
    alignas(32) float cloneX[W], cloneValue[W];
    alignas(32) float masterX[W], masterValue[W];
    alignas(32) double memoFrequency[W], memoSpeed[W];
    alignas(32) float memoBase[W], memoIncrement[W];
    alignas(32) int32_t memoCycle[W], memoRate[W];
    alignas(32) int32_t syncUsable[W], syncRate[W];
    alignas(32) float syncIncrement[W], syncCloneIncrement[W], syncCloneRatio[W];
    alignas(32) float syncMasterFrequency[W], syncMasterFactor[W];
    alignas(32) float period[W], clonePeriod[W];
    alignas(32) float syncPeriod[W], cloneSyncPeriod[W];
    alignas(32) float syncCounter[W], cloneSyncCounter[W];
    // The step's results.
    alignas(32) float increment[W], cloneIncrement[W];

    // Lane k takes oscillator o's inputs and state for its step at the
    // plan's host sample (and the plan's master pitch its new value).
    void gather(int k, const Oscillator& o, const VoiceBlockParams& p, Oscillator::BlockPlan& plan)
    {
        const int at = plan.modIndex;
        const bool modulated = p.pitchMod != nullptr || p.oscPitchMod != nullptr;
        pitchModulated[k] = modulated ? 1 : 0;
        pitchInput[k] =
            modulated ? Oscillator::sampleOf(p.pitchMod, at) + Oscillator::sampleOf(p.oscPitchMod, at)
                      : 0.0f;
        if (p.pitchMod != nullptr) plan.masterPitch = p.pitchMod[at];
        masterPitch[k] = plan.masterPitch;
        pitchFactor[k] = plan.pitchFactor;
        cloneInput[k] = Oscillator::inputAt(p.clone, at);
        frequency[k] = p.frequency;
        syncFrequency[k] = p.syncFrequency;
        baseFrequency[k] = o.slot->baseFrequency;
        cycle[k] = o.slot->sampleCount;
        synced[k] = p.sync != 0 ? 1 : 0;
        rateScale[k] = p.fullRate != 0 ? 0.25f : 0.5f;
        pitchX[k] = o.pitchExp2.x;
        pitchValue[k] = o.pitchExp2.value;
        cloneX[k] = o.cloneExp2.x;
        cloneValue[k] = o.cloneExp2.value;
        masterX[k] = o.masterExp2.x;
        masterValue[k] = o.masterExp2.value;
        memoFrequency[k] = o.memoFrequency;
        memoSpeed[k] = o.memoSpeed;
        memoBase[k] = o.memoBase;
        memoIncrement[k] = o.memoIncrement;
        memoCycle[k] = o.memoCycle;
        memoRate[k] = o.memoRate;
        const Oscillator::SyncMemo& m = o.syncMemo;
        syncUsable[k] = m.usable ? 1 : 0;
        syncRate[k] = m.rate;
        syncIncrement[k] = m.increment;
        syncCloneIncrement[k] = m.cloneIncrement;
        syncCloneRatio[k] = m.cloneRatio;
        syncMasterFrequency[k] = m.syncFrequency;
        syncMasterFactor[k] = m.masterFactor;
        period[k] = m.period;
        clonePeriod[k] = m.clonePeriod;
        syncPeriod[k] = o.syncPeriod;
        cloneSyncPeriod[k] = o.cloneSyncPeriod;
        syncCounter[k] = o.syncCounter;
        cloneSyncCounter[k] = o.cloneSyncCounter;
    }

    // Hands lane k's results and state back to o and its plan.
    void scatter(int k, Oscillator& o, Oscillator::BlockPlan& plan) const
    {
        plan.pitchFactor = pitchFactor[k];
        o.pitchExp2.x = pitchX[k];
        o.pitchExp2.value = pitchValue[k];
        o.cloneExp2.x = cloneX[k];
        o.cloneExp2.value = cloneValue[k];
        o.masterExp2.x = masterX[k];
        o.masterExp2.value = masterValue[k];
        o.memoFrequency = memoFrequency[k];
        o.memoSpeed = memoSpeed[k];
        o.memoBase = memoBase[k];
        o.memoIncrement = memoIncrement[k];
        o.memoCycle = memoCycle[k];
        o.memoRate = memoRate[k];
        Oscillator::SyncMemo& m = o.syncMemo;
        m.usable = syncUsable[k] != 0;
        m.rate = syncRate[k];
        m.increment = syncIncrement[k];
        m.cloneIncrement = syncCloneIncrement[k];
        m.cloneRatio = syncCloneRatio[k];
        m.syncFrequency = syncMasterFrequency[k];
        m.masterFactor = syncMasterFactor[k];
        m.period = period[k];
        m.clonePeriod = clonePeriod[k];
        o.syncPeriod = syncPeriod[k];
        o.cloneSyncPeriod = cloneSyncPeriod[k];
        o.syncCounter = syncCounter[k];
        o.cloneSyncCounter = cloneSyncCounter[k];
        o.increment = increment[k];
        o.cloneIncrement = cloneIncrement[k];
        o.takeLevel(memoSpeed[k]);
    }

    // The steps of all lanes, as Oscillator::controlStep takes them; each
    // memo's value is replaced where the single step would work it out again.
    void step(int rate);
};

// Vectors of W floats, of W 32-bit integers (also the float lanes' masks:
// all bits set or none) and of W doubles with their 64-bit masks, in the
// compiler's vector extension: each element takes the IEEE operation of
// the scalar expression, in the widest form the build has.
// (The sizes are spelled out per width: the compiler takes no size that
// depends on a template argument.)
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

template <int W> struct ControlVectors : ControlVectorTypes<W>
{
    using typename ControlVectorTypes<W>::F;
    using typename ControlVectorTypes<W>::I;
    using typename ControlVectorTypes<W>::U;
    using typename ControlVectorTypes<W>::D;
    using typename ControlVectorTypes<W>::J;

    template <class V, class T> [[gnu::always_inline]] static V load(const T* p)
    {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    template <class V, class T> [[gnu::always_inline]] static void store(T* p, V v) { std::memcpy(p, &v, sizeof v); }
    // mask ? a : b, lane by lane, by the mask's bits.
    [[gnu::always_inline]] static F select(I mask, F a, F b) { return (F)((mask & (I)a) | (~mask & (I)b)); }
    [[gnu::always_inline]] static I select(I mask, I a, I b) { return (mask & a) | (~mask & b); }
    [[gnu::always_inline]] static D select(I mask, D a, D b)
    {
        const J wide = __builtin_convertvector(mask, J);
        return (D)((wide & (J)a) | (~wide & (J)b));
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
        U table;
        for (int l = 0; l < W; ++l)
            table[l] = std::bit_cast<uint32_t>(exp2Table[j[l]]);
        return (F)(table + ((U)n << 23));
    }
};

template <class L> void ControlLanes<L>::step(int rate)
{
    using V = ControlVectors<W>;
    using F = typename V::F;
    using I = typename V::I;
    using D = typename V::D;
    const auto f = [](const float* p) [[gnu::always_inline]] { return V::template load<F>(p); };
    const auto i = [](const int32_t* p)
                       [[gnu::always_inline]] { return V::template load<I>(p); };
    const auto d = [](const double* p) [[gnu::always_inline]] { return V::template load<D>(p); };
    const I zeroI = {};
    const I rates = zeroI + rate;

    // The exponentials: the pitch only where it is modulated, the master
    // only for a synced reader.
    const I pitched = i(pitchModulated) != 0;
    const F pitchIn = f(pitchInput);
    const I pitchMoved = pitched & (pitchIn != f(pitchX));
    const F pitchNow = V::select(pitchMoved, V::exp2(pitchIn), f(pitchValue));
    V::store(pitchValue, pitchNow);
    V::store(pitchX, V::select(pitchMoved, pitchIn, f(pitchX)));
    const F factor = V::select(pitched, pitchNow, f(pitchFactor));
    V::store(pitchFactor, factor);

    const F cloneIn = f(cloneInput);
    const I cloneMoved = cloneIn != f(cloneX);
    const F ratio = V::select(cloneMoved, V::exp2(cloneIn / 12.0f), f(cloneValue));
    V::store(cloneValue, ratio);
    V::store(cloneX, V::select(cloneMoved, cloneIn, f(cloneX)));

    const I sync = i(synced) != 0;
    const F masterIn = f(masterPitch);
    const I masterMoved = sync & (masterIn != f(masterX));
    const F master = V::select(masterMoved, V::exp2(masterIn), f(masterValue));
    V::store(masterValue, master);
    V::store(masterX, V::select(masterMoved, masterIn, f(masterX)));

    // The increment and speed, in double as alone.
    const D played = __builtin_convertvector(factor, D) * __builtin_convertvector(f(frequency), D);
    const F base = f(baseFrequency);
    const I n = i(cycle);
    const I moved = __builtin_convertvector(played != d(memoFrequency), I) |
                    (base != f(memoBase)) | (n != i(memoCycle)) | (rates != i(memoRate));
    // readIncrementFor: the float product of rate and base, then in double.
    const D stated = played * kWaveStatedRate;
    const F fresh = V::limitIncrement(
        __builtin_convertvector(
            stated / __builtin_convertvector(__builtin_convertvector(rates, F) * base, D), F),
        n);
    const D speed = played / __builtin_convertvector(base, D);
    const F increments = V::select(moved, fresh, f(memoIncrement));
    V::store(memoIncrement, increments);
    V::store(memoSpeed, V::select(moved, speed, d(memoSpeed)));
    V::store(memoFrequency, V::select(moved, played, d(memoFrequency)));
    V::store(memoBase, V::select(moved, base, f(memoBase)));
    V::store(memoCycle, V::select(moved, n, i(memoCycle)));
    V::store(memoRate, V::select(moved, rates, i(memoRate)));
    const F cloneIncrements = V::limitIncrement(increments * ratio, n);

    // The sync periods, and the counters rescaled to them.
    const F masterFrequency = f(syncFrequency);
    const I same = (i(syncUsable) != 0) & (increments == f(syncIncrement)) &
                   (cloneIncrements == f(syncCloneIncrement)) & (ratio == f(syncCloneRatio)) &
                   (masterFrequency == f(syncMasterFrequency)) & (master == f(syncMasterFactor)) &
                   (rates == i(syncRate));
    const I renew = sync & ~same;
    // syncPeriodFor: 4 times the increment times the rate over the master.
    const F rateF = __builtin_convertvector(rates, F);
    const F masterNow = masterFrequency * master;
    const F p = 4.0f * increments * rateF / masterNow;
    const F cp = 4.0f * cloneIncrements * rateF / (masterNow * ratio);
    const F periods = V::select(renew, p, f(period));
    const F clonePeriods = V::select(renew, cp, f(clonePeriod));
    V::store(period, periods);
    V::store(clonePeriod, clonePeriods);
    V::store(syncIncrement, V::select(renew, increments, f(syncIncrement)));
    V::store(syncCloneIncrement, V::select(renew, cloneIncrements, f(syncCloneIncrement)));
    V::store(syncCloneRatio, V::select(renew, ratio, f(syncCloneRatio)));
    V::store(syncMasterFrequency, V::select(renew, masterFrequency, f(syncMasterFrequency)));
    V::store(syncMasterFactor, V::select(renew, master, f(syncMasterFactor)));
    V::store(syncRate, V::select(renew, rates, i(syncRate)));
    const I usable = V::isFiniteNonZero(p) & V::isFiniteNonZero(cp) & (zeroI + 1);
    V::store(syncUsable, V::select(renew, usable, i(syncUsable)));

    const F periodsBefore = f(syncPeriod), clonePeriodsBefore = f(cloneSyncPeriod);
    const I rescale = sync & (periodsBefore != -1.0f);
    const I keep = (periods == periodsBefore) & V::isFiniteNonZero(periodsBefore);
    const I cloneKeep =
        (clonePeriods == clonePeriodsBefore) & V::isFiniteNonZero(clonePeriodsBefore);
    const F counters = f(syncCounter), cloneCounters = f(cloneSyncCounter);
    V::store(syncCounter,
             V::select(rescale & ~keep, counters * (periods / periodsBefore), counters));
    V::store(cloneSyncCounter,
             V::select(rescale & ~cloneKeep, cloneCounters * (clonePeriods / clonePeriodsBefore),
                       cloneCounters));
    V::store(syncPeriod, V::select(sync, periods, periodsBefore));
    V::store(cloneSyncPeriod, V::select(sync, clonePeriods, clonePeriodsBefore));

    const F scale = f(rateScale);
    V::store(increment, increments * scale);
    V::store(cloneIncrement, cloneIncrements * scale);
}

// Runs the control steps of the oscillators osc[lanes[0..count)] (count at
// most the lane width) side by side.
template <class L>
void controlStepLanes(Oscillator* const* osc, const VoiceBlockParams* const* params,
                      Oscillator::BlockPlan* plans, const int* lanes, int count)
{
    constexpr int W = L::width;
    ControlLanes<L> c;
    for (int k = 0; k < count; ++k)
        c.gather(k, *osc[lanes[k]], *params[lanes[k]], plans[lanes[k]]);
    for (int k = count; k < W; ++k)
    {
        // A copy of the first lane's plan: gather writes its master pitch.
        Oscillator::BlockPlan plan = plans[lanes[0]];
        c.gather(k, *osc[lanes[0]], *params[lanes[0]], plan);
    }
    c.step(gSampleRate);
    for (int k = 0; k < count; ++k)
        c.scatter(k, *osc[lanes[k]], plans[lanes[k]]);
}

} // namespace
