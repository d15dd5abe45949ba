#include "plugin/ParameterRouting.h"

#include "dsp/Tables.h"
#include "engine/SynthEngine.h"
#include "plugin/ParameterTable.h"

#include <cmath>

namespace
{
uint8_t onByte(bool on)
{
    return on ? 1 : 0;
}

float powerOfTen(double exponent)
{
    return static_cast<float>(std::pow(10.0, exponent));
}

// Parameters 31 to 36 and 37 to 42 drive the two MultiEnv players alike.
void routeMultiEnv(SynthEngine& engine, MultiEnvPlayer& player, float& lengthField, int offset,
                   const ParameterInfo& info, float value)
{
    const float v = unitRange(value);
    switch (offset)
    {
    case 0: // Length
        lengthField = v * v;
        player.setLength(v * v);
        break;
    case 1: // Looped
        player.looped = onByte(parameterSwitchOn(info, value));
        break;
    case 2: // Releases
        player.releases = onByte(parameterSwitchOn(info, value));
        break;
    case 3: // Sync: the period follows the new mode
        player.sync = onByte(parameterSwitchOn(info, value));
        player.setLength(player.length);
        break;
    case 4:
        player.loopStart = loopStartFromValue(value);
        return;
    case 5:
        player.loopEnd = loopEndFromValue(value);
        return;
    }
    engine.updateVoiceSettings();
}

void routeEqBand(SynthEngine& engine, int32_t index, float v)
{
    const float gainDb = (v - 0.5f) * 24.0f;
    for (FX_EQ& eq : engine.eq)
    {
        if (index == EQLow)
            eq.setLow(gainDb);
        else if (index == EQMid)
            eq.setMid(gainDb);
        else
            eq.setHigh(gainDb);
    }
}
} // namespace

