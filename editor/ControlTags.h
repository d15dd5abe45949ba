// The tags the editor's controls carry and the value conversions that go
// with them. Tags 0..154 are parameter indices: such a control edits that
// parameter, and its conversion says what the control shows for a stored
// value and what it sends back (and whether the host hears of it). Higher
// tags name editor actions. Also the modulation-row bank arithmetic: the four
// rows keep the tags of slots 1..4 and the bank is added when sending.
#pragma once

#include "dsp/SafeMath.h"
#include "editor/PageLayout.h"
#include "plugin/ParameterTable.h"

#include <cstdint>

using ControlTag = int32_t;

// Editor actions (the page layout numbers them).
inline constexpr ControlTag kTagEnvView = layout::kTagEnvView;
inline constexpr ControlTag kTagModPageTab = layout::kTagModPageTab;
inline constexpr ControlTag kTagMainPageTab = layout::kTagMainPageTab;
inline constexpr ControlTag kTagEnv1Presets = layout::kTagEnv1Presets;
inline constexpr ControlTag kTagEnv2Presets = layout::kTagEnv2Presets;
inline constexpr ControlTag kTagXYPad = layout::kTagXYPad;
inline constexpr ControlTag kTagSkinMenu = layout::kTagSkinMenu;
inline constexpr ControlTag kTagProgramName = layout::kTagProgramName;
inline constexpr ControlTag kTagProgramMenu = layout::kTagProgramMenu;
inline constexpr ControlTag kTagVectorPad = layout::kTagVectorPad;

// The parts of a spin box report to the spin box only.
inline constexpr ControlTag kTagSpinUp = 0;
inline constexpr ControlTag kTagSpinDown = 1;
inline constexpr ControlTag kTagSpinDigits = 2;

enum class TagConversion : uint8_t
{
    Direct,       // shows v; sends v, reported to the host
    Integer,      // shows 128 v - 64; sends (w + 64) / 128, unreported
    Choice,       // shows 32 v; sends w / 32, unreported
    BankedChoice, // as Choice, on parameter tag + 4 bank
    BankedDirect, // as Direct, on parameter tag + 4 bank
};

// The four rows of the matrix show slots 1..4 (bank 0) or 5..8 (bank 1).
inline constexpr int kModRows = 4;
inline constexpr int kModRowSourceTag = Mod1Src; // 61..64
inline constexpr int kModRowDestTag = Mod1Dest;  // 69..72
inline constexpr int kModRowAmountTag = Mod1Amt; // 77..80

constexpr TagConversion conversionOf(ControlTag tag)
{
    switch (tag)
    {
    case OSC1Wave:
    case OSC2Wave:
    case OSC3Wave:
    case BendAmt:
    case ArpPattern:
    case ArpOctaves:
    case OSC1Semi:
    case OSC1Detune:
    case OSC2Semi:
    case OSC2Detune:
    case OSC3Semi:
    case OSC3Detune:
    case MaxPolyphony:
    case UnisonVoices:
    case UnisonDetune:
        return TagConversion::Integer;
    case FilterDist:
    case Playmode:
    case FilterSelect:
    case ArpMode:
    case ArpRate:
    case ModBank:
    case XYPadMode:
    case FilterRouting:
        return TagConversion::Choice;
    default:
        break;
    }
    if (tag >= kModRowSourceTag && tag < kModRowSourceTag + kModRows)
        return TagConversion::BankedChoice;
    if (tag >= kModRowDestTag && tag < kModRowDestTag + kModRows)
        return TagConversion::BankedChoice;
    if (tag >= kModRowAmountTag && tag < kModRowAmountTag + kModRows)
        return TagConversion::BankedDirect;
    return TagConversion::Direct;
}

// True when a control of this tag reports its changes to the host.
constexpr bool isReported(ControlTag tag)
{
    if (tag < 0 || tag >= kNumParameters) return false;
    const TagConversion c = conversionOf(tag);
    return c == TagConversion::Direct || c == TagConversion::BankedDirect;
}

// The bank the rows show for a stored ModBank value: trunc(32 m), kept to
// the two banks there are so that no value can point past slot 8.
inline int modBankOf(float modBankValue)
{
    return truncateClamped(32.0f * modBankValue, 0, 1);
}

// The parameter a control of this tag edits with the rows in `bank`.
constexpr int32_t parameterOfTag(ControlTag tag, int bank)
{
    const TagConversion c = conversionOf(tag);
    const bool banked = c == TagConversion::BankedChoice || c == TagConversion::BankedDirect;
    return banked ? tag + kModRows * bank : tag;
}

// What a control of the tag shows for the stored value v of its parameter.
constexpr float shownValue(TagConversion c, float v)
{
    switch (c)
    {
    case TagConversion::Integer:
        return v * 128.0f - 64.0f;
    case TagConversion::Choice:
    case TagConversion::BankedChoice:
        return v * 32.0f;
    case TagConversion::Direct:
    case TagConversion::BankedDirect:
        break;
    }
    return v;
}

// The parameter value a control of the conversion sends for its value w.
constexpr float sentValue(TagConversion c, float w)
{
    switch (c)
    {
    case TagConversion::Integer:
        return (w + 64.0f) / 128.0f;
    case TagConversion::Choice:
    case TagConversion::BankedChoice:
        return w / 32.0f;
    case TagConversion::Direct:
    case TagConversion::BankedDirect:
        break;
    }
    return w;
}
