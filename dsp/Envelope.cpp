#include "dsp/Envelope.h"

#include "dsp/Globals.h"
#include "dsp/SafeMath.h"
#include "dsp/Simd.h"

#include <cstring>

namespace
{

float coefficientForTime(double seconds)
{
    // The small offset keeps every coefficient positive, also for huge rates.
    return static_cast<float>(1.0 / (seconds * gSampleRate) + 0.000001);
}

// A NaN setting (a damaged chunk, a stray host value) is taken as 0: its
// coefficient would turn the level into NaN, and a NaN level never reaches
// the sustain level or silence, so the voice would never end.
double stageTime(float setting)
{
    const double x = setting == setting ? setting : 0.0;
    const double x2 = x * x;
    const double x4 = x2 * x2;
    return 20.0 * x4 * x4 + 10.0 * x4 + 0.0002;
}

} // namespace

Envelope::Envelope()
    : attackCoef(coefficientForTime(0.0162512)), decayCoef(coefficientForTime(30.0002)),
      releaseCoef(coefficientForTime(0.26930723))
{
}

void Envelope::set(float attack, float decay, float sustainLevel, float release, float peakLevel)
{
    peak = peakLevel;
    sustain = clampOrLow(sustainLevel, 0.0f, 1.0f);
    attackCoef = coefficientForTime(stageTime(attack));
    decayCoef = coefficientForTime(stageTime(decay));
    releaseCoef = coefficientForTime(stageTime(release));
}

void Envelope::start()
{
    stage = EnvAttack;
}

void Envelope::release()
{
    if (stage == EnvAttack || stage == EnvDecay || stage == EnvSustain) stage = EnvRelease;
}

void Envelope::fastRelease()
{
    releaseCoef = static_cast<float>(1.0 / (gSampleRate * 0.001));
    release();
}

void Envelope::render(int count)
{
    if (count <= 0) return;
    output.grow(count);
    float* out = output.out;
    // The attack overshoots its peak slightly so that it reaches it in finite time.
    const double attackTarget = static_cast<double>(peak) + 0.01;
    int i = 0;
    while (i < count)
    {
        switch (stage)
        {
        case EnvAttack:
            for (; i < count; ++i)
            {
                if (level >= peak)
                {
                    level = peak;
                    stage = EnvDecay;
                    break;
                }
                out[i] = level;
                level = static_cast<float>(level + (attackTarget - level) * attackCoef);
            }
            break;
        case EnvDecay:
        {
            const double sustainValue = static_cast<double>(sustain) * peak;
            if (level <= sustainValue)
            {
                stage = EnvSustain;
                break;
            }
            while (i < count)
            {
                out[i++] = level;
                level = static_cast<float>(level + (sustainValue - 0.01 - level) * decayCoef);
                if (level <= sustainValue)
                {
                    level = static_cast<float>(sustainValue);
                    stage = EnvSustain;
                    break;
                }
            }
            break;
        }
        case EnvSustain:
        {
            const float sustainValue = static_cast<float>(static_cast<double>(sustain) * peak);
            for (; i < count; ++i)
                out[i] = sustainValue;
            break;
        }
        case EnvRelease:
            for (; i < count; ++i)
            {
                if (level <= 0.0f)
                {
                    stage = EnvOff;
                    break;
                }
                out[i] = level;
                // Aimed at -0.25 / 0.7, so the level crosses zero in finite time.
                level = static_cast<float>(level + (-0.7 * level - 0.25) * releaseCoef);
            }
            break;
        default:
            stage = EnvOff;
            level = 0.0f;
            for (; i < count; ++i)
                out[i] = 0.0f;
            break;
        }
    }
}

