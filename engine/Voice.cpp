#include "engine/Voice.h"

#include "dsp/Buffers.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"
#include "engine/SynthEngine.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <initializer_list>
#include <iterator>

namespace
{
constexpr float kFixedPitchHz = 440.0f; // base of an oscillator that does not follow the key
// Filter keyscale: no shift at note 36 (C2), the whole
// amount across 144 semitones (twelve octaves) above it.
constexpr float kKeyscaleLowestNote = 36.0f;
constexpr float kKeyscaleSpanSemitones = 144.0f;

// An oscillator's frequency is this factor times its base frequency.
float pitchFactor(float semi, float detune, float bend)
{
    return fastExp2((detune / 100.0f + semi + bend) / 12.0f);
}

// Parameters still gliding reach the voices as their destinations'
// modulation; the records then leave out their plain values.
constexpr ModDestination kGlidingInto[kSmoothedParams] = {
    ModDestination::Cutoff, ModDestination::Cutoff2, ModDestination::FilterMix, ModDestination::Pan,
    ModDestination::FMLevel};

// The destinations the oscillators read at their control steps, Pitch
// first.
constexpr ModDestination kOscillatorInputs[] = {
    ModDestination::Pitch,   ModDestination::PitchOsc2, ModDestination::PitchOsc3,
    ModDestination::FMLevel, ModDestination::Clone1,    ModDestination::Clone2,
    ModDestination::Clone3};

void silence(Oscillator& osc, int n)
{
    osc.output.grow(kOversampling * n);
    std::memset(osc.output.out, 0, sizeof(float) * kOversampling * n);
}

// Host samples from on to n (what is left after the kernels' steps of four),
// one at a time, as the kernels work each: the parts' four samples times
// gain times pad weight i, summed in part order from 0, then the ring
// modulation by ringSource (when given) at ringVolume. Built for the
// baseline and called by the kernels of both paths.
void mixTail(int from, int n, const Voice::MixPart* parts, int count, const float* ringSource,
             float ringVolume, float* mix)
{
    // A half-rate part's odd samples hold old contents: masked to 0.
    const Float4 allLanes = lessThan(zero4(), splat(1.0f));
    const Float4 evenLanes = lessThan(make4(0.0f, 1.0f, 0.0f, 1.0f), splat(0.5f));
    for (int i = from; i < n; ++i)
    {
        Float4 sum = zero4();
        for (int p = 0; p < count; ++p)
            sum += select(parts[p].evenOnly ? evenLanes : allLanes,
                          loadUnaligned(parts[p].samples + 4 * i), zero4()) *
                   splat(parts[p].gain * parts[p].weight[i]);
        if (ringSource != nullptr)
        {
            const Float4 carrier = loadUnaligned(ringSource + 4 * i) + splat(1.000001f);
            sum = carrier * (sum + splat(0.00001f)) * splat(ringVolume) +
                  splat(1.0f - ringVolume) * sum;
        }
        storeUnaligned(mix + 4 * i, sum);
    }
}

// Host sample i of the mix: the parts' four samples times gain times pad
// weight i, summed in part order from 0, then the ring modulation by
// ringSource (when given) at ringVolume. The parts are known at compile time
// and four host samples go together: their four gain-weight products in one
// vector product, each then spread over its sample's four lanes; with Held
// weights the one product gain times weight[0] stands for all of them.
template <int Count, bool Held>
void mixPartsOf(int n, const Voice::MixPart* parts, const float* ringSource, float ringVolume,
                float* mix)
{
    // A half-rate part's odd samples hold old contents: masked to 0.
    const Float4 allLanes = lessThan(zero4(), splat(1.0f));
    const Float4 evenLanes = lessThan(make4(0.0f, 1.0f, 0.0f, 1.0f), splat(0.5f));
    Float4 keep[Count], gain[Count];
    for (int p = 0; p < Count; ++p)
    {
        keep[p] = parts[p].evenOnly ? evenLanes : allLanes;
        gain[p] = splat(Held ? parts[p].gain * parts[p].weight[0] : parts[p].gain);
    }
    const Float4 ringVolume4 = splat(ringVolume);
    const Float4 ringDry = splat(1.0f - ringVolume);
    const auto finish = [&](int i, Float4 sum)
    {
        if (ringSource != nullptr)
        {
            const Float4 carrier = load(ringSource + 4 * i) + splat(1.000001f);
            sum = carrier * (sum + splat(0.00001f)) * ringVolume4 + ringDry * sum;
        }
        store(mix + 4 * i, sum);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Float4 sums[4] = {zero4(), zero4(), zero4(), zero4()};
        for (int p = 0; p < Count; ++p)
        {
            const float* samples = parts[p].samples + 4 * i;
            if constexpr (Held)
            {
                for (int j = 0; j < 4; ++j)
                    sums[j] += select(keep[p], load(samples + 4 * j), zero4()) * gain[p];
                continue;
            }
            const Float4 weights = gain[p] * loadUnaligned(parts[p].weight + i);
            sums[0] += select(keep[p], load(samples), zero4()) * broadcast<0>(weights);
            sums[1] += select(keep[p], load(samples + 4), zero4()) * broadcast<1>(weights);
            sums[2] += select(keep[p], load(samples + 8), zero4()) * broadcast<2>(weights);
            sums[3] += select(keep[p], load(samples + 12), zero4()) * broadcast<3>(weights);
        }
        for (int j = 0; j < 4; ++j)
            finish(i + j, sums[j]);
    }
    mixTail(i, n, parts, Count, ringSource, ringVolume, mix);
}
void mixPartsAvx2(int n, const Voice::MixPart* parts, int count, const float* ringSource,
                  float ringVolume, float* mix);
} // namespace

