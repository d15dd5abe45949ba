// The voice filter bank's per-step designs: each section's frequency
// coefficient f and damping q for every control step and lane, tuned from
// the cutoff and resonance the voices gave (the formant family works its
// three cutoffs out of the morph, scale and shift here as well). Written
// once against a lane type D of doubles and compiled for one design
// (StateVariableTuner::tune), two side by side (SSE2, VoiceFilterBank.cpp)
// and four (AVX2, VoiceFilterLanesAvx2.cpp): every lane runs the single
// design's double operations in the same order, so each coefficient comes
// out the same float on every path.
//
// The designs run lanes W at a time: the cutoff angle, its sine, f; the
// resonance limited and eased, its damping limit 1.8 (1 - r^0.15) from the
// lane's cache (the resonance moves far less often than the cutoff); q.
// What a vector cannot do (the sine of an angle outside the series' range,
// a power on a cache miss) goes lane by lane to the baseline functions
// below.
#pragma once

#include "dsp/FormantModes.h"
#include "dsp/VoiceFilterBank.h"

#include <numbers>

// sin x: the series for the angles a design meets, std::sin for others.
double designSine(double x);
// The lane's resonance r eased for f above 0.6 (else r), through its cache.
double easedLaneResonance(VoiceFilterBank& bank, int section, int lane, double r, float f);
// The lane's damping limit for r, through its cache, or its neighbour's
// when the two resonances are equal.
void updateLaneLimit(VoiceFilterBank& bank, int section, int lane, double r);

// The designs of every step and taken lane, four lanes at a time (only where
// activeSimdPath() is SimdPath::Avx2).
void designFilterStepsAvx2(VoiceFilterBank& bank, int steps);

#ifdef QM_VOICE_FILTER_DESIGN_KERNELS