namespace
{

// Eight envelopes as four pairs of double lanes (four chains of dependent
// steps the processor overlaps): every operation of render() applied to
// each lane, in double where render() works in double and rounded to float
// where it stores a level.
constexpr int kPairs = 4;
constexpr int kLanes = 2 * kPairs;

struct Lanes
{
    Double2 p[kPairs];
};

template <typename Op> inline Lanes each(Op op)
{
    Lanes r;
    for (int k = 0; k < kPairs; ++k)
        r.p[k] = op(k);
    return r;
}
inline Lanes set(double x)
{
    return each([x](int) { return splat2(x); });
}
inline Lanes load(const double* v)
{
    return each([v](int k) { return loadUnaligned2(v + 2 * k); });
}
inline void store(double* v, const Lanes& a)
{
    for (int k = 0; k < kPairs; ++k)
        storeUnaligned2(v + 2 * k, a.p[k]);
}
inline Lanes operator+(const Lanes& a, const Lanes& b)
{
    return each([&](int k) { return a.p[k] + b.p[k]; });
}
inline Lanes operator*(const Lanes& a, const Lanes& b)
{
    return each([&](int k) { return a.p[k] * b.p[k]; });
}
inline Lanes operator-(const Lanes& a, const Lanes& b)
{
    return each([&](int k) { return a.p[k] - b.p[k]; });
}
inline Lanes operator&(const Lanes& a, const Lanes& b)
{
    return each([&](int k) { return a.p[k] & b.p[k]; });
}
inline Lanes operator|(const Lanes& a, const Lanes& b)
{
    return each([&](int k) { return a.p[k] | b.p[k]; });
}
inline Lanes andNot(const Lanes& a, const Lanes& b) // b and not a
{
    return each([&](int k) { return andNot(a.p[k], b.p[k]); });
}
inline Lanes atLeast(const Lanes& a, const Lanes& b, const Lanes& mask) // mask and a >= b
{
    return each([&](int k) { return mask.p[k] & greaterEqual2(a.p[k], b.p[k]); });
}
inline Lanes atMost(const Lanes& a, const Lanes& b, const Lanes& mask) // mask and a <= b
{
    return each([&](int k) { return mask.p[k] & lessEqual2(a.p[k], b.p[k]); });
}
inline Lanes pick(const Lanes& mask, const Lanes& a, const Lanes& b) // mask ? a : b
{
    return each([&](int k) { return select2(mask.p[k], a.p[k], b.p[k]); });
}
// Rounded to float as a stored level is, and back.
inline Lanes toFloat(const Lanes& a)
{
    return each([&](int k) { return roundToFloat2(a.p[k]); });
}
// Lanes 4 * half to 4 * half + 3 as floats.
inline Float4 floats(const Lanes& a, int half)
{
    return narrow4(a.p[2 * half], a.p[2 * half + 1]);
}
bool any(const Lanes& mask)
{
    int bits = 0;
    for (int k = 0; k < kPairs; ++k)
        bits |= maskBits2(mask.p[k]);
    return bits != 0;
}

// One stage's step, next = level + (slope * level + offset) * coefficient:
// the attack and decay approach a target (slope -1: -level + target is
// target - level, exactly), the release aims below zero (slope -0.7,
// offset -0.25).
struct StageStep
{
    Lanes slope, offset, coefficient;
};

// The step of each lane's stage; a lane that does not move keeps its own.
StageStep stepsOf(const Lanes& attack, const Lanes& decay, const Lanes& release,
                  const Lanes& attackTarget, const Lanes& decayTarget, const Lanes& aCoef,
                  const Lanes& dCoef, const Lanes& rCoef)
{
    const Lanes approach = attack | decay;
    return {
        pick(approach, set(-1.0), pick(release, set(-0.7), set(0.0))),
        pick(attack, attackTarget, pick(decay, decayTarget, pick(release, set(-0.25), set(0.0)))),
        pick(attack, aCoef, pick(decay, dCoef, pick(release, rCoef, set(0.0))))};
}

// Renders up to eight envelopes; null entries are idle lanes.
void renderEight(Envelope* const* env, int count)
{
    double level[kLanes], peak[kLanes], attackCoef[kLanes], decayCoef[kLanes], releaseCoef[kLanes],
        sustainValue[kLanes], sustainOut[kLanes];
    double stage[5][kLanes] = {}; // one mask per stage, all bits set where the lane is in it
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
    }
    Lanes attack = load(stage[EnvAttack]), decay = load(stage[EnvDecay]),
          sustain = load(stage[EnvSustain]), release = load(stage[EnvRelease]),
          off = load(stage[EnvOff]);
    Lanes x = load(level);
    const Lanes top = load(peak), aCoef = load(attackCoef), dCoef = load(decayCoef),
                rCoef = load(releaseCoef), sv = load(sustainValue), held = load(sustainOut);
    const Lanes attackTarget = top + set(0.01), decayTarget = sv - set(0.01);
    const Lanes zero = set(0.0), heldLevel = toFloat(sv);
    StageStep step =
        stepsOf(attack, decay, release, attackTarget, decayTarget, aCoef, dCoef, rCoef);
    // The decay's first check, that the level is already at the sustain
    // level, is made when a lane enters the decay: at the block's start or
    // from the attack.
    Lanes entering = decay;
    float* out[kLanes];
    for (int l = 0; l < kLanes; ++l)
        out[l] = env[l] != nullptr ? env[l]->output.out : nullptr;