void Voice::setBlockSize(int m)
{
    allocateFresh(multiEnv1.output, m);
    allocateFresh(multiEnv2.output, m);
    allocateFresh(ampEnv.output, m);
    allocateFresh(filterEnv.output, m);
    allocateFresh(env1.output, m);
    for (Envelope* env : {&ampEnv, &filterEnv, &env1})
        env->outputReplaced();
    for (Oscillator& o : osc)
        allocateFresh(o.output, kOversampling * m);
    allocateFresh(glide.output, m);
    for (ModBuffer& b : modBuffers)
        allocateFresh(b, m);
    for (HeldDestination& h : heldDestinations)
        h = {};
    for (BlockBuffer& w : vectorPad.weights)
        allocateFresh(w, kOversampling * m);
    vectorPad.weightsReplaced();
}

void Voice::release()
{
    for (MultiEnvPlayer* m : {&multiEnv1, &multiEnv2})
        if (m->releases) m->released = 1;
    ampEnv.release();
    filterEnv.release();
    env1.release();
}

void Voice::mixOscillators(int n)
{
    const SynthEngine& e = *engine;
    const Voice& lead = stackLeader();
    const float volume[3] = {e.osc1Vol, e.osc2Vol, e.osc3Vol};
    const bool ring = e.osc3Ringmod != 0;
    const bool sounds[3] = {true, volume[1] > 0.0f, volume[2] > 0.0f && !ring};
    // Oscillators 1 and 2 alone at half rate: the second is not doubled.
    const bool secondUndoubled = volume[0] > 0.0f && volume[1] > 0.0f && !(volume[2] > 0.0f) &&
                                 !fullRate[0] && !fullRate[1] && !ring;

    const bool resting = lead.vectorPad.restingSamples >= n;
    MixPart parts[3];
    int count = 0;
    for (int k = 0; k < 3; ++k)
    {
        if (!sounds[k]) continue;
        const bool half = !fullRate[k];
        const float gain = half && !(k == 1 && secondUndoubled) ? 2.0f * volume[k] : volume[k];
        parts[count++] = {osc[k].output.out, lead.vectorPad.weights[k].out, gain, half, resting};
    }

    mixParts(n, parts, count, ring ? osc[2].output.out : nullptr, volume[2], osc[0].output.out);
}

