// The oscillator readers for several oscillators at once, one per vector
// lane, written once against a lane type L (Lanes4, Lanes8) and compiled by
// OscillatorLanesSse2.cpp and OscillatorLanesAvx2.cpp, each for its
// instruction set. Every lane runs the single-oscillator reader's float
// operations in the same order, so each output is bit for bit what
// Oscillator::render gives: the phase and counter sums step sample by
// sample, and a wrap or a sync pull-back is a masked lane operation instead
// of a branch. Each lane keeps its own stretches between control steps: the
// lanes run together up to the next lane's control step, which is worked
// out for that lane alone. A batch whose lanes all step at the same samples
// (the usual case) takes one stretch for all of them instead.
//
// The kernels live in an unnamed namespace, so that each of the two builds
// keeps its own copy; only the entry points below are shared.
#pragma once

#include "dsp/Oscillator.h"

// Renders a batch of oscillators that share one kind of reader and the
// count (at most the lane width of the build); plans hold what planBlock
// worked out for each.
void renderOscillatorLanesSse2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params, Oscillator::BlockPlan* plans,
                               int used);
void renderOscillatorLanesAvx2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params, Oscillator::BlockPlan* plans,
                               int used);
// Four lanes, built for AVX2: for batches of at most four on the AVX2 path.
void renderOscillatorFourLanesAvx2(Oscillator* const* oscillators,
                                   const VoiceBlockParams* const* params,
                                   Oscillator::BlockPlan* plans, int used);

#ifdef QM_OSCILLATOR_LANES_KERNELS

#include "dsp/OscillatorControlLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// position += increment, and back by the cycle length once it reaches it.
template <class L>
inline typename L::V advanceLanes(typename L::V position, typename L::V increment,
                                  typename L::V length)
{
    const typename L::V next = L::add(position, increment);
    return L::select(L::greaterEqual(next, length), L::sub(next, length), next);
}

// Whether the full chunks run unrolled (below): a lane type may say so
// itself, otherwise only eight lanes do.
template <class L> constexpr bool unrolledChunks()
{
    if constexpr (requires { L::unrolledChunks; })
        return L::unrolledChunks;
    else
        return L::width == 8;
}

// Runs chunk(r, count) over `reads` reads in chunks of L::width. Where
// unrolledChunks<L>() the full chunks get count as a compile-time width, so
// that their loops unroll and the lanes' vectors stay in registers (measured
// faster with AVX2); with four SSE2 lanes, whose two-operand forms need
// register copies, the sixteen registers are too few for that, and one loop
// with the count known at run time measured faster. Always inlined: left
// out of line (as the compiler chose for the four-lane AVX2 FM reader), the
// chunk reached the reader's running state through references in memory,
// which made that batch of four cost 0.9 of an eight-lane batch instead of
// about 0.6.
template <class L, class Chunk>
[[gnu::always_inline]] inline void forChunks(int reads, Chunk&& chunk)
{
    constexpr int W = L::width;
    int r = 0;
    if constexpr (unrolledChunks<L>())
        for (; r + W <= reads; r += W)
            chunk(r, std::integral_constant<int, W>{});
    for (; r < reads; r += W)
        chunk(r, reads - r < W ? reads - r : W);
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
        if (count == W && step == 1)
            L::storeUnaligned(o, values[l]);
        else if (count == W && step == 2)
            L::storeEvenSamples(o, values[l]);
        else
        {
            alignas(32) float lane[W];
            L::store(lane, values[l]);
            for (int j = 0; j < count; ++j)
                o[j * step] = lane[j];
        }
    }
}

