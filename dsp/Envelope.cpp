#include "dsp/Envelope.h"

#include "dsp/Globals.h"
#include "dsp/SafeMath.h"
#include "dsp/Simd.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#define QM_ENVELOPE_LANES_KERNELS
#include "dsp/EnvelopeLanes.h"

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

bool Envelope::heldFill(float& value) const
{
    switch (stage)
    {
    case EnvAttack:
    case EnvDecay:
    case EnvRelease:
        return false;
    case EnvSustain:
        value = static_cast<float>(static_cast<double>(sustain) * peak);
        return true;
    default:
        value = 0.0f;
        return true;
    }
}

void Envelope::render(int count)
{
    if (count <= 0) return;
    output.grow(count);
    float held;
    if (heldFill(held))
    {
        // Bit for bit, so that -0 and NaN are refilled like any change. The
        // samples held never exceed the storage: storage grown just now
        // held fewer than count and is filled anew.
        if (count > heldSamples ||
            std::bit_cast<uint32_t>(held) != std::bit_cast<uint32_t>(heldValue))
        {
            std::fill(output.out, output.out + count, held);
            heldSamples = count;
            heldValue = held;
        }
        if (stage != EnvSustain)
        {
            stage = EnvOff;
            level = 0.0f;
        }
        return;
    }
    heldSamples = 0;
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

void Envelope::renderLanes(Envelope* const* envelopes, int number, int count)
{
    if (count <= 0) return;
    // A held or ended envelope stays so for the block and only fills its
    // output: it renders alone. The moving ones go in groups; a group of
    // at most eight takes the narrower kernel, which costs half as much.
    const bool wide = activeSimdPath() == SimdPath::Avx2;
    const int most = wide ? kEnvelopeLanesAvx2 : kEnvelopeLanesSse2;
    Envelope* group[kEnvelopeLanesAvx2] = {};
    int filled = 0;
    const auto flush = [&]()
    {
        for (int l = filled; l < most; ++l)
            group[l] = nullptr;
        if (filled == 1)
            group[0]->render(count);
        else if (filled > kEnvelopeLanesSse2)
            renderEnvelopeLanesAvx2(group, count);
        else if (filled > 1)
            renderEnvelopeLanesSse2(group, count);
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
        e->heldSamples = 0;
        group[filled++] = e;
        if (filled == most) flush();
    }
    flush();
}

void renderEnvelopeLanesSse2(Envelope* const* envelopes, int count)
{
    renderEnvelopeGroup<DoubleLanesSse2>(envelopes, count);
}
