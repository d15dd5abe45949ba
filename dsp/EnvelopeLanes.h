// The envelope lane kernel, written once against a double-lane type D
// (DoubleLanesSse2 on SSE2 in dsp/Simd.h, DoubleLanesAvx2 on AVX2 in
// dsp/SimdAvx2.h) and compiled for each by dsp/Envelope.cpp and
// dsp/EnvelopeLanesAvx2.cpp: a group of moving envelopes of several voices,
// one per lane, rendered exactly as Envelope::render renders each alone.
//
// The kernel lives in an unnamed namespace, so that each of the two builds
// keeps its own copy; only the entry points below are shared.
#pragma once

#include "dsp/Envelope.h"

// Envelopes in one group: four chains of two lanes on SSE2, of four on AVX2
// (the chains' steps wait on one another; four chains keep the processor
// busy; eight measured slower, with registers spilled and emptier groups).
constexpr int kEnvelopeLanesSse2 = 8;
constexpr int kEnvelopeLanesAvx2 = 16;

// Renders up to that many envelopes, each exactly as its render(count);
// null entries are idle lanes. The AVX2 build runs only where
// activeSimdPath() is SimdPath::Avx2.
void renderEnvelopeLanesSse2(Envelope* const* envelopes, int count);
void renderEnvelopeLanesAvx2(Envelope* const* envelopes, int count);

#ifdef QM_ENVELOPE_LANES_KERNELS

#include "dsp/Simd.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

// The envelopes of a group as chains of double lanes (chains of dependent
// steps the processor overlaps), D::width lanes each: every operation of
// render() applied to each lane, in double where render() works in double
// and rounded to float where it stores a level.
template <typename D> struct Lanes
{
    static constexpr int count = D::width == 2 ? kEnvelopeLanesSse2 : kEnvelopeLanesAvx2;
    static constexpr int chains = count / D::width;
    typename D::V p[chains];
};

template <typename D, typename Op> inline Lanes<D> each(Op op)
{
    Lanes<D> r;
    for (int k = 0; k < Lanes<D>::chains; ++k)
        r.p[k] = op(k);
    return r;
}
template <typename D> inline Lanes<D> set(double x)
{
    return each<D>([x](int) { return D::set(x); });
}
template <typename D> inline Lanes<D> load(const double* v)
{
    return each<D>([v](int k) { return D::loadUnaligned(v + D::width * k); });
}
template <typename D> inline void store(double* v, const Lanes<D>& a)
{
    for (int k = 0; k < Lanes<D>::chains; ++k)
        D::storeUnaligned(v + D::width * k, a.p[k]);
}
template <typename D> inline Lanes<D> operator+(const Lanes<D>& a, const Lanes<D>& b)
{
    return each<D>([&](int k) { return D::add(a.p[k], b.p[k]); });
}
template <typename D> inline Lanes<D> operator*(const Lanes<D>& a, const Lanes<D>& b)
{
    return each<D>([&](int k) { return D::mul(a.p[k], b.p[k]); });
}
template <typename D> inline Lanes<D> operator-(const Lanes<D>& a, const Lanes<D>& b)
{
    return each<D>([&](int k) { return D::sub(a.p[k], b.p[k]); });
}
template <typename D> inline Lanes<D> operator&(const Lanes<D>& a, const Lanes<D>& b)
{
    return each<D>([&](int k) { return D::both(a.p[k], b.p[k]); });
}
template <typename D> inline Lanes<D> operator|(const Lanes<D>& a, const Lanes<D>& b)
{
    return each<D>([&](int k) { return D::either(a.p[k], b.p[k]); });
}
template <typename D> inline Lanes<D> andNot(const Lanes<D>& a, const Lanes<D>& b) // b and not a
{
    return each<D>([&](int k) { return D::andNot(a.p[k], b.p[k]); });
}
template <typename D>
inline Lanes<D> atLeast(const Lanes<D>& a, const Lanes<D>& b,
                        const Lanes<D>& mask) // mask and a >= b
{
    return each<D>([&](int k) { return D::both(mask.p[k], D::greaterEqual(a.p[k], b.p[k])); });
}
template <typename D> inline Lanes<D> atLeast(const Lanes<D>& a, const Lanes<D>& b) // a >= b
{
    return each<D>([&](int k) { return D::greaterEqual(a.p[k], b.p[k]); });
}
template <typename D>
inline Lanes<D> atMost(const Lanes<D>& a, const Lanes<D>& b,
                       const Lanes<D>& mask) // mask and a <= b
{
    return each<D>([&](int k) { return D::both(mask.p[k], D::lessEqual(a.p[k], b.p[k])); });
}
template <typename D>
inline Lanes<D> pick(const Lanes<D>& mask, const Lanes<D>& a, const Lanes<D>& b) // mask ? a : b
{
    return each<D>([&](int k) { return D::select(mask.p[k], a.p[k], b.p[k]); });
}
// Rounded to float as a stored level is, and back.
template <typename D> inline Lanes<D> toFloat(const Lanes<D>& a)
{
    return each<D>([&](int k) { return D::roundToFloat(a.p[k]); });
}
// Lanes 4 * quarter to 4 * quarter + 3 as floats.
template <typename D> inline Float4 floats(const Lanes<D>& a, int quarter)
{
    return D::narrowFour(a.p + 4 / D::width * quarter);
}
template <typename D> inline bool any(const Lanes<D>& mask)
{
    int bits = 0;
    for (int k = 0; k < Lanes<D>::chains; ++k)
        bits |= D::maskBits(mask.p[k]);
    return bits != 0;
}
template <typename D> inline bool all(const Lanes<D>& mask)
{
    constexpr int full = (1 << D::width) - 1;
    int bits = full;
    for (int k = 0; k < Lanes<D>::chains; ++k)
        bits &= D::maskBits(mask.p[k]);
    return bits == full;
}

