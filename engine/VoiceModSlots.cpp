// The eight modulation slots of one voice render: each slot's source is a
// per-note or controller scalar or a buffer (envelopes, MultiEnvs, XY pad,
// vector-pad weights), scaled by its amount and shaped by its destination
// before it is written into the destination's shared buffer.
#include "engine/SynthEngine.h"
#include "engine/Voice.h"

#include <cmath>

namespace
{
struct SourceValue
{
    bool isBuffer;
    const float* buffer; // the samples of a buffer source
    float scale;         // multiplies the amount
    bool held = false;   // every sample of the buffer holds heldValue
    float heldValue = 0.0f;
    // Not null: the buffer holds the source's values at this list's samples
    // packed, buffer[k] at sample at[k] (the list names every sample the
    // slot's destination is read at).
    const ReadList* packed = nullptr;
};

SourceValue bufferSource(const float* buffer, float scale = 1.0f)
{
    return {true, buffer, scale};
}

// An envelope's block, held or not.
SourceValue envelopeSource(const Envelope& envelope, int n)
{
    SourceValue src = bufferSource(envelope.output.out);
    src.held = Voice::heldOver(envelope, n, src.heldValue);
    return src;
}

// Weight k of a vector pad's block, resting or not.
SourceValue padSource(const VectorPad& pad, int k, int n)
{
    SourceValue src = bufferSource(pad.weights[k].out);
    src.held = pad.restingSamples >= n;
    src.heldValue = pad.restingValue[k];
    return src;
}

SourceValue scalarSource(float value)
{
    return {false, nullptr, value};
}
} // namespace

void Voice::applyModSlots(const VoiceControlPlan& plan, ModDestinationWriter& dest)
{
    const SynthEngine& e = *engine;
    const Voice& lead = stackLeader();
    const auto multiEnvScale = [&e](float share) { return 1.0f - share + share * e.modWheel; };

    float nextAmount = 0.0f;
    for (int j = 0; j < plan.slotCount; ++j)
    {
        const int k = plan.slots[j].number;
        const int s = e.modSource[k];
        const int d = e.modDest[k];
        SourceValue src = scalarSource(0.0f);
        switch (static_cast<ModSource>(s))
        {
        case ModSource::Amp:
            src = envelopeSource(lead.ampEnv, dest.n);
            break;
        case ModSource::MultiEnv1:
            src = bufferSource(e.multiEnv1Free ? e.multiEnv1.output.out : multiEnv1.output.out,
                               multiEnvScale(e.modWheelToMultiEnv1));
            src.packed = e.multiEnv1Free ? nullptr : multiEnvPacked[0];
            break;
        case ModSource::MultiEnv2:
            src = bufferSource(e.multiEnv2Free ? e.multiEnv2.output.out : multiEnv2.output.out,
                               multiEnvScale(e.modWheelToMultiEnv2));
            src.packed = e.multiEnv2Free ? nullptr : multiEnvPacked[1];
            break;
        case ModSource::Env1:
            src = envelopeSource(lead.env1, dest.n);
            break;
        case ModSource::PadX:
            src = bufferSource(e.xyPadX.output.out);
            break;
        case ModSource::PadY:
            src = bufferSource(e.xyPadY.output.out);
            break;
        case ModSource::Velocity:
            src = scalarSource(velocity);
            break;
        case ModSource::Random:
            src = scalarSource(2.0f * random);
            break;
        case ModSource::PolyPressure:
            src = scalarSource(polyPressure);
            break;
        case ModSource::Keyscale:
            src = scalarSource(keyscale);
            break;
        case ModSource::Modwheel:
            src = scalarSource(e.modWheel);
            break;
        case ModSource::CC2:
            src = scalarSource(e.cc2);
            break;
        case ModSource::CC3:
            src = scalarSource(e.cc3);
            break;
        case ModSource::CC4:
            src = scalarSource(e.cc4);
            break;
        case ModSource::CC5:
            src = scalarSource(e.cc5);
            break;
        case ModSource::CC6:
            src = scalarSource(e.cc6);
            break;
        case ModSource::ChPressure:
            src = scalarSource(e.channelPressure);
            break;
        case ModSource::VPad1:
            src = padSource(lead.vectorPad, 0, dest.n);
            break;
        case ModSource::VPad2:
            src = padSource(lead.vectorPad, 1, dest.n);
            break;
        case ModSource::VPad3:
            src = padSource(lead.vectorPad, 2, dest.n);
            break;
        case ModSource::FilterEnv:
            src = envelopeSource(lead.filterEnv, dest.n);
            break;
        case ModSource::NoSource:
            break;
        }
        // A buffer that was never rendered (no block size yet) drives nothing.
        if (src.isBuffer && src.buffer == nullptr) continue;
        float v = e.modAmount[k] * src.scale;
        if (plan.slots[j].takesNextAmount) v += nextAmount;

        const ModDestination target = static_cast<ModDestination>(d);
        switch (target)
        {
        case ModDestination::Pitch:
        case ModDestination::PitchOsc2:
        case ModDestination::PitchOsc3:
            v = 4.0f * v * v * v;
            break;
        case ModDestination::PhaserFreq:
        case ModDestination::ChorusTime:
            v = std::fabs(v);
            break;
        default:
            break;
        }

        if (target == ModDestination::ModNextAmt)
        {
            // Sample 0, also first of a packed list (the only sample read).
            if (src.isBuffer) v *= src.buffer[0];
        }
        else if (target == ModDestination::Amp)
        {
            // Scales the amplitude so far: at the first such slot the
            // envelope itself, written into the destination in this pass.
            // Held values give a held product.
            float base;
            const bool heldBase = dest.heldValue(ModDestination::Amp, base);
            if (heldBase && !src.isBuffer)
                dest.setHeldValue(ModDestination::Amp, base * v);
            else if (heldBase && src.held)
                dest.setHeldValue(ModDestination::Amp, base * (src.heldValue * v + 1.0f - v));
            else if (heldBase)
            {
                float* amp = dest.overwrite(ModDestination::Amp);
                for (int i = 0; i < dest.n; ++i)
                    amp[i] = base * (src.buffer[i] * v + 1.0f - v);
            }
            else
            {
                const float* from = amplitude();
                float* amp = dest.overwrite(ModDestination::Amp);
                if (src.isBuffer)
                    for (int i = 0; i < dest.n; ++i)
                        amp[i] = from[i] * (src.buffer[i] * v + 1.0f - v);
                else
                    for (int i = 0; i < dest.n; ++i)
                        amp[i] = from[i] * v;
            }
        }
        else if (target == ModDestination::Clone1 || target == ModDestination::Clone2 ||
                 target == ModDestination::Clone3)
        {
            // Clone detune centres a buffer source on 0.5: v * (source - 0.5).
            if (src.held)
                dest.writeScaledWithOffsetHeld(target, src.heldValue, v, -0.5f * v);
            else if (src.packed != nullptr)
                dest.writeScaledWithOffsetListed(target, src.buffer, *src.packed, v, -0.5f * v);
            else if (src.isBuffer)
                dest.writeScaledWithOffset(target, src.buffer, v, -0.5f * v);
            else
                dest.writeConstant(target, 0.5f * v);
        }
        else if (src.held)
            dest.writeScaledHeld(target, src.heldValue, v);
        else if (src.packed != nullptr)
            dest.writeScaledListed(target, src.buffer, *src.packed, v);
        else if (src.isBuffer)
            dest.writeScaled(target, src.buffer, v);
        else
            dest.writeConstant(target, v);
        nextAmount = v;
    }
}