// Steps a plain phase `count` times, the phase before each step into at[].
// Four steps at once where no lane wraps in them: the sums only grow (no
// increment is negative), so the fourth below the length means no wrap.
template <class L>
inline void stepPlainLanes(typename L::V& p, typename L::V inc, typename L::V length,
                           typename L::V* at, int count)
{
    using V = typename L::V;
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const V p1 = L::add(p, inc), p2 = L::add(p1, inc), p3 = L::add(p2, inc),
                p4 = L::add(p3, inc);
        if (L::all(L::lessThan(p4, length))) [[likely]]
        {
            at[j] = p;
            at[j + 1] = p1;
            at[j + 2] = p2;
            at[j + 3] = p3;
            p = p4;
            continue;
        }
        for (int k = 0; k < 4; ++k)
        {
            at[j + k] = p;
            p = advanceLanes<L>(p, inc, length);
        }
    }
    for (; j < count; ++j)
    {
        at[j] = p;
        p = advanceLanes<L>(p, inc, length);
    }
}

// Reads `count` positions per lane into values[], plus the clone's read
// times sign when there is a clone; the rest of the W reads are 0. The
// clone is a compile-time choice, so that the read loop holds no test of it.
template <class L, bool Clone, class Count>
inline void readWithClone(const typename L::Tables& tables, const typename L::V* at,
                          const typename L::V* cloneAt, typename L::V sign, Count count,
                          typename L::V* values)
{
    for (int j = 0; j < count; ++j)
    {
        values[j] = L::readAt(tables, at[j]);
        if constexpr (Clone)
            values[j] = L::add(values[j], L::mul(sign, L::readAt(tables, cloneAt[j])));
    }
    for (int j = count; j < L::width; ++j)
        values[j] = L::set(0.0f);
}

// The plain reader, with or without the clone added times sign: `reads`
// reads per lane from read index `from` on, every step-th sample.
template <class L, bool Clone>
void readPlainLanes(LaneReaders<L>& s, int from, int reads, int step, int used)
{
    using V = typename L::V;
    constexpr int W = L::width;
    const typename L::Tables tables = L::tables(s.table);
    V p = L::load(s.phase), cp = L::load(s.clonePhase);
    const V inc = L::load(s.increment), cinc = L::load(s.cloneIncrement);
    const V length = L::load(s.length), sign = L::load(s.sign);
    forChunks<L>(reads,
                 [&](int r, auto count)
                 {
                     V at[W], cloneAt[W], values[W];
                     stepPlainLanes<L>(p, inc, length, at, count);
                     if constexpr (Clone) stepPlainLanes<L>(cp, cinc, length, cloneAt, count);
                     readWithClone<L, Clone>(tables, at, cloneAt, sign, count, values);
                     storeReads<L>(s, values, count, used, (from + r) * step, step);
                 });
    L::store(s.phase, p);
    L::store(s.clonePhase, cp);
}

// One step of a synced reader.
template <class L>
inline void stepSyncedOnce(typename L::V& phase, typename L::V& counter, typename L::V inc,
                           typename L::V period, typename L::V length)
{
    phase = advanceLanes<L>(phase, inc, length);
    counter = advanceLanes<L>(counter, inc, period);
    phase = L::select(L::lessEqual(counter, phase), L::max(L::set(0.0f), counter), phase);
}

// Whether a group of four synced steps from this state may run plain as far
// as the start goes, lane by lane: the counter not behind the phase and
// above 0 after one step (the sum c1 below, the same addition).
template <class L>
inline typename L::V orderlyLanes(typename L::V phase, typename L::V counter, typename L::V inc)
{
    return L::both(L::greaterEqual(counter, phase),
                   L::greaterThan(L::add(counter, inc), L::set(0.0f)));
}