// One stage's step, next = level + (slope * level + offset) * coefficient:
// the attack and decay approach a target (slope -1: -level + target is
// target - level, exactly), the release aims below zero (slope -0.7,
// offset -0.25). After a step a lane leaves its stage once sign * level >=
// limit: the attack at its peak (level >= peak), the decay at the sustain
// level (-level >= -sustain), the release at zero (-level >= 0); both
// sides are negated exactly, and a held lane's limit, NaN, never holds.
template <typename D> struct StageStep
{
    Lanes<D> slope, offset, coefficient, moving, sign, limit;
};

// The step of each lane's stage; a lane that does not move keeps its own.
template <typename D, typename L = Lanes<D>>
StageStep<D> stepsOf(const L& attack, const L& decay, const L& release, const L& attackTarget,
                     const L& decayTarget, const L& aCoef, const L& dCoef, const L& rCoef,
                     const L& top, const L& sv)
{
    const L approach = attack | decay;
    const L never = set<D>(std::numeric_limits<double>::quiet_NaN());
    return {pick(approach, set<D>(-1.0), pick(release, set<D>(-0.7), set<D>(0.0))),
            pick(attack, attackTarget,
                 pick(decay, decayTarget, pick(release, set<D>(-0.25), set<D>(0.0)))),
            pick(attack, aCoef, pick(decay, dCoef, pick(release, rCoef, set<D>(0.0)))),
            approach | release,
            pick(attack, set<D>(1.0), set<D>(-1.0)),
            pick(attack, top, pick(decay, set<D>(0.0) - sv, pick(release, set<D>(0.0), never)))};
}