void routeParameter(SynthEngine& e, int32_t index, float value)
{
    if (index == XYPadX || index == XYPadY)
    {
        (index == XYPadX ? e.xyPadX : e.xyPadY).target = unitRange(value);
        return;
    }
    if (index < 0 || index >= kNumParameters) return;
    const ParameterInfo& info = kParameterTable[index];
    const float v = unitRange(value);
    const int32_t n = parameterStep(info, value);
    const uint8_t on = onByte(parameterSwitchOn(info, value));

    if (index >= MultiEnv1Length && index <= MultiEnv1LoopEnd)
        return routeMultiEnv(e, e.multiEnv1, e.multiEnv1Length, index - MultiEnv1Length, info,
                             value);
    if (index >= MultiEnv2Length && index <= MultiEnv2LoopEnd)
        return routeMultiEnv(e, e.multiEnv2, e.multiEnv2Length, index - MultiEnv2Length, info,
                             value);
    if (index >= Mod1Src && index <= Mod8Src)
    {
        e.modSource[index - Mod1Src] = n;
        return;
    }
    if (index >= Mod1Dest && index <= Mod8Dest)
    {
        e.modDest[index - Mod1Dest] = n;
        return;
    }
    if (index >= Mod1Amt && index <= Mod8Amt)
    {
        e.modAmount[index - Mod1Amt] = (v - 0.5f) * 2.0f;
        return;
    }

    switch (index)
    {
    case Cutoff2:
        e.cutoff2 = v;
        e.cutoff2Smoother.target = v;
        break;
    case FilterLinked:
        e.filterLinked = on;
        break;
    case FilterDist:
        e.filterDist = n;
        break;
    case Resonance2:
        e.resonance2 = v;
        break;
    case PhaserAmount:
        e.phaserAmount = v;
        break;
    case Pan:
        e.pan = v;
        e.panSmoother.target = v;
        break;
    case Clone1:
        e.clone1 = v;
        break;
    case Clone2:
        e.clone2 = v;
        break;
    case Clone3:
        e.clone3 = v;
        break;
    case OSC1Vol:
        e.osc1Vol = v;
        break;
    case OSC2Vol:
        e.osc2Vol = v;
        break;
    case OSC3Vol:
        e.osc3Vol = v;
        break;
    case OSC1Wave:
        e.osc1Wave = n;
        break;
    case OSC2Wave:
        e.osc2Wave = n;
        break;
    case OSC3Wave:
        e.osc3Wave = n;
        break;
    case FEnvAttack:
        e.fEnvAttack = v;
        break;
    case FEnvDecay:
        e.fEnvDecay = v;
        break;
    case FEnvSustain:
        e.fEnvSustain = v;
        break;
    case FEnvRelease:
        e.fEnvRelease = v;
        break;
    case FEnvVelocity:
        e.fEnvVelocity = v;
        break;
    case AmpAttack:
        e.ampAttack = v;
        break;
    case AmpDecay:
        e.ampDecay = v;
        break;
    case AmpSustain:
        e.ampSustain = v;
        break;
    case AmpRelease:
        e.ampRelease = v;
        break;
    case AmpVelocity:
        e.ampVelocity = v;
        break;
    case Playmode:
        e.playmode = n;
        break;
    case Portamento:
        e.portamento = paramToSamples(0.3f * v);
        break;
    case BendAmt:
        e.bendAmt = 128.0f * v - 64.0f;
        break;
    case Cutoff:
        e.cutoff = v;
        e.cutoffSmoother.target = v;
        break;
    case Resonance:
        e.resonance = v * v * v * v;
        break;
    case EnvMod:
        e.envMod = v;
        break;
    case FilterKeyscale:
        e.filterKeyscale = v;
        break;
    case FilterDrive:
        e.filterDrive = v;
        break;
    case FilterSelect:
        e.filterSelect = n;
        break;
    case ArpMode:
        e.arpMode = n;
        e.arpEnabled = onByte(n != 0);
        if (n == 0) e.allNotesOff();
        break;
    case ArpRate:
        e.arpRate = n;
        break;
    case ArpPattern:
        e.arpPattern = n;
        break;
    case ArpOctaves:
        e.arpOctaves = n;
        break;
    case ArpNoteLen:
        e.arpNoteLen = v;
        break;
    case Swing:
        e.swing = v;
        break;
    case Env1Attack:
        e.env1Attack = v;
        break;
    case Env1Decay:
        e.env1Decay = v;
        break;
    case Env1Sustain:
        e.env1Sustain = v;
        break;
    case Env1Release:
        e.env1Release = v;
        break;
    case Env1Velocity:
        e.env1Velocity = v;
        break;
    case MasterVol:
        e.masterVol = powerOfTen((v - 0.5) * 2.2);
        break;
    case OSC1Semi:
        e.osc1Semi = static_cast<float>(n);
        break;
    case OSC1Detune:
        e.osc1Detune = static_cast<float>(n);
        break;
    case OSC2Semi:
        e.osc2Semi = static_cast<float>(n);
        break;
    case OSC2Detune:
        e.osc2Detune = static_cast<float>(n);
        break;
    case OSC3Semi:
        e.osc3Semi = static_cast<float>(n);
        break;
    case OSC3Detune:
        e.osc3Detune = static_cast<float>(n);
        break;
    case DistOnOff:
        e.distOnOff = on;
        break;
    case DistDrive:
        e.distDrive = v;
        break;
    case DistTone:
        e.distTone = v;
        break;
    case PhaserOnOff:
        e.phaserOnOff = on;
        break;
    case PhaserRate:
        e.phaserRate = v * v;
        break;
    case PhaserFreq:
        e.phaserFreq = v;
        break;
    case PhaserMod:
        e.phaserMod = v;
        break;
    case PhaserFeedback:
        e.phaserFeedback = v;
        break;
    case DelayTime:
        e.delayTime = v;
        break;
    case DelayFeedback:
        e.delayFeedback = 0.95f * v;
        break;
    case DelayMix:
        e.delayMix = v;
        break;
    case DelayOnOff:
        e.delayOnOff = on;
        break;
    case DelaySync:
        e.delaySync = on;
        break;
    case ReverbOnOff:
        e.reverbOnOff = on;
        break;
    case ReverbWet:
        e.reverbWet = powerOfTen((v - 0.75) * 3.0);
        break;
    case ReverbDry:
        e.reverbDry = powerOfTen((v - 0.75) * 2.0);
        break;
    case ReverbLength:
        e.reverb.setLength(v);
        break;
    case ReverbColor:
        e.reverb.setColor(v);
        break;
    case DistBitCrush:
        e.distBitCrush = v;
        break;
    case DistRectify:
        e.distRectify = 32.0f * v + 1.0f;
        break;
    case MultiEnv1Free:
        e.multiEnv1Free = on;
        break;
    case MultiEnv2Free:
        e.multiEnv2Free = on;
        break;
    case MaxPolyphony:
        e.maxPolyphony = n;
        break;
    case ChorusOnOff:
        e.chorusOnOff = on;
        break;
    case ChorusRate:
        e.chorusRate = v * v;
        break;
    case ChorusDelay:
        e.chorusDelay = v;
        break;
    case ChorusMod:
        e.chorusMod = v;
        break;
    case ChorusFeedback:
        e.chorusFeedback = v;
        break;
    case ChorusAmount:
        e.chorusAmount = v;
        break;
    case Osc2FM:
        e.osc2FM = v;
        e.fmSmoother.target = v;
        break;
    case Osc3Ringmod:
        e.osc3Ringmod = on;
        break;
    case Osc2Sync:
        e.osc2Sync = on;
        break;
    case Osc3Sync:
        e.osc3Sync = on;
        break;
    case VectorRecord:
        e.setVectorRecord(on);
        break;
    case EQLow:
    case EQMid:
    case EQHigh:
        routeEqBand(e, index, v);
        break;
    case EQOnOff:
        e.eqOnOff = on;
        break;
    case FilterRouting:
        e.filterRouting = n;
        break;
    case VectorPlayRate:
        e.vectorPlayRate = 4.0f * v;
        break;
    case FilterMix:
        e.filterMix = v;
        e.filterMixSmoother.target = v;
        break;
    case PadX:
        e.padX = v;
        break;
    case PadY:
        e.padY = v;
        break;
    // The switch on gives the oscillator a fixed base pitch.
    case Osc2KeyTrack:
        e.osc2KeyTracked = onByte(!on);
        break;
    case Osc3KeyTrack:
        e.osc3KeyTracked = onByte(!on);
        break;
    case Osc2Invert:
        e.osc2Invert = on;
        break;
    case Osc3Invert:
        e.osc3Invert = on;
        break;
    case UnisonVoices:
        e.unisonVoices = n;
        break;
    case UnisonDetune:
        e.unisonDetune = n;
        break;
    case ModWheelToMultiEnv1:
        e.modWheelToMultiEnv1 = v;
        break;
    case ModWheelToMultiEnv2:
        e.modWheelToMultiEnv2 = v;
        break;
    case ModWheelToCutoff:
        e.modWheelToCutoff = (v - 0.5f) * 2.0f;
        break;
    default:
        return;
    }
    if (info.updatesVoices) e.updateVoiceSettings();
}