void Voice::mixParts(int n, const MixPart* parts, int count, const float* ringSource,
                     float ringVolume, float* mix)
{
    if (activeSimdPath() == SimdPath::Avx2)
    {
        mixPartsAvx2(n, parts, count, ringSource, ringVolume, mix);
        return;
    }
    bool held = true;
    for (int p = 0; p < count; ++p)
        held = held && parts[p].weightHeld;
    if (count == 3)
        held ? mixPartsOf<3, true>(n, parts, ringSource, ringVolume, mix)
             : mixPartsOf<3, false>(n, parts, ringSource, ringVolume, mix);
    else if (count == 2)
        held ? mixPartsOf<2, true>(n, parts, ringSource, ringVolume, mix)
             : mixPartsOf<2, false>(n, parts, ringSource, ringVolume, mix);
    else if (count == 1)
        held ? mixPartsOf<1, true>(n, parts, ringSource, ringVolume, mix)
             : mixPartsOf<1, false>(n, parts, ringSource, ringVolume, mix);
}

void Voice::planControl(const SynthEngine& e, VoiceControlPlan& plan)
{
    for (int s = 0; s < kNumModSources; ++s)
        plan.usedSource[s] = 0;
    for (int k = 0; k < kModSlots; ++k)
        if (e.modDest[k] != 0 && e.modSource[k] >= 0 && e.modSource[k] < kNumModSources)
            plan.usedSource[e.modSource[k]] = 1;
    for (int d = 0; d < kNumModDestinations; ++d)
        plan.writes[d] = false;
    for (int k = 0; k < kModSlots; ++k)
        if (modSlotComplete(e.modSource[k], e.modDest[k])) plan.writes[e.modDest[k]] = true;
    for (int s = 0; s < kSmoothedParams; ++s)
        plan.writes[modIndex(kGlidingInto[s])] |= !e.smootherSettled[s];
    static_assert(sizeof(kOscillatorInputs) == sizeof(plan.oscillatorInputs));
    plan.oscillatorInputCount = 0;
    for (ModDestination d : kOscillatorInputs)
        if (plan.writes[modIndex(d)]) plan.oscillatorInputs[plan.oscillatorInputCount++] = d;
    plan.slotCount = 0;
    for (int k = 0; k < kModSlots; ++k)
        if (modSlotComplete(e.modSource[k], e.modDest[k]))
            plan.slots[plan.slotCount++] = {
                static_cast<int8_t>(k),
                k > 0 && e.modDest[k - 1] == modIndex(ModDestination::ModNextAmt) &&
                    e.modSource[k - 1] > 0 && e.modSource[k - 1] < kNumModSources};
    const float bend = e.pitchBend * e.bendAmt;
    plan.pitchFactor[0] = pitchFactor(e.osc1Semi, e.osc1Detune, bend);
    plan.pitchFactor[1] = pitchFactor(e.osc2Semi, e.osc2Detune, bend);
    plan.pitchFactor[2] = pitchFactor(e.osc3Semi, e.osc3Detune, bend);
}

void Voice::listOscillatorReads(const Oscillator& o, int n, ReadList& list)
{
    // The control steps fall kControlPeriod four-times-rate samples apart,
    // the first when the countdown runs out (at once when it already has).
    const int total = kOversampling * n;
    const int first = o.countdown > 0 ? o.countdown : 0;
    if (first >= total)
        list.setSteps(0, n > 0 ? n : 1, n);
    else
        list.setSteps(first / kOversampling, kControlPeriod / kOversampling, n);
}