// That start test, carried from group to group instead of worked out for
// each: a plain group leaves the state orderly (see stepSyncedLanes), so
// only a group stepped one by one needs it anew, and a group then tests two
// compares instead of four. With AVX2 it is carried as the lane mask, with
// four SSE2 lanes as one flag for all lanes, each the form that measured
// best on its path: the synced clone reader about 5% cheaper with AVX2
// (eight lanes and four), about 13% with SSE2, where the mask, in two more
// of its sixteen registers, made it 15% dearer instead.
template <class L, bool AsMask = unrolledChunks<L>()> struct SyncOrder
{
    static constexpr bool asMask = true;
    typename L::V orderly;

    SyncOrder(typename L::V phase, typename L::V counter, typename L::V inc)
    {
        take(phase, counter, inc);
    }
    void take(typename L::V phase, typename L::V counter, typename L::V inc)
    {
        orderly = orderlyLanes<L>(phase, counter, inc);
    }
    // Whether the group whose sums pass the lane mask `plain` runs plain.
    bool plain(typename L::V plain) const { return L::all(L::both(plain, orderly)); }
};

template <class L> struct SyncOrder<L, false>
{
    static constexpr bool asMask = false;
    bool orderly;

    SyncOrder(typename L::V phase, typename L::V counter, typename L::V inc)
    {
        take(phase, counter, inc);
    }
    void take(typename L::V phase, typename L::V counter, typename L::V inc)
    {
        orderly = L::all(orderlyLanes<L>(phase, counter, inc));
    }
    bool plain(typename L::V plain) const { return orderly & L::all(plain); }
};

// Steps a synced reader `count` times, the phase before each step into
// at[]: the phase wraps at the cycle length, the counter at the sync period,
// and a counter at or behind the phase pulls it back to the counter (not
// below 0). Four steps at once where in no lane they wrap or pull back: as
// in the single reader, the sums only grow (no increment is negative) and
// keep their order under rounding, so a counter not behind the phase stays
// so and one above 0 stays above 0, and a plain group leaves the state
// orderly. `order` holds the start test of the state on entry and on return.
template <class L>
inline void stepSyncedLanes(typename L::V& phase, typename L::V& counter, typename L::V inc,
                            typename L::V period, typename L::V length, SyncOrder<L>& order,
                            typename L::V* at, int count)
{
    using V = typename L::V;
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const V p1 = L::add(phase, inc), p2 = L::add(p1, inc), p3 = L::add(p2, inc),
                p4 = L::add(p3, inc);
        const V c1 = L::add(counter, inc), c2 = L::add(c1, inc), c3 = L::add(c2, inc),
                c4 = L::add(c3, inc);
        if (order.plain(L::both(L::lessThan(p4, length), L::lessThan(c4, period)))) [[likely]]
        {
            at[j] = phase;
            at[j + 1] = p1;
            at[j + 2] = p2;
            at[j + 3] = p3;
            phase = p4;
            counter = c4;
            continue;
        }
        for (int k = 0; k < 4; ++k)
        {
            at[j + k] = phase;
            stepSyncedOnce<L>(phase, counter, inc, period, length);
        }
        order.take(phase, counter, inc);
    }
    // The steps after the last whole group (none where count is a multiple
    // of four, as in every stretch of the synced readers), each followed by
    // the start test anew. The same steps in two forms, each the one that
    // measured best on its path (the lambda, or the steps written out): the
    // register allocation of these kernels, and with it their speed, moved by
    // up to 10% with such detail (here even with where the lambda stands).
    const auto stepOnce = [&]
    {
        at[j] = phase;
        stepSyncedOnce<L>(phase, counter, inc, period, length);
    };
    if constexpr (SyncOrder<L>::asMask)
    {
        for (; j < count; ++j)
        {
            at[j] = phase;
            stepSyncedOnce<L>(phase, counter, inc, period, length);
            order.take(phase, counter, inc);
        }
    }
    else
        for (; j < count; ++j)
        {
            stepOnce();
            order.take(phase, counter, inc);
        }
}

