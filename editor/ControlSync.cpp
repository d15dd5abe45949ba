// Parameter-to-control and control-to-parameter rules of the editor.
#include "editor/ControlSync.h"

#include "dsp/MultiEnvPlayer.h"
#include "plugin/SynthPlugin.h"

namespace
{
// Parameters that no control shows: the unused slot 0, the loop points
// (the MultiEnv views show them), the dry level, the pad position and the
// other slots without a control.
bool hasNoControl(int32_t index)
{
    switch (index)
    {
    case 0:
    case 28:
    case 30:
    case MultiEnv1LoopStart:
    case MultiEnv1LoopEnd:
    case MultiEnv2LoopStart:
    case MultiEnv2LoopEnd:
    case 95: // DistDryVol
    case 112:
    case 113:
    case 114:
    case PadX:
    case PadY:
    case 140:
    case 141:
    case 148:
    case 149:
    case 150:
    case 151:
        return true;
    default:
        return index < 0 || index >= kNumParameters;
    }
}

// The row a banked parameter stands in, or -1 when its bank is not shown.
int shownRow(int32_t index, int32_t firstTag, int bank)
{
    const int slot = index - firstTag; // 0..7
    if (slot < 0 || slot >= 2 * kModRows) return -1;
    return slot / kModRows == bank ? slot % kModRows : -1;
}

float wholeNumber(float x)
{
    // Spin boxes and menus show whole numbers; limited so that no stored
    // value can overflow the conversion.
    return static_cast<float>(truncateClamped(x, -100000, 100000));
}
} // namespace

SyncAction syncActionFor(int32_t index, float v, int bank)
{
    if (hasNoControl(index)) return {};
    const float integerValue = v * 128.0f - 64.0f;
    switch (index)
    {
    case OSC1Wave:
    case OSC2Wave:
    case OSC3Wave:
        return {SyncTarget::WaveMenuAndSpin, -1, wholeNumber(integerValue)};
    case ArpPattern:
    case ArpOctaves:
        return {SyncTarget::SpinWhole, -1, wholeNumber(integerValue)};
    case BendAmt:
    case OSC1Semi:
    case OSC1Detune:
    case OSC2Semi:
    case OSC2Detune:
    case OSC3Semi:
    case OSC3Detune:
    case MaxPolyphony:
    case UnisonVoices:
    case UnisonDetune:
        return {SyncTarget::Spin, -1, integerValue};
    case FilterDist:
    case Playmode:
    case FilterSelect:
    case ArpMode:
    case ArpRate:
    case FilterRouting:
        return {SyncTarget::Choice, -1, v * 32.0f};
    case ModBank:
        return {SyncTarget::Bank, -1, v * 32.0f};
    case XYPadMode:
        return {SyncTarget::XYMode, -1, v * 32.0f};
    case MultiEnv1Length:
    case MultiEnv1Sync:
        return {SyncTarget::Env1Length, -1, v};
    case MultiEnv2Length:
    case MultiEnv2Sync:
        return {SyncTarget::Env2Length, -1, v};
    default:
        break;
    }
    if (index >= Mod1Src && index <= Mod8Amt)
    {
        if (index < Mod1Dest)
        {
            const int row = shownRow(index, kModRowSourceTag, bank);
            return row < 0 ? SyncAction{} : SyncAction{SyncTarget::RowSource, row, v * 32.0f};
        }
        if (index < Mod1Amt)
        {
            const int row = shownRow(index, kModRowDestTag, bank);
            return row < 0 ? SyncAction{}
                           : SyncAction{SyncTarget::RowDest, row, wholeNumber(v * 32.0f)};
        }
        const int row = shownRow(index, kModRowAmountTag, bank);
        return row < 0 ? SyncAction{} : SyncAction{SyncTarget::RowAmount, row, v};
    }
    return {SyncTarget::Single, -1, v};
}

void bankParameters(int bank, int32_t (&indices)[kBankParameterCount])
{
    const int offset = kModRows * (bank == 0 ? 0 : 1);
    for (int k = 0; k < kModRows; ++k)
    {
        indices[k] = kModRowSourceTag + offset + k;
        indices[kModRows + k] = kModRowDestTag + offset + k;
        indices[2 * kModRows + k] = kModRowAmountTag + offset + k;
    }
}

int currentBank(SynthPlugin& plugin)
{
    return modBankOf(plugin.getParameter(ModBank));
}

float controlValueFor(SynthPlugin& plugin, ControlTag tag)
{
    const TagConversion c = conversionOf(tag);
    return shownValue(c, plugin.getParameter(parameterOfTag(tag, currentBank(plugin))));
}

void sendControlValue(SynthPlugin& plugin, ControlTag tag, float w)
{
    const TagConversion c = conversionOf(tag);
    const int32_t index = parameterOfTag(tag, currentBank(plugin));
    const float value = sentValue(c, w);
    if (isReported(tag))
        plugin.setParameterAutomated(index, value);
    else
        plugin.setParameter(index, value);
}

int32_t editedParameter(SynthPlugin& plugin, ControlTag tag)
{
    if (!isReported(tag) || hasNoControl(tag)) return -1;
    return parameterOfTag(tag, currentBank(plugin));
}

PresetItem presetItemOf(float menuValue)
{
    const int item = truncateClamped(menuValue, -1, kPresetItemCount);
    return item >= 0 && item < kPresetItemCount ? static_cast<PresetItem>(item)
                                                 : PresetItem::Title;
}

void applyPresetShape(MultiEnvPlayer& player, PresetItem item)
{
    switch (item)
    {
    case PresetItem::Reset:
        player.presetRamp(0);
        break;
    case PresetItem::Sine:
        player.presetSine();
        break;
    case PresetItem::Square:
        player.presetSquare();
        break;
    case PresetItem::Triangle:
        player.presetTriangle();
        break;
    case PresetItem::Noise:
        player.presetNoise();
        break;
    case PresetItem::Title:
    case PresetItem::OpenFile:
    case PresetItem::SaveFile:
        break;
    }
}

PresetFlags presetFlags(const MultiEnvPlayer& player, PresetItem item)
{
    switch (item)
    {
    case PresetItem::Title:
    case PresetItem::Reset:
        return {0, 1};
    case PresetItem::OpenFile:
    case PresetItem::SaveFile:
        return {player.looped, player.releases};
    case PresetItem::Sine:
    case PresetItem::Square:
    case PresetItem::Triangle:
    case PresetItem::Noise:
        break;
    }
    return {1, 0};
}