const ReadList* Voice::readsOf(ModDestination d, int n)
{
    // Bit k + 1 of listsMade: oscillator k's list; bit 4: the pitch's.
    const auto oscillator = [&](int k)
    {
        if ((listsMade & (2 << k)) == 0) listOscillatorReads(osc[k], n, oscillatorReads[k]);
        listsMade |= 2 << k;
        return &oscillatorReads[k];
    };
    switch (d)
    {
    case ModDestination::Pitch:
        if ((listsMade & 16) == 0)
        {
            pitchReads = *oscillator(0);
            pitchReads.unite(*oscillator(1));
            pitchReads.unite(*oscillator(2));
            listsMade |= 16;
        }
        return &pitchReads;
    case ModDestination::PitchOsc2:
    case ModDestination::Clone2:
        return oscillator(1);
    case ModDestination::PitchOsc3:
    case ModDestination::Clone3:
        return oscillator(2);
    case ModDestination::FMLevel:
    case ModDestination::Clone1:
        return oscillator(0);
    case ModDestination::ModNextAmt:
        return &firstSampleOnly; // the next slot's amount takes the source's first sample
    default:
        if (!readAtControlStepsOnly(d)) return nullptr;
        if (filterReadsFor != n) listFilterBankReads(n, filterReads);
        filterReadsFor = n;
        return &filterReads;
    }
}

const ReadList& Voice::sourceReads(const SynthEngine& e, ModSource source, int n, ReadList& scratch)
{
    const ReadList* first = nullptr;
    bool several = false;
    scratch.clear();
    for (int k = 0; k < kModSlots; ++k)
        if (e.modSource[k] == modIndex(source) && modSlotComplete(e.modSource[k], e.modDest[k]))
        {
            const ReadList* reads = readsOf(static_cast<ModDestination>(e.modDest[k]), n);
            if (reads == nullptr)
            {
                scratch.setEvery();
                return scratch;
            }
            if (first == nullptr)
                first = reads;
            else
            {
                if (!several) scratch.unite(*first);
                several = true;
                scratch.unite(*reads);
            }
        }
    return first != nullptr && !several ? *first : scratch;
}

int Voice::envelopesToRender(Envelope** list, const uint8_t* usedSource)
{
    if (leader != nullptr) return 0;
    int count = 0;
    list[count++] = &ampEnv;
    list[count++] = &filterEnv;
    if (usedSource[modIndex(ModSource::Env1)]) list[count++] = &env1;
    return count;
}