template <class L, bool Clone>
void readSyncedLanes(LaneReaders<L>& s, int from, int reads, int used)
{
    using V = typename L::V;
    constexpr int W = L::width;
    const typename L::Tables tables = L::tables(s.table);
    V p = L::load(s.phase), c = L::load(s.counter);
    V cp = L::load(s.clonePhase), cc = L::load(s.cloneCounter);
    const V inc = L::load(s.increment), period = L::load(s.period);
    const V cinc = L::load(s.cloneIncrement), cperiod = L::load(s.clonePeriod);
    const V length = L::load(s.length), sign = L::load(s.sign);
    SyncOrder<L> order(p, c, inc), cloneOrder(cp, cc, cinc);
    forChunks<L>(reads,
                 [&](int r, auto count)
                 {
                     V at[W], cloneAt[W], values[W];
                     stepSyncedLanes<L>(p, c, inc, period, length, order, at, count);
                     if constexpr (Clone)
                         stepSyncedLanes<L>(cp, cc, cinc, cperiod, length, cloneOrder, cloneAt,
                                            count);
                     readWithClone<L, Clone>(tables, at, cloneAt, sign, count, values);
                     storeReads<L>(s, values, count, used, from + r, 1);
                 });
    L::store(s.phase, p);
    L::store(s.counter, c);
    L::store(s.clonePhase, cp);
    L::store(s.cloneCounter, cc);
}

// A positive power of two (normal floats only: an integer cycle length).
inline bool isPowerOfTwo(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    constexpr uint32_t kMantissa = 0x007fffffu, kExponent = 0x7f800000u;
    return (bits & kMantissa) == 0 && (bits & kExponent) != 0 && (bits & kExponent) != kExponent &&
           (bits >> 31) == 0;
}

// One step of the FM reader's phase: phase and counter both wrap at the
// cycle length, the phase pulled back to the counter when it falls behind.
template <class L>
inline void stepModulatedOnce(typename L::V& p, typename L::V& c, typename L::V inc,
                              typename L::V length)
{
    p = advanceLanes<L>(p, inc, length);
    c = advanceLanes<L>(c, inc, length);
    p = L::select(L::lessThan(c, p), c, p);
}

// `count` steps of it, the phase before each into at[]; four at once where
// no lane wraps and no phase is ahead of its counter.
template <class L>
inline void stepModulatedLanes(typename L::V& p, typename L::V& c, typename L::V inc,
                               typename L::V length, typename L::V* at, int count)
{
    using V = typename L::V;
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const V p1 = L::add(p, inc), p2 = L::add(p1, inc), p3 = L::add(p2, inc),
                p4 = L::add(p3, inc);
        const V c4 = L::add(L::add(L::add(L::add(c, inc), inc), inc), inc);
        const V plain =
            L::both(L::both(L::lessThan(p4, length), L::lessThan(c4, length)), L::lessEqual(p, c));
        if (L::all(plain)) [[likely]]
        {
            at[j] = p;
            at[j + 1] = p1;
            at[j + 2] = p2;
            at[j + 3] = p3;
            p = p4;
            c = c4;
            continue;
        }
        for (int k = 0; k < 4; ++k)
        {
            at[j + k] = p;
            stepModulatedOnce<L>(p, c, inc, length);
        }
    }
    for (; j < count; ++j)
    {
        at[j] = p;
        stepModulatedOnce<L>(p, c, inc, length);
    }
}

// The whole cycles of the FM fold, floor(ratio) with ratio = q / n, giving
// the fold's read position bit for bit as the single reader's four-at-a-time
// sequence: truncation, and one less where that went up. It gives +0 for a
// ratio of -0 and for every ratio in [0, 1), and -2^31 for a NaN and for
// |ratio| >= 2^31 (beyond the integers), where q itself is then NaN,
// infinite or at least 2^31 n - 64 n in size.
// Where the lane type rounds down in one instruction, that rounding with -0
// made +0 is the same number for every ratio inside +-2^31. Beyond it, and
// for NaN, the fold ends at a read at +0 either way: with floor(ratio)
// instead of -2^31, q - n floor(q / n) is NaN (q infinite or NaN), exactly
// 0 (n a power of two: n (q / n) is q), or a difference of two floats of at
// least 2^30 n, so 0 or at least 64 n in size, never inside the cycle.
template <class L>
inline typename L::V foldFloor(typename L::V ratio, typename L::V one, typename L::V zero)
{
    if constexpr (requires { L::floorPositiveZero(ratio); })
        return L::floorPositiveZero(ratio);
    else
    {
        const typename L::V whole = L::truncate(ratio);
        return L::sub(whole, L::select(L::greaterThan(whole, ratio), one, zero));
    }
}

