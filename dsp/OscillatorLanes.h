// The oscillator readers for several oscillators at once, one per vector
// lane, written once against a lane type L (Lanes4, Lanes8) and compiled by
// OscillatorLanesSse2.cpp and OscillatorLanesAvx2.cpp, each for its
// instruction set. Every lane runs the single-oscillator reader's float
// operations in the same order, so each output is bit for bit what
// Oscillator::render gives: the phase and counter sums step sample by
// sample, and a wrap or a sync pull-back is a masked lane operation instead
// of a branch. Each lane keeps its own stretches between control steps: the
// lanes run together up to the next lane's control step, which is worked
// out for that lane alone.
//
// The kernels live in an unnamed namespace, so that each of the two builds
// keeps its own copy; only the entry points below are shared.
#pragma once

#include "dsp/Oscillator.h"

// Renders a batch of oscillators that share one kind of reader and the
// count (at most the lane width of the build); plans hold what planBlock
// worked out for each.
void renderOscillatorLanesSse2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params,
                               Oscillator::BlockPlan* plans, int used);
void renderOscillatorLanesAvx2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params,
                               Oscillator::BlockPlan* plans, int used);

#ifdef QM_OSCILLATOR_LANES_KERNELS

#include <cmath>

namespace
{

// The state of every lane's readers, as in the single reader's locals.
template <class L> struct LaneReaders
{
    static constexpr int W = L::width;
    alignas(32) float phase[W] = {};
    alignas(32) float increment[W] = {};
    alignas(32) float counter[W] = {};
    alignas(32) float period[W] = {};
    alignas(32) float clonePhase[W] = {};
    alignas(32) float cloneIncrement[W] = {};
    alignas(32) float cloneCounter[W] = {};
    alignas(32) float clonePeriod[W] = {};
    alignas(32) float length[W] = {};
    alignas(32) float sign[W] = {};
    alignas(32) float depth[W] = {};
    alignas(32) float depthStep[W] = {};
    const float* table[W] = {};
    const float* modulator[W] = {};
    float* out[W] = {};
};

// Guards of an idle lane's table: it reads zeros at position 0.
alignas(32) const float kIdleTable[4] = {};

template <class L> inline typename L::V readAtLanes(const float* const* tables, typename L::V at)
{
    alignas(32) int32_t k[L::width];
    L::storeTruncated(k, at);
    typename L::V a, b;
    L::loadPairs(tables, k, a, b);
    return L::add(a, L::mul(L::sub(b, a), L::sub(at, L::truncate(at))));
}

// position += increment, and back by the cycle length once it reaches it.
template <class L>
inline typename L::V advanceLanes(typename L::V position, typename L::V increment,
                                  typename L::V length)
{
    const typename L::V next = L::add(position, increment);
    return L::select(L::greaterEqual(next, length), L::sub(next, length), next);
}

// Writes `count` reads per lane: values[j] holds read j of every lane.
template <class L>
inline void storeReads(LaneReaders<L>& s, typename L::V* values, int count, int used, int at,
                       int step)
{
    constexpr int W = L::width;
    L::transpose(values);
    for (int l = 0; l < used; ++l)
    {
        float* o = s.out[l] + at;
        if (step == 1 && count == W)
            L::storeUnaligned(o, values[l]);
        else
        {
            alignas(32) float lane[W];
            L::store(lane, values[l]);
            for (int j = 0; j < count; ++j)
                o[j * step] = lane[j];
        }
    }
}

// The plain reader, with or without the clone added times sign: `reads`
// reads per lane from read index `from` on, every step-th sample.
template <class L>
void readPlainLanes(LaneReaders<L>& s, int from, int reads, int step, bool clone, int used)
{
    using V = typename L::V;
    constexpr int W = L::width;
    V p = L::load(s.phase), inc = L::load(s.increment);
    V cp = L::load(s.clonePhase), cinc = L::load(s.cloneIncrement);
    const V length = L::load(s.length), sign = L::load(s.sign);
    for (int r = 0; r < reads; r += W)
    {
        const int count = reads - r < W ? reads - r : W;
        V values[W];
        for (int j = 0; j < count; ++j)
        {
            V value = readAtLanes<L>(s.table, p);
            p = advanceLanes<L>(p, inc, length);
            if (clone)
            {
                value = L::add(value, L::mul(sign, readAtLanes<L>(s.table, cp)));
                cp = advanceLanes<L>(cp, cinc, length);
            }
            values[j] = value;
        }
        for (int j = count; j < W; ++j)
            values[j] = L::set(0.0f);
        storeReads<L>(s, values, count, used, (from + r) * step, step);
    }
    L::store(s.phase, p);
    L::store(s.clonePhase, cp);
}

// One step of a synced reader: the phase wraps at the cycle length, the
// counter at the sync period, and a counter at or behind the phase pulls it
// back to the counter (not below 0).
template <class L>
inline void stepSyncedLanes(typename L::V& phase, typename L::V& counter, typename L::V increment,
                            typename L::V period, typename L::V length)
{
    phase = advanceLanes<L>(phase, increment, length);
    counter = advanceLanes<L>(counter, increment, period);
    phase = L::select(L::lessEqual(counter, phase), L::max(L::set(0.0f), counter), phase);
}

template <class L> void readSyncedLanes(LaneReaders<L>& s, int from, int reads, bool clone, int used)
{
    using V = typename L::V;
    constexpr int W = L::width;
    V p = L::load(s.phase), c = L::load(s.counter);
    V cp = L::load(s.clonePhase), cc = L::load(s.cloneCounter);
    const V inc = L::load(s.increment), period = L::load(s.period);
    const V cinc = L::load(s.cloneIncrement), cperiod = L::load(s.clonePeriod);
    const V length = L::load(s.length), sign = L::load(s.sign);
    for (int r = 0; r < reads; r += W)
    {
        const int count = reads - r < W ? reads - r : W;
        V values[W];
        for (int j = 0; j < count; ++j)
        {
            V value = readAtLanes<L>(s.table, p);
            stepSyncedLanes<L>(p, c, inc, period, length);
            if (clone)
            {
                value = L::add(value, L::mul(sign, readAtLanes<L>(s.table, cp)));
                stepSyncedLanes<L>(cp, cc, cinc, cperiod, length);
            }
            values[j] = value;
        }
        for (int j = count; j < W; ++j)
            values[j] = L::set(0.0f);
        storeReads<L>(s, values, count, used, from + r, 1);
    }
    L::store(s.phase, p);
    L::store(s.counter, c);
    L::store(s.clonePhase, cp);
    L::store(s.cloneCounter, cc);
}

// The FM reader: phase and counter both wrap at the cycle length, the phase
// pulled back to the counter when it falls behind; the read position is the
// phase plus the ramping depth times the modulator, folded into the cycle.
template <class L> void readModulatedLanes(LaneReaders<L>& s, int from, int reads, int used)
{
    using V = typename L::V;
    constexpr int W = L::width;
    V p = L::load(s.phase), c = L::load(s.counter), d = L::load(s.depth);
    const V inc = L::load(s.increment), dstep = L::load(s.depthStep);
    const V length = L::load(s.length), zero = L::set(0.0f), one = L::set(1.0f);
    for (int r = 0; r < reads; r += W)
    {
        const int count = reads - r < W ? reads - r : W;
        V m[W];
        for (int l = 0; l < W; ++l)
        {
            const float* source = s.modulator[l] + from + r;
            if (count == W)
                m[l] = L::loadUnaligned(source);
            else
            {
                alignas(32) float part[W] = {};
                for (int j = 0; j < count; ++j)
                    part[j] = source[j];
                m[l] = L::load(part);
            }
        }
        L::transpose(m); // m[j]: sample j of every lane's modulator
        V values[W];
        for (int j = 0; j < count; ++j)
        {
            d = L::add(d, dstep);
            V q = L::add(p, L::mul(d, m[j]));
            p = advanceLanes<L>(p, inc, length);
            c = advanceLanes<L>(c, inc, length);
            p = L::select(L::lessThan(c, p), c, p);
            // q - n floor(q / n), as the single reader does it four at a time.
            const V ratio = L::div(q, length);
            V whole = L::truncate(ratio);
            whole = L::sub(whole, L::select(L::greaterThan(whole, ratio), one, zero));
            q = L::sub(q, L::mul(length, whole));
            q = L::select(L::lessThan(q, zero), zero, q);
            q = L::select(L::lessThan(q, length), q, zero);
            values[j] = readAtLanes<L>(s.table, q);
        }
        for (int j = count; j < W; ++j)
            values[j] = zero;
        storeReads<L>(s, values, count, used, from + r, 1);
    }
    L::store(s.phase, p);
    L::store(s.counter, c);
    L::store(s.depth, d);
}

// Loads lane l's reader state at the start of its stretch, as the single
// render hands it to its reader.
template <class L>
void beginLane(LaneReaders<L>& s, int l, Oscillator& o, const VoiceBlockParams* params,
               const Oscillator::BlockPlan& plan, const Oscillator::Stretch& stretch)
{
    const float length = static_cast<float>(plan.n);
    s.table[l] = stretch.table;
    s.length[l] = length;
    s.sign[l] = plan.cloneSign;
    s.phase[l] = o.phase;
    s.clonePhase[l] = o.clonePhase;
    switch (plan.reader)
    {
    case Oscillator::Reader::Modulated:
        s.increment[l] = o.increment;
        s.counter[l] = std::fmod(o.syncCounter, length);
        s.depth[l] = o.lastFmDepth < 0.0f ? 0.0f : o.lastFmDepth;
        s.depthStep[l] = stretch.depthStep;
        s.modulator[l] = params->fmInput;
        break;
    case Oscillator::Reader::Synced:
    case Oscillator::Reader::SyncedClone:
        s.increment[l] = o.increment;
        s.counter[l] = std::fmod(o.syncCounter, o.syncPeriod);
        s.period[l] = o.syncPeriod;
        s.cloneIncrement[l] = o.cloneIncrement;
        s.cloneCounter[l] = std::fmod(o.cloneSyncCounter, o.cloneSyncPeriod);
        s.clonePeriod[l] = o.cloneSyncPeriod;
        break;
    case Oscillator::Reader::Plain:
    case Oscillator::Reader::PlainClone:
        s.increment[l] = o.increment;
        s.cloneIncrement[l] = o.cloneIncrement;
        break;
    }
}

// Hands lane l's reader state back at the end of its stretch.
template <class L> void endLane(LaneReaders<L>& s, int l, Oscillator& o, Oscillator::Reader reader)
{
    o.phase = s.phase[l];
    switch (reader)
    {
    case Oscillator::Reader::Modulated:
        o.syncCounter = s.counter[l];
        break;
    case Oscillator::Reader::SyncedClone:
        o.clonePhase = s.clonePhase[l];
        o.cloneSyncCounter = s.cloneCounter[l];
        [[fallthrough]];
    case Oscillator::Reader::Synced:
        o.syncCounter = s.counter[l];
        break;
    case Oscillator::Reader::PlainClone:
        o.clonePhase = s.clonePhase[l];
        o.cloneSyncCounter = o.clonePhase;
        [[fallthrough]];
    case Oscillator::Reader::Plain:
        o.syncCounter = o.syncPeriod;
        break;
    }
}

template <class L>
void renderLanes(Oscillator* const* osc, const VoiceBlockParams* const* params,
                 Oscillator::BlockPlan* plans, int used)
{
    constexpr int W = L::width;
    LaneReaders<L> s;
    for (int l = 0; l < W; ++l)
    {
        s.table[l] = kIdleTable;
        s.modulator[l] = params[0]->fmInput;
        s.length[l] = 1.0f;
        s.period[l] = s.clonePeriod[l] = 1.0f;
    }
    const Oscillator::Reader reader = plans[0].reader;
    const int step = reader == Oscillator::Reader::Plain || reader == Oscillator::Reader::PlainClone
                         ? plans[0].step
                         : 1;
    const int total = plans[0].total;
    Oscillator::Stretch stretch[W];
    int stretchEnd[W];
    for (int l = 0; l < used; ++l)
    {
        s.out[l] = osc[l]->output.out;
        stretchEnd[l] = -1; // no stretch begun
    }
    for (int at = 0; at < total;)
    {
        int next = total;
        for (int l = 0; l < used; ++l)
        {
            Oscillator& o = *osc[l];
            while (stretchEnd[l] <= at && at < total)
            {
                if (stretchEnd[l] >= 0)
                {
                    endLane<L>(s, l, o, reader);
                    o.endStretch(plans[l], stretch[l]);
                }
                stretch[l] = o.beginStretch(params[l], plans[l], at);
                beginLane<L>(s, l, o, params[l], plans[l], stretch[l]);
                stretchEnd[l] = at + stretch[l].length;
            }
            next = stretchEnd[l] < next ? stretchEnd[l] : next;
        }
        const int reads = (next - at) / step;
        switch (reader)
        {
        case Oscillator::Reader::Modulated:
            readModulatedLanes<L>(s, at, reads, used);
            break;
        case Oscillator::Reader::Synced:
        case Oscillator::Reader::SyncedClone:
            readSyncedLanes<L>(s, at, reads, reader == Oscillator::Reader::SyncedClone, used);
            break;
        case Oscillator::Reader::Plain:
        case Oscillator::Reader::PlainClone:
            readPlainLanes<L>(s, at / step, reads, step, reader == Oscillator::Reader::PlainClone,
                              used);
            break;
        }
        at = next;
    }
    for (int l = 0; l < used; ++l)
    {
        endLane<L>(s, l, *osc[l], reader);
        osc[l]->endStretch(plans[l], stretch[l]);
    }
}

} // namespace

#endif