void Voice::beginRender(int n, const VoiceControlPlan& plan)
{
    SynthEngine& e = *engine;
    const uint8_t* usedSource = plan.usedSource;

    if (leader == nullptr) vectorPad.render(n);
    const Voice& lead = stackLeader();

    // Who reads which samples this render: the destinations are written,
    // and the MultiEnvs read, only there. The lists are made when asked for.
    listsMade = 0;
    for (int m = 0; m < 2; ++m)
    {
        const ModSource s = m == 0 ? ModSource::MultiEnv1 : ModSource::MultiEnv2;
        MultiEnvPlayer& player = m == 0 ? multiEnv1 : multiEnv2;
        const bool free = m == 0 ? e.multiEnv1Free : e.multiEnv2Free;
        multiEnvPacked[m] = nullptr;
        if (!usedSource[modIndex(s)] || free) continue;
        ReadList scratch;
        const ReadList& reads = sourceReads(e, s, n, scratch);
        if (reads.every())
            player.render(n);
        else if (&reads != &scratch)
        {
            // One slot reads it, at its destination's reads: the values
            // packed in their list's order.
            player.renderCompact(n, reads.at, reads.count);
            multiEnvPacked[m] = &reads;
        }
        else
            player.render(n, reads.at, reads.count);
    }

    dest.reset(n);
    const bool gliding = glide.current != glide.target;
    if (gliding && !plan.writes[modIndex(ModDestination::Pitch)])
        dest.readOnlyAt(ModDestination::Pitch, readsOf(ModDestination::Pitch, n));
    for (int k = 0; k < plan.oscillatorInputCount; ++k)
        dest.readOnlyAt(plan.oscillatorInputs[k], readsOf(plan.oscillatorInputs[k], n));
    if (e.envMod != 0.5f)
    {
        float held;
        if (heldOver(lead.filterEnv, n, held))
            dest.writeScaledHeld(ModDestination::Cutoff, held, envModShaped);
        else
            dest.writeScaled(ModDestination::Cutoff, lead.filterEnv.output.out, envModShaped);
    }
    if (gliding) glide.render(n);
    for (int s = 0; s < kSmoothedParams; ++s)
        if (!e.smootherSettled[s])
            dest.writeScaled(kGlidingInto[s], e.smoother(static_cast<SmoothedParam>(s)).output.out,
                             1.0f);
    // Still gliding after this render's steps.
    if (glide.current != glide.target)
        dest.writeScaled(ModDestination::Pitch, glide.output.out, 1.0f);
    // The amplitude starts as the amplitude envelope (see applyModSlots).
    {
        float held;
        if (heldOver(lead.ampEnv, n, held)) dest.writeConstant(ModDestination::Amp, held);
    }
    applyModSlots(plan, dest);
    dest.finish();

    const float f1 = plan.pitchFactor[0] * freq;
    const float f2 = plan.pitchFactor[1] * (e.osc2KeyTracked ? freq : kFixedPitchHz);
    const float f3 = plan.pitchFactor[2] * (e.osc3KeyTracked ? freq : kFixedPitchHz);

    // Every field set one by one (a cleared record, then its fields, costs a
    // string store before the field stores). A field added to the record
    // must be set here too.
    static_assert(sizeof(VoiceBlockParams) == 176, "every field of the record is set below");
    VoiceBlockParams& record = filterRecord;
    record.pitchMod = dest.buffer(ModDestination::Pitch);
    record.frequency = 0.0f;
    record.oscPitchMod = nullptr;
    record.cutoffKeyscale = (static_cast<float>(note) - kKeyscaleLowestNote) /
                            kKeyscaleSpanSemitones * e.filterKeyscale;
    record.cutoff = {dest.buffer(ModDestination::Cutoff),
                     e.modWheelToCutoff * e.modWheel +
                         (e.settled(SmoothedParam::Cutoff) ? e.cutoff : 0.0f)};
    record.cutoff2 = {dest.buffer(ModDestination::Cutoff2),
                      e.settled(SmoothedParam::Cutoff2) ? e.cutoff2 : 0.0f};
    record.resonance = {dest.buffer(ModDestination::Resonance), e.resonance};
    record.resonance2 = {dest.buffer(ModDestination::Resonance2), e.resonance2};
    record.filterMix = {dest.buffer(ModDestination::FilterMix),
                        e.settled(SmoothedParam::FilterMix) ? e.filterMix : 0.0f};
    record.fmInput = nullptr;
    record.fmDepth = {};
    record.clone = {};
    record.pan = {dest.buffer(ModDestination::Pan),
                  (e.settled(SmoothedParam::Pan) ? e.pan : 0.0f) + unisonPan};
    record.syncFrequency = f1;
    record.invert = 0;
    record.sync = 0;
    record.fullRate = 0;

    const bool ring = e.osc3Ringmod != 0;
    const bool fm = e.osc2FM > 0.0f || dest.isWritten(ModDestination::FMLevel);
    fullRate[0] = fm || ring;
    fullRate[1] = sync2 || fm || ring;
    fullRate[2] = ring || sync3;

    oscRuns[1] = e.osc2Vol > 0.0f || fm;
    if (oscRuns[1])
    {
        VoiceBlockParams& r = oscRecord[1];
        r = record;
        r.frequency = f2;
        r.oscPitchMod = dest.buffer(ModDestination::PitchOsc2);
        r.clone = {dest.buffer(ModDestination::Clone2), e.clone2};
        r.invert = e.osc2Invert;
        r.sync = sync2;
        r.fullRate = fullRate[1];
    }
    else
        silence(osc[1], n);

    oscRuns[0] = e.osc1Vol != 0.0f;
    if (oscRuns[0])
    {
        VoiceBlockParams& r = oscRecord[0];
        r = record;
        r.frequency = f1;
        r.clone = {dest.buffer(ModDestination::Clone1), e.clone1};
        r.fullRate = fullRate[0];
        // Sized now, so that the modulator's buffer stays where it is.
        osc[1].output.grow(kOversampling * n);
        r.fmInput = osc[1].output.out;
        r.fmDepth = {dest.buffer(ModDestination::FMLevel),
                     e.settled(SmoothedParam::FM) ? e.osc2FM : 0.0f};
    }
    else
        silence(osc[0], n);

    // When it neither sounds nor rings, the third oscillator's buffer is
    // not read: it is left as it is.
    oscRuns[2] = e.osc3Vol > 0.0f || ring;
    if (oscRuns[2])
    {
        VoiceBlockParams& r = oscRecord[2];
        r = record;
        r.frequency = f3;
        r.oscPitchMod = dest.buffer(ModDestination::PitchOsc3);
        r.clone = {dest.buffer(ModDestination::Clone3), e.clone3};
        r.invert = e.osc3Invert;
        r.sync = sync3;
        r.fullRate = fullRate[2];
    }
}