// m[j] = sample `at + j` of every lane's modulator, j < count; the rest 0.
template <class L, class Count>
inline void loadModulators(const LaneReaders<L>& s, int at, Count count, typename L::V* m)
{
    constexpr int W = L::width;
    if constexpr (requires(const float* const* rows) { L::loadTransposed(rows, m); })
        if (count == W)
        {
            const float* rows[W];
            for (int l = 0; l < W; ++l)
                rows[l] = s.modulator[l] + at;
            L::loadTransposed(rows, m);
            return;
        }
    for (int l = 0; l < W; ++l)
    {
        const float* source = s.modulator[l] + at;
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
    L::transpose(m);
}

// The FM reader: the read position is the phase plus the ramping depth
// times the modulator, folded into the cycle.
template <class L> void readModulatedLanes(LaneReaders<L>& s, int from, int reads, int used)
{
    using V = typename L::V;
    constexpr int W = L::width;
    const typename L::Tables tables = L::tables(s.table);
    V p = L::load(s.phase), c = L::load(s.counter), d = L::load(s.depth);
    const V inc = L::load(s.increment), dstep = L::load(s.depthStep);
    const V length = L::load(s.length), zero = L::set(0.0f), one = L::set(1.0f);
    // A division by a power of two and a product with its reciprocal round
    // the same exact value, so where every lane's cycle length is one (as
    // in every wave of the ROM) the quotient below takes the much cheaper
    // product.
    bool powersOfTwo = true;
    for (int l = 0; l < W; ++l)
        powersOfTwo = powersOfTwo && isPowerOfTwo(s.length[l]);
    alignas(32) float inverse[W];
    for (int l = 0; l < W; ++l)
        inverse[l] = 1.0f / s.length[l];
    const V inverseLength = L::load(inverse);
    // Where every lane's counter holds its phase's bits, the two take the
    // same sums of the same floats step by step, so the counter never falls
    // behind the phase and the steps are the plain reader's: the counter is
    // then left out and given the phase at the end.
    const bool counterIsPhase = std::memcmp(s.phase, s.counter, used * sizeof(float)) == 0;
    // The choices are made once for the run, not at every read. Always
    // inlined, so that the chunks keep the running state in registers
    // rather than reaching it through references (see forChunks).
    const auto run = [&](auto byProduct, auto plainSteps) __attribute__((always_inline))
    {
        forChunks<L>(reads,
                     [&](int r, auto count)
                     {
                         V m[W]; // m[j]: sample j of every lane's modulator
                         loadModulators<L>(s, from + r, count, m);
                         V at[W], values[W];
                         if constexpr (decltype(plainSteps)::value)
                             stepPlainLanes<L>(p, inc, length, at, count);
                         else
                             stepModulatedLanes<L>(p, c, inc, length, at, count);
                         for (int j = 0; j < count; ++j)
                         {
                             d = L::add(d, dstep);
                             V q = L::add(at[j], L::mul(d, m[j]));
                             // q - n floor(q / n), as the single reader does it four at a time.
                             V ratio;
                             if constexpr (decltype(byProduct)::value)
                                 ratio = L::mul(q, inverseLength);
                             else
                                 ratio = L::div(q, length);
                             q = L::sub(q, L::mul(length, foldFloor<L>(ratio, one, zero)));
                             // The single reader's two steps, q < 0 to +0, then q
                             // not below n to +0, in one mask: q itself (a -0 too)
                             // where 0 <= q < n, else +0 (also for NaN).
                             at[j] = L::both(
                                 q, L::both(L::greaterEqual(q, zero), L::lessThan(q, length)));
                         }
                         for (int j = 0; j < count; ++j)
                             values[j] = L::readAt(tables, at[j]);
                         for (int j = count; j < W; ++j)
                             values[j] = zero;
                         storeReads<L>(s, values, count, used, from + r, 1);
                     });
    };
    if (powersOfTwo && counterIsPhase)
        run(std::true_type{}, std::true_type{});
    else if (powersOfTwo)
        run(std::true_type{}, std::false_type{});
    else if (counterIsPhase)
        run(std::false_type{}, std::true_type{});
    else
        run(std::false_type{}, std::false_type{});
    if (counterIsPhase) c = p;
    L::store(s.phase, p);
    L::store(s.counter, c);
    L::store(s.depth, d);
}

// The lane state as whole vectors of the control steps' kind.
template <class L> inline typename ControlLanes<L>::F laneVector(const float* lanes)
{
    typename ControlLanes<L>::F v;
    std::memcpy(&v, lanes, sizeof v);
    return v;
}

template <class L> inline void setLanes(float* lanes, typename ControlLanes<L>::F v)
{
    std::memcpy(lanes, &v, sizeof v);
}

// remainderOf(x, y) in the lanes of the mask `in` (bits), x elsewhere: the
// lanes where |x| >= |y| (or a NaN) go to std::fmod one by one.
template <class L>
inline typename ControlLanes<L>::F remainderLanes(typename ControlLanes<L>::F x,
                                                  typename ControlLanes<L>::F y, int in)
{
    using C = ControlLanes<L>;
    using I = typename C::I;
    using F = typename C::F;
    const I zero = {};
    const I magnitude = zero + 0x7fffffff; // std::fabs: the sign bit cleared
    const I smaller = (F)((I)x & magnitude) < (F)((I)y & magnitude);
    const int outside = ~C::bitsOf(smaller) & in;
    if (outside != 0) [[unlikely]]
        for (int l = 0; l < C::W; ++l)
            if ((outside >> l & 1) != 0) x[l] = std::fmod(x[l], y[l]);
    return x;
}

// Loads the reader state of the lanes in `begins` (bits; as a mask in
// `mask`) at the start of their stretches, as the single render hands it to
// its reader; c holds the lanes' control state. The phases stay in s over
// the whole block.
template <class L>
[[gnu::always_inline]] inline void beginLanes(LaneReaders<L>& s, const ControlLanes<L>& c,
                                              Oscillator::Reader reader, int begins,
                                              typename ControlLanes<L>::I mask)
{
    using C = ControlLanes<L>;
    using F = typename C::F;
    const auto take = [&](float* lanes, F v)
    { setLanes<L>(lanes, C::select(mask, v, laneVector<L>(lanes))); };
    // Without a branch per lane: every lane's table pointer written back,
    // the new one where the lane begins, its own elsewhere.
    for (int l = 0; l < C::W; ++l)
        s.table[l] = (begins >> l & 1) != 0 ? c.table[l] : s.table[l];
    const F increments = c.increment.template get<F>();
    switch (reader)
    {
    case Oscillator::Reader::Modulated:
    {
        take(s.increment, increments);
        take(s.counter,
             remainderLanes<L>(c.syncCounter.template get<F>(), laneVector<L>(s.length), begins));
        const F depth = c.lastFmDepth.template get<F>();
        const F zero = {};
        take(s.depth, C::select(depth < 0.0f, zero, depth));
        take(s.depthStep, c.depthStep.template get<F>());
        break;
    }
    case Oscillator::Reader::Synced:
    case Oscillator::Reader::SyncedClone:
    {
        const F period = c.syncPeriod.template get<F>();
        const F clonePeriod = c.cloneSyncPeriod.template get<F>();
        take(s.increment, increments);
        take(s.counter, remainderLanes<L>(c.syncCounter.template get<F>(), period, begins));
        take(s.period, period);
        take(s.cloneIncrement, c.cloneIncrement.template get<F>());
        take(s.cloneCounter,
             remainderLanes<L>(c.cloneSyncCounter.template get<F>(), clonePeriod, begins));
        take(s.clonePeriod, clonePeriod);
        break;
    }
    case Oscillator::Reader::Plain:
    case Oscillator::Reader::PlainClone:
        take(s.increment, increments);
        take(s.cloneIncrement, c.cloneIncrement.template get<F>());
        break;
    }
}

// Hands the counters of the lanes in `mask` back to their control state at
// the end of their stretches, as the single render takes them from its
// reader.
template <class L>
void endLanes(const LaneReaders<L>& s, ControlLanes<L>& c, Oscillator::Reader reader,
              typename ControlLanes<L>::I mask)
{
    using C = ControlLanes<L>;
    using F = typename C::F;
    const auto take = [&](auto& field, F v)
    { field.set(C::select(mask, v, field.template get<F>())); };
    switch (reader)
    {
    case Oscillator::Reader::Modulated:
        take(c.syncCounter, laneVector<L>(s.counter));
        break;
    case Oscillator::Reader::SyncedClone:
        take(c.cloneSyncCounter, laneVector<L>(s.cloneCounter));
        [[fallthrough]];
    case Oscillator::Reader::Synced:
        take(c.syncCounter, laneVector<L>(s.counter));
        break;
    case Oscillator::Reader::PlainClone:
        take(c.cloneSyncCounter, laneVector<L>(s.clonePhase));
        [[fallthrough]];
    case Oscillator::Reader::Plain:
        take(c.syncCounter, c.syncPeriod.template get<F>());
        break;
    }
}

// The lanes whose stretch ends at `at` hand their state back and begin
// their next one, the control steps due together side by side. A stretch of
// no samples (a countdown run out) begins another at once. Gives the end of
// the stretch that ends first.
template <class L>
[[gnu::always_inline]] inline int beginStaggeredStretches(LaneReaders<L>& s, ControlLanes<L>& c,
                                                          Oscillator::Reader reader, int used,
                                                          int at, int total, int* stretchEnd)
{
    for (bool ended = true; ended;)
    {
        int ending = 0, beginning = 0;
        for (int l = 0; l < used; ++l)
        {
            if (stretchEnd[l] > at) continue;
            beginning |= 1 << l;
            if (stretchEnd[l] >= 0) ending |= 1 << l; // else none begun yet
        }
        if (beginning == 0) break;
        if (ending != 0) endLanes<L>(s, c, reader, c.maskOf(ending));
        c.beginStretches(ending, beginning, at, total, reader == Oscillator::Reader::Modulated);
        beginLanes<L>(s, c, reader, beginning, c.maskOf(beginning));
        ended = false;
        for (int l = 0; l < used; ++l)
        {
            if ((beginning >> l & 1) == 0) continue;
            stretchEnd[l] = at + c.length[l];
            ended = ended || c.length[l] == 0;
        }
    }
    int next = total;
    for (int l = 0; l < used; ++l)
        next = stretchEnd[l] < next ? stretchEnd[l] : next;
    return next;
}

// The same for a batch whose lanes all share their countdown, the usual
// case (voices started together keep stepping together): every lane ends
// and begins its stretches at the same samples, so one stretch stands for
// all and no lane is sorted out bit by bit.
template <class L>
[[gnu::always_inline]] inline int beginAlignedStretches(LaneReaders<L>& s, ControlLanes<L>& c,
                                                        Oscillator::Reader reader, int used, int at,
                                                        int total)
{
    const int all = (1 << used) - 1;
    const typename ControlLanes<L>::I mask = c.maskOf(all);
    for (bool begun = at != 0;; begun = true) // a stretch of no samples: the next at once
    {
        if (begun) endLanes<L>(s, c, reader, mask);
        const int length =
            c.beginAllStretches(begun, at, total, reader == Oscillator::Reader::Modulated);
        beginLanes<L>(s, c, reader, all, mask);
        if (length != 0) return at + length;
    }
}

// The stretches that begin at `at`, in the form for an aligned batch or a
// staggered one; gives the end of the stretch that ends first. Kept out of
// the render loop, so that the readers stay inlined there.
template <class L>
[[gnu::noinline]] int beginStretches(LaneReaders<L>& s, ControlLanes<L>& c,
                                     Oscillator::Reader reader, int used, int at, int total,
                                     int* stretchEnd, bool aligned)
{
    if (aligned) return beginAlignedStretches<L>(s, c, reader, used, at, total);
    return beginStaggeredStretches<L>(s, c, reader, used, at, total, stretchEnd);
}

template <class L>
void renderLanes(Oscillator* const* osc, const VoiceBlockParams* const* params,
                 Oscillator::BlockPlan* plans, int used)
{
    constexpr int W = L::width;
    LaneReaders<L> s;
    for (int l = 0; l < W; ++l)
    {
        // An idle lane reads the first lane's first table at 0, standing
        // still. Its sync counters sit ahead of the phase, inside the
        // period: a lane that never passed the synced readers' four-step
        // test would send every group to the step-by-step path.
        s.table[l] = osc[0]->slot->levelSamples(0);
        s.modulator[l] = params[0]->fmInput;
        s.length[l] = 1.0f;
        s.period[l] = s.clonePeriod[l] = 1.0f;
        s.counter[l] = s.cloneCounter[l] = 0.5f;
    }
    const Oscillator::Reader reader = plans[0].reader;
    const int step = reader == Oscillator::Reader::Plain || reader == Oscillator::Reader::PlainClone
                         ? plans[0].step
                         : 1;
    const int total = plans[0].total;
    ControlLanes<L> control;
    Oscillator::BlockPlan spare;
    control.take(osc, params, plans, spare, used);
    int stretchEnd[W];
    for (int l = 0; l < used; ++l)
    {
        s.out[l] = osc[l]->output.out;
        s.length[l] = static_cast<float>(plans[l].n);
        s.sign[l] = plans[l].cloneSign;
        s.phase[l] = osc[l]->phase;
        s.clonePhase[l] = osc[l]->clonePhase;
        s.modulator[l] = params[l]->fmInput;
        stretchEnd[l] = -1; // no stretch begun
    }
    // Lanes past the used ones repeat the first, so a batch is aligned when
    // every lane's countdown is the first one's.
    using I = typename ControlLanes<L>::I;
    const I countdowns = control.countdown.template get<I>();
    const bool aligned = !ControlLanes<L>::any(countdowns != countdowns[0]);
    for (int at = 0; at < total;)
    {
        const int next =
            beginStretches<L>(s, control, reader, used, at, total, stretchEnd, aligned);
        const int reads = (next - at) / step;
        switch (reader)
        {
        case Oscillator::Reader::Modulated:
            readModulatedLanes<L>(s, at, reads, used);
            break;
        case Oscillator::Reader::Synced:
            readSyncedLanes<L, false>(s, at, reads, used);
            break;
        case Oscillator::Reader::SyncedClone:
            readSyncedLanes<L, true>(s, at, reads, used);
            break;
        case Oscillator::Reader::Plain:
            readPlainLanes<L, false>(s, at / step, reads, step, used);
            break;
        case Oscillator::Reader::PlainClone:
            readPlainLanes<L, true>(s, at / step, reads, step, used);
            break;
        }
        at = next;
    }
    const int all = (1 << used) - 1;
    endLanes<L>(s, control, reader, control.maskOf(all));
    control.endBlock(reader == Oscillator::Reader::Modulated);
    control.give();
    for (int l = 0; l < used; ++l)
    {
        osc[l]->phase = s.phase[l];
        osc[l]->clonePhase = s.clonePhase[l];
    }
}

} // namespace

#endif