    for (int i = 0; i < count; i += 4)
    {
        const int samples = count - i < 4 ? count - i : 4;
        Float4 rows[2][4];
        for (int j = 0; j < samples; ++j)
        {
            // Stage changes before the sample: rare, so the steps are worked
            // out anew only then.
            const Lanes peaked = atLeast(x, top, attack);
            const Lanes settled = atMost(x, sv, decay & entering);
            const Lanes ended = atMost(x, zero, release);
            if (any(peaked | settled | ended)) [[unlikely]]
            {
                x = pick(peaked, top, x);
                attack = andNot(peaked, attack);
                decay = decay | peaked;
                const Lanes atSustain = atMost(x, sv, decay & (entering | peaked));
                decay = andNot(atSustain, decay);
                sustain = sustain | atSustain;
                release = andNot(ended, release);
                off = off | ended;
                x = pick(ended, zero, x);
                step =
                    stepsOf(attack, decay, release, attackTarget, decayTarget, aCoef, dCoef, rCoef);
            }
            entering = zero;

            const Lanes value = pick(sustain, held, x);
            rows[0][j] = floats(value, 0);
            rows[1][j] = floats(value, 1);

            const Lanes next = toFloat(x + (step.slope * x + step.offset) * step.coefficient);
            x = pick(attack | decay | release, next, x);
            const Lanes reached = atMost(x, sv, decay);
            if (any(reached)) [[unlikely]]
            {
                x = pick(reached, heldLevel, x);
                decay = andNot(reached, decay);
                sustain = sustain | reached;
                step =
                    stepsOf(attack, decay, release, attackTarget, decayTarget, aCoef, dCoef, rCoef);
            }
        }
        for (int half = 0; half < 2; ++half)
        {
            for (int j = samples; j < 4; ++j)
                rows[half][j] = zero4();
            transpose4(rows[half]);
            for (int l = 0; l < 4; ++l)
            {
                float* o = out[4 * half + l];
                if (o == nullptr) continue;
                if (samples == 4)
                    storeUnaligned(o + i, rows[half][l]);
                else
                    for (int j = 0; j < samples; ++j)
                        o[i + j] = lane(rows[half][l], j);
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

void Envelope::renderLanes(Envelope* const* envelopes, int number, int count)
{
    if (count <= 0) return;
    // A held or ended envelope stays so for the block and only fills its
    // output: it renders alone. The moving ones go in fours.
    Envelope* group[kLanes] = {};
    int filled = 0;
    const auto flush = [&]()
    {
        for (int l = filled; l < kLanes; ++l)
            group[l] = nullptr;
        if (filled == 1)
            group[0]->render(count);
        else if (filled > 1)
            renderEight(group, count);
        filled = 0;
    };
    for (int k = 0; k < number; ++k)
    {
        Envelope* e = envelopes[k];
        if (e->stage != EnvAttack && e->stage != EnvDecay && e->stage != EnvRelease)
        {
            e->render(count);
            continue;
        }
        e->output.grow(count);
        group[filled++] = e;
        if (filled == kLanes) flush();
    }
    flush();
}