bool Voice::heldOver(const Envelope& envelope, int n, float& value)
{
    if (envelope.heldSamples < n) return false;
    value = envelope.heldValue;
    return true;
}

const float* Voice::amplitude() const
{
    return dest.isWritten(ModDestination::Amp) ? dest.buffer(ModDestination::Amp)
                                               : stackLeader().ampEnv.output.out;
}

void Voice::finishRender(int n, float* first, float* second)
{
    SynthEngine& e = *engine;
    const Voice& lead = stackLeader();

    const VoiceBlockParams& record = filterRecord;
    const bool ring = e.osc3Ringmod != 0;
    const bool silentRing = ring && e.osc1Vol == 0.0f && e.osc2Vol == 0.0f;
    const bool allSilent = e.osc1Vol == 0.0f && e.osc2Vol == 0.0f && e.osc3Vol == 0.0f;
    if (!silentRing && !allSilent)
    {
        // A destination whose buffer holds one value over the render goes
        // to the bank as that value (its buffer was not rewritten).
        const auto steady = [&](ModDestination d, ModInput in)
        {
            const HeldDestination& h = heldDestinations[modIndex(d)];
            if (in.mod == nullptr || h.samples < n) return in;
            return d == ModDestination::FilterMix ? VoiceFilterBank::heldFilterMix(in, h.value)
                                                  : VoiceFilterBank::heldInput(in, h.value);
        };
        ModInput cutoff = record.cutoff;
        cutoff.value += record.cutoffKeyscale;
        e.filterBank.addVoice(n, osc[0].output.out, &filterState,
                              steady(ModDestination::Cutoff, cutoff),
                              steady(ModDestination::Cutoff2, record.cutoff2),
                              steady(ModDestination::Resonance, record.resonance),
                              steady(ModDestination::Resonance2, record.resonance2),
                              steady(ModDestination::FilterMix, record.filterMix),
                              steady(ModDestination::Pan, record.pan), amplitude(), first, second);
    }

    if (dest.isWritten(ModDestination::Multi1Speed))
        multiEnv1.setLength(std::exp2(-4.0f * dest.buffer(ModDestination::Multi1Speed)[0]) *
                            e.multiEnv1Length);
    if (dest.isWritten(ModDestination::Multi2Speed))
        multiEnv2.setLength(std::exp2(-4.0f * dest.buffer(ModDestination::Multi2Speed)[0]) *
                            e.multiEnv2Length);

    if (lead.ampEnv.stage == EnvOff)
    {
        active = 0;
        note = 0;
    }
}