// Renders up to Lanes<D>::count envelopes; null entries are idle lanes.
template <typename D> void renderEnvelopeGroup(Envelope* const* env, int count)
{
    using L = Lanes<D>;
    constexpr int kLanes = L::count;
    double level[kLanes], peak[kLanes], attackCoef[kLanes], decayCoef[kLanes], releaseCoef[kLanes],
        sustainValue[kLanes], sustainOut[kLanes];
    double stage[5][kLanes] = {}; // one mask per stage, all bits set where the lane is in it
    double unused[kLanes] = {};   // all bits set in the idle lanes
    double allBits;
    const uint64_t ones = ~uint64_t{0};
    std::memcpy(&allBits, &ones, sizeof allBits);
    for (int l = 0; l < kLanes; ++l)
    {
        const Envelope* e = env[l];
        EnvStage st = e != nullptr ? e->stage : EnvOff;
        if (st < EnvAttack || st > EnvOff) st = EnvOff;
        level[l] = e != nullptr && st != EnvOff ? e->level : 0.0;
        peak[l] = e != nullptr ? e->peak : 0.0f;
        attackCoef[l] = e != nullptr ? e->attackCoef : 0.0f;
        decayCoef[l] = e != nullptr ? e->decayCoef : 0.0f;
        releaseCoef[l] = e != nullptr ? e->releaseCoef : 0.0f;
        sustainValue[l] = e != nullptr ? static_cast<double>(e->sustain) * e->peak : 0.0;
        sustainOut[l] = static_cast<float>(sustainValue[l]);
        stage[st][l] = allBits;
        if (e == nullptr) unused[l] = allBits;
    }
    L attack = load<D>(stage[EnvAttack]), decay = load<D>(stage[EnvDecay]),
      sustain = load<D>(stage[EnvSustain]), release = load<D>(stage[EnvRelease]),
      off = load<D>(stage[EnvOff]);
    L x = load<D>(level);
    const L top = load<D>(peak), aCoef = load<D>(attackCoef), dCoef = load<D>(decayCoef),
            rCoef = load<D>(releaseCoef), sv = load<D>(sustainValue), held = load<D>(sustainOut);
    const L attackTarget = top + set<D>(0.01), decayTarget = sv - set<D>(0.01);
    const L zero = set<D>(0.0), heldLevel = toFloat(sv);
    const L idle = load<D>(unused);
    // Where every lane in use moves and none is held (the common case), the
    // steps need no masks: an idle lane steps from 0 to 0 and never leaves
    // its stage.
    // Without a release lane every moving lane approaches its target, and
    // its step is render()'s own, target - level, without the slope.
    StageStep<D> step;
    bool allMoving = false, anyHeld = true, anyRelease = true;
    const auto restep = [&]()
    {
        step = stepsOf<D>(attack, decay, release, attackTarget, decayTarget, aCoef, dCoef, rCoef,
                          top, sv);
        allMoving = all(step.moving | idle);
        anyHeld = any(sustain);
        anyRelease = any(release);
    };
    restep();
    // The decay's first check, that the level is already at the sustain
    // level, is made when a lane enters the decay: at the block's start or
    // from the attack.
    L entering = decay;
    bool lookBeforeSample = true;
    float* out[kLanes];
    for (int l = 0; l < kLanes; ++l)
        out[l] = env[l] != nullptr ? env[l]->output.out : nullptr;

    for (int i = 0; i < count; i += 4)
    {
        const int samples = count - i < 4 ? count - i : 4;
        constexpr int kQuarters = kLanes / 4;
        Float4 rows[kQuarters][4];
        for (int j = 0; j < samples; ++j)
        {
            // Stage changes before the sample, looked for at the block's
            // start and after a step that may have ended a stage: rare, so
            // the steps are worked out anew only then.
            if (lookBeforeSample) [[unlikely]]
            {
                lookBeforeSample = false;
                const L peaked = atLeast(x, top, attack);
                const L settled = atMost(x, sv, decay & entering);
                const L ended = atMost(x, zero, release);
                if (any(peaked | settled | ended))
                {
                    x = pick(peaked, top, x);
                    attack = andNot(peaked, attack);
                    decay = decay | peaked;
                    const L atSustain = atMost(x, sv, decay & (entering | peaked));
                    decay = andNot(atSustain, decay);
                    sustain = sustain | atSustain;
                    release = andNot(ended, release);
                    off = off | ended;
                    x = pick(ended, zero, x);
                    restep();
                }
                entering = zero;
            }

            const L value = anyHeld ? pick(sustain, held, x) : x;
            for (int q = 0; q < kQuarters; ++q)
                rows[q][j] = floats(value, q);

            const L next = anyRelease
                               ? toFloat(x + (step.slope * x + step.offset) * step.coefficient)
                               : toFloat(x + (step.offset - x) * step.coefficient);
            x = allMoving ? next : pick(step.moving, next, x);
            if (any(atLeast(step.sign * x, step.limit))) [[unlikely]]
            {
                const L reached = atMost(x, sv, decay);
                if (any(reached))
                {
                    x = pick(reached, heldLevel, x);
                    decay = andNot(reached, decay);
                    sustain = sustain | reached;
                    restep();
                }
                lookBeforeSample = true;
            }
        }
        for (int q = 0; q < kQuarters; ++q)
        {
            for (int j = samples; j < 4; ++j)
                rows[q][j] = zero4();
            transpose4(rows[q]);
            for (int l = 0; l < 4; ++l)
            {
                float* o = out[4 * q + l];
                if (o == nullptr) continue;
                if (samples == 4)
                    storeUnaligned(o + i, rows[q][l]);
                else
                    for (int j = 0; j < samples; ++j)
                        o[i + j] = lane(rows[q][l], j);
            }
        }
    }

    store(level, x);
    double masks[5][kLanes];
    store(masks[EnvAttack], attack);
    store(masks[EnvDecay], decay);
    store(masks[EnvSustain], sustain);
    store(masks[EnvRelease], release);
    store(masks[EnvOff], off);
    for (int l = 0; l < kLanes; ++l)
    {
        Envelope* e = env[l];
        if (e == nullptr) continue;
        e->level = static_cast<float>(level[l]);
        for (int st = EnvAttack; st <= EnvOff; ++st)
        {
            uint64_t bits;
            std::memcpy(&bits, &masks[st][l], sizeof bits);
            if (bits != 0) e->stage = static_cast<EnvStage>(st);
        }
    }
}

} // namespace

#endif