namespace
{
template <class D> using DesignV = typename D::V;

// The angle pi fc / (4 gSampleRate) of a cutoff limited to 24 .. 0.4
// gSampleRate, at most pi / 4.
template <class D> DesignV<D> cutoffAngle(DesignV<D> fc, double sampleRate)
{
    fc = D::min(fc, D::set(0.4 * sampleRate));
    fc = D::max(fc, D::set(24.0));
    const DesignV<D> ratio = fc / D::set(4.0 * sampleRate);
    return D::set(std::numbers::pi) * D::min(ratio, D::set(0.25));
}

// sin x for the angles a design meets, 0 .. pi / 10 (a cutoff up to 0.4 of
// the host rate at four times that rate), by its Taylor series to x^13: the
// first term left out, x^15 / 15!, stays below 1e-19 there, far inside the
// rounding of a double, so the coefficients, rounded to float, come out as
// std::sin gives them.
constexpr double kSeriesTop = 0.32; // the series' range, just above pi / 10
template <class D> DesignV<D> sineSeries(DesignV<D> x)
{
    const DesignV<D> x2 = x * x;
    return x +
           x * x2 *
               (D::set(-1.0 / 6.0) +
                x2 * (D::set(1.0 / 120.0) + x2 * (D::set(-1.0 / 5040.0) +
                                                  x2 * (D::set(1.0 / 362880.0) +
                                                        x2 * (D::set(-1.0 / 39916800.0) +
                                                              x2 * D::set(1.0 / 6227020800.0))))));
}

// The frequency coefficient 2 sin x, at least 0.001.
template <class D> DesignV<D> frequencyCoefficient(DesignV<D> sine)
{
    return D::max(D::set(2.0) * sine, D::set(0.001));
}

// The resonance limited to 0.005 .. 0.99 (not-a-number gives 0.005).
template <class D> DesignV<D> limitedResonance(DesignV<D> r)
{
    return D::select(D::greaterThan(r, D::set(0.005)), D::min(r, D::set(0.99)), D::set(0.005));
}

// q from f and the damping limit: the least of 1.8, the stability bound and
// the limit. Neither bound can be not-a-number (f is at least 0.001, the
// resonance within its range), so plain compares give what std::fmin gives.
template <class D> DesignV<D> dampingOf(DesignV<D> f, DesignV<D> limit)
{
    const DesignV<D> stability = D::set(1.8) / f - f / D::set(2.0);
    return D::min(limit, D::min(stability, D::set(1.8)));
}

// Whether every lane of a equals the one of b (or of the doubles at b).
template <class D> bool unchanged(DesignV<D> a, DesignV<D> b)
{
    return D::maskBits(D::notEqual(a, b)) == 0;
}
template <class D> bool unchanged(DesignV<D> a, const double* b)
{
    return unchanged<D>(a, D::load(b));
}

// The W floats of the step before at copied to at.
template <class D> void copyFloats(float* at)
{
    for (int i = 0; i < D::width; ++i)
        at[i] = at[i - kFilterBankLanes];
}

// One section's step, lanes at .. at + W - 1: the cutoffs fc replaced by
// their angles, the resonances r limited.
template <class D>
[[gnu::always_inline]] inline void beginDesigns(VoiceFilterBank& bank, int section, int at,
                                                DesignV<D> fc, DesignV<D> r)
{
    D::store(bank.designCutoff[section] + at, cutoffAngle<D>(fc, gSampleRate));
    D::store(bank.designResonance[section] + at, limitedResonance<D>(r));
}

// Every step's designs of the filled lanes, in runs of independent work,
// each with short chains of operations: the angles, the frequency
// coefficients, each lane's resonance eased and replaced by its damping
// limit (the caches run step after step), the dampings. The lanes go in
// groups of W: lanes past the last voice in its group are designed too,
// from whatever they last held, so that every lane's q stays finite.
template <class D> void designSteps(VoiceFilterBank& bank, int steps)
{
    using V = DesignV<D>;
    constexpr int W = D::width;
    const int lanes = (bank.lanesFilled + W - 1) / W * W;
    const bool formants = bank.mode > kFilterNotch;
    const int sections = formants ? 3 : 2;
    for (int k = 0; k < steps; ++k)
        for (int lane = 0; lane < lanes; lane += W)
        {
            const int at = kFilterBankLanes * k + lane;
            if (!formants)
            {
                for (int s = 0; s < 2; ++s)
                    beginDesigns<D>(bank, s, at, D::load(bank.designCutoff[s] + at),
                                    D::load(bank.designResonance[s] + at));
                continue;
            }
            // The formants' cutoffs and resonances (dsp/FormantModes.h).
            const V scale = D::loadFloats(bank.formantScale + at);
            const V shift = D::set(800.0) * D::loadFloats(bank.formantShift + at) - D::set(400.0);
            const V morph = D::loadFloats(bank.formantMorph + at);
            const V sharpness = D::loadFloats(bank.formantSharpness + at);
            for (int s = 0; s < 3; ++s)
            {
                const V low = scale * D::load(bank.formantFirst[s] + lane) + shift;
                const V high = scale * D::load(bank.formantSecond[s] + lane) + shift;
                beginDesigns<D>(bank, s, at, low + (high - low) * morph,
                                sharpness * D::set(kFormantResonance[s]));
            }
        }
    for (int k = 0; k < steps; ++k)
        for (int lane = 0; lane < lanes; lane += W)
            for (int s = 0; s < sections; ++s)
            {
                const int at = kFilterBankLanes * k + lane;
                const V angle = D::load(bank.designCutoff[s] + at);
                // A cutoff held from the step before keeps its f.
                if (k > 0 && unchanged<D>(angle, bank.designCutoff[s] + at - kFilterBankLanes))
                {
                    copyFloats<D>(bank.stageFreq[s] + at);
                    continue;
                }
                V sine = sineSeries<D>(angle);
                const int inRange = D::maskBits(D::both(D::greaterEqual(angle, D::set(0.0)),
                                                        D::lessEqual(angle, D::set(kSeriesTop))));
                if (inRange != (1 << W) - 1)
                {
                    alignas(32) double x[W];
                    D::store(x, angle);
                    for (int i = 0; i < W; ++i)
                        x[i] = designSine(x[i]);
                    sine = D::load(x);
                }
                D::storeFloats(bank.stageFreq[s] + at, frequencyCoefficient<D>(sine));
            }
    for (int k = 0; k < steps; ++k)
        for (int lane = 0; lane < lanes; lane += W)
            for (int s = 0; s < sections; ++s)
            {
                const int at = kFilterBankLanes * k + lane;
                double* r = bank.designResonance[s] + at;
                const VoiceFilterBank::LaneTuning& tuning = bank.tuning[s];
                // Lanes above 0.6 ease their resonance by the factor kept for
                // their f; only a lane whose f or eased resonance differs from
                // what its caches hold goes lane by lane.
                const V f = D::loadFloats(bank.stageFreq[s] + at);
                const V high = D::greaterThan(f, D::set(0.6f));
                V eased = D::load(r);
                bool hit = true;
                if (D::maskBits(high) != 0)
                {
                    hit =
                        D::maskBits(D::both(
                            high, D::notEqual(f, D::loadFloats(tuning.lastEasedFreq + lane)))) == 0;
                    eased = D::select(high, eased * D::load(tuning.lastEase + lane), eased);
                }
                if (!hit || !unchanged<D>(eased, tuning.lastResonance + lane))
                    for (int i = 0; i < W; ++i)
                        updateLaneLimit(
                            bank, s, lane + i,
                            easedLaneResonance(bank, s, lane + i, r[i], bank.stageFreq[s][at + i]));
                D::store(r, D::load(tuning.lastLimit + lane));
            }
    for (int k = 0; k < steps; ++k)
        for (int lane = 0; lane < lanes; lane += W)
            for (int s = 0; s < sections; ++s)
            {
                const int at = kFilterBankLanes * k + lane;
                const V f = D::loadFloats(bank.stageFreq[s] + at);
                const V limit = D::load(bank.designResonance[s] + at);
                if (k > 0 &&
                    unchanged<D>(f, D::loadFloats(bank.stageFreq[s] + at - kFilterBankLanes)) &&
                    unchanged<D>(limit, bank.designResonance[s] + at - kFilterBankLanes))
                    copyFloats<D>(bank.stageDamp[s] + at);
                else
                    D::storeFloats(bank.stageDamp[s] + at, dampingOf<D>(f, limit));
            }
}
} // namespace

#endif