// The mix on AVX2: two host samples per vector, each element through the
// same products and sums, in the same order, as mixPartsOf. Only raw
// intrinsics below the target switch (an inline helper of a header built
// here for AVX2 could stand in for its baseline copy elsewhere), and no
// FMA, so that every product is rounded before it is added. Every shuffle
// stays inside the 128-bit halves (one host sample's four lanes each), which
// costs a cycle less than a crossing one.
#include "dsp/Avx2TargetBegin.h"
namespace
{
// Mix samples at to at + 7, ring modulated by their ringSource samples
// where Ring says so.
template <bool Ring>
inline __m256 ringModulatedAvx2(__m256 sum, const float* ringSource, int at, __m256 volume,
                                __m256 dry)
{
    if constexpr (!Ring) return sum;
    const __m256 carrier =
        _mm256_add_ps(_mm256_loadu_ps(ringSource + at), _mm256_set1_ps(1.000001f));
    return _mm256_add_ps(
        _mm256_mul_ps(_mm256_mul_ps(carrier, _mm256_add_ps(sum, _mm256_set1_ps(0.00001f))), volume),
        _mm256_mul_ps(dry, sum));
}

// Four host samples a step in two vectors. The four gain-weight products of
// a part in one product over both halves, each half then spreads weight i
// (first vector) and i + 2 (second) or i + 1 and i + 3 over its lanes; with
// Held weights the one product gain times weight[0] stands for all of them.
// The half-rate parts' odd samples are masked to +0 only when some part is
// at half rate (Masked).
template <int Count, bool Ring, bool Masked, bool Held>
void mixWholeAvx2(int n, const Voice::MixPart* parts, const float* ringSource, float ringVolume,
                  float* mix)
{
    const __m256 allLanes = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    const __m256 evenLanes = _mm256_castsi256_ps(_mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0));
    // Held apart from parts: the stores into mix could otherwise stand for
    // stores into them, and every step would load them again.
    const float* samples[Count];
    const float* weight[Count];
    __m256 gain[Count], keep[Count];
    for (int p = 0; p < Count; ++p)
    {
        samples[p] = parts[p].samples;
        weight[p] = parts[p].weight;
        gain[p] = _mm256_set1_ps(Held ? parts[p].gain * parts[p].weight[0] : parts[p].gain);
        keep[p] = parts[p].evenOnly ? evenLanes : allLanes;
    }
    const __m256i firstPair = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const __m256i secondPair = _mm256_setr_epi32(2, 2, 2, 2, 3, 3, 3, 3);
    const __m256 volume = _mm256_set1_ps(ringVolume), dry = _mm256_set1_ps(1.0f - ringVolume);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m256 first = _mm256_setzero_ps(), second = _mm256_setzero_ps();
        for (int p = 0; p < Count; ++p)
        {
            __m256 firstWeights = gain[p], secondWeights = gain[p];
            if constexpr (!Held)
            {
                const __m256 weights = _mm256_mul_ps(
                    gain[p], _mm256_broadcast_ps(reinterpret_cast<const __m128*>(weight[p] + i)));
                firstWeights = _mm256_permutevar_ps(weights, firstPair);
                secondWeights = _mm256_permutevar_ps(weights, secondPair);
            }
            __m256 low = _mm256_loadu_ps(samples[p] + 4 * i);
            __m256 high = _mm256_loadu_ps(samples[p] + 4 * i + 8);
            if constexpr (Masked)
            {
                low = _mm256_and_ps(keep[p], low);
                high = _mm256_and_ps(keep[p], high);
            }
            first = _mm256_add_ps(first, _mm256_mul_ps(low, firstWeights));
            second = _mm256_add_ps(second, _mm256_mul_ps(high, secondWeights));
        }
        _mm256_storeu_ps(mix + 4 * i,
                         ringModulatedAvx2<Ring>(first, ringSource, 4 * i, volume, dry));
        _mm256_storeu_ps(mix + 4 * i + 8,
                         ringModulatedAvx2<Ring>(second, ringSource, 4 * i + 8, volume, dry));
    }
    mixTail(i, n, parts, Count, ringSource, ringVolume, mix);
}

// Every part at half rate, no ring modulation: only the even samples are
// worked, eight of them (four host samples) in one vector, and the odd
// samples of the mix are stored as the +0 that their masked sum is (each
// masked product is +-0, and +0 plus +-0 is +0; an infinite or NaN weight,
// which would make it NaN, leaves the even samples infinite or NaN anyway).
// Held weights as in mixWholeAvx2.
template <int Count, bool Held> void mixEvenAvx2(int n, const Voice::MixPart* parts, float* mix)
{
    const float* samples[Count];
    const float* weight[Count];
    __m256 gain[Count];
    for (int p = 0; p < Count; ++p)
    {
        samples[p] = parts[p].samples;
        weight[p] = parts[p].weight;
        gain[p] = _mm256_set1_ps(Held ? parts[p].gain * parts[p].weight[0] : parts[p].gain);
    }
    // The even samples of host samples i and i + 2 in the low half, of
    // i + 1 and i + 3 in the high half, two of each.
    const __m256i spread = _mm256_setr_epi32(0, 0, 2, 2, 1, 1, 3, 3);
    const __m256 zero = _mm256_setzero_ps();
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        __m256 sum = _mm256_setzero_ps();
        for (int p = 0; p < Count; ++p)
        {
            __m256 weights = gain[p];
            if constexpr (!Held)
                weights = _mm256_permutevar_ps(
                    _mm256_mul_ps(gain[p], _mm256_broadcast_ps(
                                               reinterpret_cast<const __m128*>(weight[p] + i))),
                    spread);
            const __m256 even =
                _mm256_shuffle_ps(_mm256_loadu_ps(samples[p] + 4 * i),
                                  _mm256_loadu_ps(samples[p] + 4 * i + 8), _MM_SHUFFLE(2, 0, 2, 0));
            sum = _mm256_add_ps(sum, _mm256_mul_ps(even, weights));
        }
        _mm256_storeu_ps(mix + 4 * i, _mm256_unpacklo_ps(sum, zero));
        _mm256_storeu_ps(mix + 4 * i + 8, _mm256_unpackhi_ps(sum, zero));
    }
    mixTail(i, n, parts, Count, nullptr, 0.0f, mix);
}

template <int Count>
void mixPartsOfAvx2(int n, const Voice::MixPart* parts, const float* ringSource, float ringVolume,
                    float* mix)
{
    bool someHalf = false, allHalf = true, held = true;
    for (int p = 0; p < Count; ++p)
    {
        someHalf = someHalf || parts[p].evenOnly;
        allHalf = allHalf && parts[p].evenOnly;
        held = held && parts[p].weightHeld;
    }
    // The ring modulation (rare) takes the weights as they come.
    if (ringSource != nullptr)
    {
        if (someHalf)
            mixWholeAvx2<Count, true, true, false>(n, parts, ringSource, ringVolume, mix);
        else
            mixWholeAvx2<Count, true, false, false>(n, parts, ringSource, ringVolume, mix);
    }
    else if (allHalf && held)
        mixEvenAvx2<Count, true>(n, parts, mix);
    else if (allHalf)
        mixEvenAvx2<Count, false>(n, parts, mix);
    else if (someHalf && held)
        mixWholeAvx2<Count, false, true, true>(n, parts, nullptr, ringVolume, mix);
    else if (someHalf)
        mixWholeAvx2<Count, false, true, false>(n, parts, nullptr, ringVolume, mix);
    else if (held)
        mixWholeAvx2<Count, false, false, true>(n, parts, nullptr, ringVolume, mix);
    else
        mixWholeAvx2<Count, false, false, false>(n, parts, nullptr, ringVolume, mix);
}

void mixPartsAvx2(int n, const Voice::MixPart* parts, int count, const float* ringSource,
                  float ringVolume, float* mix)
{
    if (count == 3)
        mixPartsOfAvx2<3>(n, parts, ringSource, ringVolume, mix);
    else if (count == 2)
        mixPartsOfAvx2<2>(n, parts, ringSource, ringVolume, mix);
    else if (count == 1)
        mixPartsOfAvx2<1>(n, parts, ringSource, ringVolume, mix);
}
} // namespace
#include "dsp/Avx2TargetEnd.h"
