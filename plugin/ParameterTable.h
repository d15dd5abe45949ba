// The table of the instrument's 155 program parameters: code name, the name
// the host shows, how a value is rounded, whether the voices are told, and the
// value a new program starts with. It holds no state and needs nothing but
// the standard library, so build-time tools can use it to write programs.
// What each parameter drives in the engine is in ParameterRouting.
#pragma once

#include "dsp/SafeMath.h"

#include <cmath>
#include <cstdint>

// Program parameters 0..154 (slots without an effect have no name here) and
// the two editor-only XY pad indices, which are never stored.
enum ParameterId : int32_t
{
    Cutoff2 = 1,
    FilterLinked = 2,
    FilterDist = 3,
    Resonance2 = 4,
    PhaserAmount = 5,
    Pan = 6,
    Clone1 = 7,
    Clone2 = 8,
    Clone3 = 9,
    OSC1Vol = 10,
    OSC2Vol = 11,
    OSC3Vol = 12,
    OSC1Wave = 13,
    OSC2Wave = 14,
    OSC3Wave = 15,
    FEnvAttack = 16,
    FEnvDecay = 17,
    FEnvSustain = 18,
    FEnvRelease = 19,
    FEnvVelocity = 20,
    AmpAttack = 21,
    AmpDecay = 22,
    AmpSustain = 23,
    AmpRelease = 24,
    AmpVelocity = 25,
    Playmode = 26,
    Portamento = 27,
    BendAmt = 29,
    MultiEnv1Length = 31,
    MultiEnv1Looped = 32,
    MultiEnv1Releases = 33,
    MultiEnv1Sync = 34,
    MultiEnv1LoopStart = 35,
    MultiEnv1LoopEnd = 36,
    MultiEnv2Length = 37,
    MultiEnv2Looped = 38,
    MultiEnv2Releases = 39,
    MultiEnv2Sync = 40,
    MultiEnv2LoopStart = 41,
    MultiEnv2LoopEnd = 42,
    Cutoff = 43,
    Resonance = 44,
    EnvMod = 45,
    FilterKeyscale = 46,
    FilterDrive = 47,
    FilterSelect = 48,
    ArpMode = 49,
    ArpRate = 50,
    ArpPattern = 51,
    ArpOctaves = 52,
    ArpNoteLen = 53,
    Swing = 54,
    Env1Attack = 55,
    Env1Decay = 56,
    Env1Sustain = 57,
    Env1Release = 58,
    Env1Velocity = 59,
    ModBank = 60,
    Mod1Src = 61,
    Mod2Src = 62,
    Mod3Src = 63,
    Mod4Src = 64,
    Mod5Src = 65,
    Mod6Src = 66,
    Mod7Src = 67,
    Mod8Src = 68,
    Mod1Dest = 69,
    Mod2Dest = 70,
    Mod3Dest = 71,
    Mod4Dest = 72,
    Mod5Dest = 73,
    Mod6Dest = 74,
    Mod7Dest = 75,
    Mod8Dest = 76,
    Mod1Amt = 77,
    Mod2Amt = 78,
    Mod3Amt = 79,
    Mod4Amt = 80,
    Mod5Amt = 81,
    Mod6Amt = 82,
    Mod7Amt = 83,
    Mod8Amt = 84,
    XYPadMode = 85,
    MasterVol = 86,
    OSC1Semi = 87,
    OSC1Detune = 88,
    OSC2Semi = 89,
    OSC2Detune = 90,
    OSC3Semi = 91,
    OSC3Detune = 92,
    DistOnOff = 93,
    DistDrive = 94,
    DistDryVol = 95,
    DistTone = 96,
    PhaserOnOff = 97,
    PhaserRate = 98,
    PhaserFreq = 99,
    PhaserMod = 100,
    PhaserFeedback = 101,
    DelayTime = 102,
    DelayFeedback = 103,
    DelayMix = 104,
    DelayOnOff = 105,
    DelaySync = 106,
    ReverbOnOff = 107,
    ReverbWet = 108,
    ReverbDry = 109,
    ReverbLength = 110,
    ReverbColor = 111,
    DistBitCrush = 115,
    DistRectify = 116,
    MultiEnv1Free = 117,
    MultiEnv2Free = 118,
    MaxPolyphony = 119,
    ChorusOnOff = 120,
    ChorusRate = 121,
    ChorusDelay = 122,
    ChorusMod = 123,
    ChorusFeedback = 124,
    ChorusAmount = 125,
    Osc2FM = 126,
    Osc3Ringmod = 127,
    Osc2Sync = 128,
    Osc3Sync = 129,
    VectorRecord = 130,
    EQLow = 131,
    EQMid = 132,
    EQHigh = 133,
    EQOnOff = 134,
    FilterRouting = 135,
    VectorPlayRate = 136,
    FilterMix = 137,
    PadX = 138,
    PadY = 139,
    Osc2KeyTrack = 142,
    Osc3KeyTrack = 143,
    Osc2Invert = 144,
    Osc3Invert = 145,
    UnisonVoices = 146,
    UnisonDetune = 147,
    ModWheelToMultiEnv1 = 152,
    ModWheelToMultiEnv2 = 153,
    ModWheelToCutoff = 154,
    XYPadX = 510,
    XYPadY = 511,
};

inline constexpr int kNumParameters = 155;

// How setParameter rounds a value v before the engine sees it.
//   Raw          v as it comes
//   Switch       stored as 1.0 when v >= 0.5, else 0.0
//   SwitchExact  stored as v; on only when v is exactly 1.0
//   SwitchAbove  stored as v; on when v > 0.5
//   Integer      n = clamp(trunc(128 v - 64), lo, hi), stored as (n + 64) / 128
//   Choice       n = clamp(trunc(32 v), lo, hi), stored as n / 32
enum class ParamQuantisation : uint8_t
{
    Raw,
    Switch,
    SwitchExact,
    SwitchAbove,
    Integer,
    Choice,
};

struct ParameterInfo
{
    const char* identifier; // code name; "Unused<index>" for slots without effect
    const char* hostName;   // what getParameterName gives
    ParamQuantisation kind;
    int32_t lo, hi;     // range of n for Integer and Choice
    bool updatesVoices; // the voices take envelope and MultiEnv settings anew
    float defaultValue; // stored by a new program
};

// The name the host sees for a parameter it should not show.
inline constexpr const char* kHiddenParameterName = "???????";

namespace parameter_table_detail
{
using Q = ParamQuantisation;
constexpr const char* kHidden = kHiddenParameterName;
constexpr ParameterInfo raw(const char* id, const char* name, float def, bool u = false)
{
    return {id, name, Q::Raw, 0, 0, u, def};
}
constexpr ParameterInfo unused(const char* id, float def = 0.0f)
{
    return {id, kHidden, Q::Raw, 0, 0, false, def};
}
constexpr ParameterInfo toggle(Q kind, const char* id, const char* name, float def, bool u = false)
{
    return {id, name, kind, 0, 0, u, def};
}
constexpr ParameterInfo integer(const char* id, const char* name, int lo, int hi, float def)
{
    return {id, name, Q::Integer, lo, hi, false, def};
}
constexpr ParameterInfo choice(const char* id, const char* name, int lo, int hi, float def)
{
    return {id, name, Q::Choice, lo, hi, false, def};
}
} // namespace parameter_table_detail

inline constexpr ParameterInfo kParameterTable[kNumParameters] = {
#define QM_PT parameter_table_detail
    QM_PT::unused("Unused0"),
    QM_PT::raw("Cutoff2", "Cutoff2", 0.5f),
    QM_PT::toggle(QM_PT::Q::Switch, "FilterLinked", "FilterLinked", 1.0f),
    QM_PT::choice("FilterDist", "FilterDist", 0, 5, 0.0f),
    QM_PT::raw("Resonance2", "Resonance2", 0.2f),
    QM_PT::raw("PhaserAmount", "PhaserAmount", 0.8f),
    QM_PT::raw("Pan", "Pan", 0.5f),
    QM_PT::raw("Clone1", "Clone1", 0.0f),
    QM_PT::raw("Clone2", "Clone2", 0.0f),
    QM_PT::raw("Clone3", "Clone3", 0.0f),
    QM_PT::raw("OSC1Vol", "OSC1Vol", 1.0f), // 10
    QM_PT::raw("OSC2Vol", "OSC2Vol", 1.0f),
    QM_PT::raw("OSC3Vol", "OSC3Vol", 1.0f),
    QM_PT::integer("OSC1Wave", "OSC1Wave", 0, 66, 0.5f),
    QM_PT::integer("OSC2Wave", "OSC2Wave", 0, 66, 0.5f),
    QM_PT::integer("OSC3Wave", "OSC3Wave", 0, 66, 0.5f),
    QM_PT::raw("FEnvAttack", "FEnvAttack", 0.0f, true),
    QM_PT::raw("FEnvDecay", "FEnvDecay", 0.3f, true),
    QM_PT::raw("FEnvSustain", "FEnvSustain", 0.5f, true),
    QM_PT::raw("FEnvRelease", "FEnvRelease", 0.5f, true),
    QM_PT::raw("FEnvVelocity", "FEnvVelocity", 0.5f, true), // 20
    QM_PT::raw("AmpAttack", "AmpAttack", 0.0f, true),
    QM_PT::raw("AmpDecay", "AmpDecay", 0.1f, true),
    QM_PT::raw("AmpSustain", "AmpSustain", 1.0f, true),
    QM_PT::raw("AmpRelease", "AmpRelease", 0.1f, true),
    QM_PT::raw("AmpVelocity", "AmpVelocity", 0.5f, true),
    QM_PT::choice("Playmode", "Playmode", 0, 3, 0.0f),
    QM_PT::raw("Portamento", "Portamento", 0.0f),
    QM_PT::unused("Unused28"),
    QM_PT::raw("BendAmt", "BendAmt", 0.515625f),
    QM_PT::unused("Unused30"), // 30
    QM_PT::raw("MultiEnv1Length", "MultiEnv1Length", 0.2f, true),
    QM_PT::toggle(QM_PT::Q::Switch, "MultiEnv1Looped", "MultiEnv1Looped", 1.0f, true),
    QM_PT::toggle(QM_PT::Q::SwitchExact, "MultiEnv1Releases", "MultiEnv1Releases", 0.0f, true),
    QM_PT::toggle(QM_PT::Q::Switch, "MultiEnv1Sync", "MultiEnv1Sync", 0.0f, true),
    QM_PT::raw("MultiEnv1LoopStart", "MultiEnv1LoopStart", 0.0f),
    QM_PT::raw("MultiEnv1LoopEnd", "MultiEnv1LoopEnd", 0.0f),
    QM_PT::raw("MultiEnv2Length", "MultiEnv2Length", 0.2f, true),
    QM_PT::toggle(QM_PT::Q::Switch, "MultiEnv2Looped", "MultiEnv2Looped", 1.0f, true),
    QM_PT::toggle(QM_PT::Q::SwitchExact, "MultiEnv2Releases", "MultiEnv2Releases", 0.0f, true),
    QM_PT::toggle(QM_PT::Q::Switch, "MultiEnv2Sync", "MultiEnv2Sync", 0.0f, true), // 40
    QM_PT::raw("MultiEnv2LoopStart", "MultiEnv2LoopStart", 0.0f),
    QM_PT::raw("MultiEnv2LoopEnd", "MultiEnv2LoopEnd", 0.0f),
    QM_PT::raw("Cutoff", "Cutoff", 1.0f),
    QM_PT::raw("Resonance", "Resonance", 0.0f),
    QM_PT::raw("EnvMod", "EnvMod", 0.7f),
    QM_PT::raw("FilterKeyscale", "Filter Keyscale", 1.0f),
    QM_PT::raw("FilterDrive", "Filter Drive", 0.5f),
    QM_PT::choice("FilterSelect", QM_PT::kHidden, 0, 10, 0.0f),
    QM_PT::choice("ArpMode", QM_PT::kHidden, 0, 6, 0.0f),
    QM_PT::choice("ArpRate", QM_PT::kHidden, 0, 8, 0.0625f), // 50
    QM_PT::integer("ArpPattern", QM_PT::kHidden, 0, 13, 0.5f),
    QM_PT::integer("ArpOctaves", QM_PT::kHidden, 0, 4, 0.515625f),
    QM_PT::raw("ArpNoteLen", "Arp Note Len", 1.0f),
    QM_PT::raw("Swing", "Swing", 0.0f),
    QM_PT::raw("Env1Attack", "Env1 Attack", 0.0f, true),
    QM_PT::raw("Env1Decay", "Env1 Decay", 0.1f, true),
    QM_PT::raw("Env1Sustain", "Env1 Sustain", 1.0f, true),
    QM_PT::raw("Env1Release", "Env1 Release", 0.3f, true),
    QM_PT::raw("Env1Velocity", "Env1 Velocity", 0.5f, true),
    QM_PT::choice("ModBank", QM_PT::kHidden, 0, 1, 0.0f), // 60
    QM_PT::choice("Mod1Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod2Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod3Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod4Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod5Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod6Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod7Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod8Src", QM_PT::kHidden, 0, 22, 0.0f),
    QM_PT::choice("Mod1Dest", QM_PT::kHidden, 0, 20, 0.0f),
    QM_PT::choice("Mod2Dest", QM_PT::kHidden, 0, 20, 0.0f), // 70
    QM_PT::choice("Mod3Dest", QM_PT::kHidden, 0, 20, 0.0f),
    QM_PT::choice("Mod4Dest", QM_PT::kHidden, 0, 20, 0.0f),
    QM_PT::choice("Mod5Dest", QM_PT::kHidden, 0, 20, 0.0f),
    QM_PT::choice("Mod6Dest", QM_PT::kHidden, 0, 20, 0.0f),
    QM_PT::choice("Mod7Dest", QM_PT::kHidden, 0, 20, 0.0f),
    QM_PT::choice("Mod8Dest", QM_PT::kHidden, 0, 20, 0.0f),
    QM_PT::raw("Mod1Amt", "Mod1Amt", 0.5f),
    QM_PT::raw("Mod2Amt", "Mod2Amt", 0.5f),
    QM_PT::raw("Mod3Amt", "Mod3Amt", 0.5f),
    QM_PT::raw("Mod4Amt", "Mod4Amt", 0.5f), // 80
    QM_PT::raw("Mod5Amt", "Mod5Amt", 0.5f),
    QM_PT::raw("Mod6Amt", "Mod6Amt", 0.5f),
    QM_PT::raw("Mod7Amt", "Mod7Amt", 0.5f),
    QM_PT::raw("Mod8Amt", "Mod8Amt", 0.5f),
    QM_PT::raw("XYPadMode", QM_PT::kHidden, 0.0f),
    QM_PT::raw("MasterVol", "MasterVol", 0.45f),
    QM_PT::integer("OSC1Semi", "OSC1Semi", -64, 64, 0.5f),
    QM_PT::integer("OSC1Detune", "OSC1Detune", -64, 64, 0.5f),
    QM_PT::integer("OSC2Semi", "OSC2Semi", -64, 64, 0.5f),
    QM_PT::integer("OSC2Detune", "OSC2Detune", -64, 64, 0.5f), // 90
    QM_PT::integer("OSC3Semi", "OSC3Semi", -64, 64, 0.5f),
    QM_PT::integer("OSC3Detune", "OSC3Detune", -64, 64, 0.5f),
    QM_PT::toggle(QM_PT::Q::Switch, "DistOnOff", "DistOnOff", 0.0f),
    QM_PT::raw("DistDrive", "DistDrive", 0.5f),
    QM_PT::raw("DistDryVol", "DistDryVol", 0.5f),
    QM_PT::raw("DistTone", "DistTone", 0.5f),
    QM_PT::toggle(QM_PT::Q::Switch, "PhaserOnOff", "PhaserOnOff", 0.0f),
    QM_PT::raw("PhaserRate", "PhaserRate", 0.2f),
    QM_PT::raw("PhaserFreq", "PhaserFreq", 0.1f),
    QM_PT::raw("PhaserMod", "PhaserMod", 0.8f), // 100
    QM_PT::raw("PhaserFeedback", "PhaserFeedback", 0.8f),
    QM_PT::raw("DelayTime", "DelayTime", 0.4f),
    QM_PT::raw("DelayFeedback", "DelayFeedback", 0.6f),
    QM_PT::raw("DelayMix", "DelayMix", 0.4f),
    QM_PT::toggle(QM_PT::Q::Switch, "DelayOnOff", "DelayOnOff", 0.0f),
    QM_PT::toggle(QM_PT::Q::SwitchAbove, "DelaySync", "DelaySync", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "ReverbOnOff", "ReverbOnOff", 0.0f),
    QM_PT::raw("ReverbWet", "ReverbWet", 0.2f),
    QM_PT::raw("ReverbDry", "ReverbDry", 0.75f),
    QM_PT::raw("ReverbLength", "ReverbLength", 0.5f), // 110
    QM_PT::raw("ReverbColor", "ReverbColor", 0.8f),
    QM_PT::unused("Unused112"),
    QM_PT::unused("Unused113"),
    QM_PT::unused("Unused114"),
    QM_PT::raw("DistBitCrush", "DistBitCrush", 0.0f),
    QM_PT::raw("DistRectify", "DistRectify", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "MultiEnv1Free", "MultiEnv1Free", 1.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "MultiEnv2Free", "MultiEnv2Free", 1.0f),
    QM_PT::integer("MaxPolyphony", QM_PT::kHidden, 0, 27, 0.6875f),
    QM_PT::toggle(QM_PT::Q::Switch, "ChorusOnOff", "ChorusOnOff", 0.0f), // 120
    QM_PT::raw("ChorusRate", "ChorusRate", 0.2f),
    QM_PT::raw("ChorusDelay", "ChorusDelay", 0.25f),
    QM_PT::raw("ChorusMod", "ChorusMod", 0.3f),
    QM_PT::raw("ChorusFeedback", "ChorusFeedback", 0.2f),
    QM_PT::raw("ChorusAmount", "ChorusAmount", 0.4f),
    QM_PT::raw("Osc2FM", "Osc2FM", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "Osc3Ringmod", "Osc3Ringmod", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "Osc2Sync", "Osc2Sync", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "Osc3Sync", "Osc3Sync", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "VectorRecord", QM_PT::kHidden, 0.0f), // 130
    QM_PT::raw("EQLow", "EQLow", 0.6f),
    QM_PT::raw("EQMid", "EQMid", 0.5f),
    QM_PT::raw("EQHigh", "EQHigh", 0.6f),
    QM_PT::toggle(QM_PT::Q::Switch, "EQOnOff", "EQOnOff", 0.0f),
    QM_PT::choice("FilterRouting", QM_PT::kHidden, 0, 1, 0.0f),
    QM_PT::raw("VectorPlayRate", "VectorPlayRate", 0.5f),
    QM_PT::raw("FilterMix", "FilterMix", 1.0f),
    QM_PT::raw("PadX", "PadX", 0.0f),
    QM_PT::raw("PadY", "PadY", 0.0f),
    QM_PT::unused("Unused140"), // 140
    QM_PT::unused("Unused141"),
    QM_PT::toggle(QM_PT::Q::Switch, "Osc2KeyTrack", "Osc2KeyTrack", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "Osc3KeyTrack", "Osc3KeyTrack", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "Osc2Invert", "Osc2Invert", 0.0f),
    QM_PT::toggle(QM_PT::Q::Switch, "Osc3Invert", "Osc3Invert", 0.0f),
    QM_PT::integer("UnisonVoices", "UnisonVoices", 0, 6, 0.0f),
    QM_PT::integer("UnisonDetune", "UnisonDetune", 0, 64, 0.578125f),
    // Indices above 147 are shown to the host without a name.
    QM_PT::unused("Unused148", 0.5f),
    QM_PT::unused("Unused149", 0.5f),
    QM_PT::unused("Unused150", 0.5f), // 150
    QM_PT::unused("Unused151", 1.0f),
    QM_PT::raw("ModWheelToMultiEnv1", QM_PT::kHidden, 0.0f),
    QM_PT::raw("ModWheelToMultiEnv2", QM_PT::kHidden, 0.0f),
    QM_PT::raw("ModWheelToCutoff", QM_PT::kHidden, 0.5f),
#undef QM_PT
};

// The table checks itself while it compiles: every ParameterId names its own
// row, and every slot without an effect is called "Unused<index>", so a row
// inserted, dropped or moved stops the build.
namespace parameter_table_detail
{
constexpr bool sameText(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool unusedRowsNumbered()
{
    constexpr const char* kPrefix = "Unused";
    for (int index = 0; index < kNumParameters; ++index)
    {
        const char* id = kParameterTable[index].identifier;
        int matched = 0;
        while (kPrefix[matched] != '\0' && id[matched] == kPrefix[matched])
            ++matched;
        if (kPrefix[matched] != '\0') continue; // a named row
        int number = 0;
        for (const char* digit = id + matched; *digit != '\0'; ++digit)
        {
            if (*digit < '0' || *digit > '9') return false;
            number = 10 * number + (*digit - '0');
        }
        if (id[matched] == '\0' || number != index) return false;
    }
    return true;
}
} // namespace parameter_table_detail

static_assert(parameter_table_detail::unusedRowsNumbered(),
              "an \"Unused\" row of kParameterTable does not carry its own index");
#define QM_ROW_NAMES_ITSELF(id)                                                                    \
    static_assert(parameter_table_detail::sameText(kParameterTable[id].identifier, #id),           \
                  "kParameterTable row " #id " is not the row of ParameterId " #id)
QM_ROW_NAMES_ITSELF(Cutoff2);
QM_ROW_NAMES_ITSELF(FilterLinked);
QM_ROW_NAMES_ITSELF(FilterDist);
QM_ROW_NAMES_ITSELF(Resonance2);
QM_ROW_NAMES_ITSELF(PhaserAmount);
QM_ROW_NAMES_ITSELF(Pan);
QM_ROW_NAMES_ITSELF(Clone1);
QM_ROW_NAMES_ITSELF(Clone2);
QM_ROW_NAMES_ITSELF(Clone3);
QM_ROW_NAMES_ITSELF(OSC1Vol);
QM_ROW_NAMES_ITSELF(OSC2Vol);
QM_ROW_NAMES_ITSELF(OSC3Vol);
QM_ROW_NAMES_ITSELF(OSC1Wave);
QM_ROW_NAMES_ITSELF(OSC2Wave);
QM_ROW_NAMES_ITSELF(OSC3Wave);
QM_ROW_NAMES_ITSELF(FEnvAttack);
QM_ROW_NAMES_ITSELF(FEnvDecay);
QM_ROW_NAMES_ITSELF(FEnvSustain);
QM_ROW_NAMES_ITSELF(FEnvRelease);
QM_ROW_NAMES_ITSELF(FEnvVelocity);
QM_ROW_NAMES_ITSELF(AmpAttack);
QM_ROW_NAMES_ITSELF(AmpDecay);
QM_ROW_NAMES_ITSELF(AmpSustain);
QM_ROW_NAMES_ITSELF(AmpRelease);
QM_ROW_NAMES_ITSELF(AmpVelocity);
QM_ROW_NAMES_ITSELF(Playmode);
QM_ROW_NAMES_ITSELF(Portamento);
QM_ROW_NAMES_ITSELF(BendAmt);
QM_ROW_NAMES_ITSELF(MultiEnv1Length);
QM_ROW_NAMES_ITSELF(MultiEnv1Looped);
QM_ROW_NAMES_ITSELF(MultiEnv1Releases);
QM_ROW_NAMES_ITSELF(MultiEnv1Sync);
QM_ROW_NAMES_ITSELF(MultiEnv1LoopStart);
QM_ROW_NAMES_ITSELF(MultiEnv1LoopEnd);
QM_ROW_NAMES_ITSELF(MultiEnv2Length);
QM_ROW_NAMES_ITSELF(MultiEnv2Looped);
QM_ROW_NAMES_ITSELF(MultiEnv2Releases);
QM_ROW_NAMES_ITSELF(MultiEnv2Sync);
QM_ROW_NAMES_ITSELF(MultiEnv2LoopStart);
QM_ROW_NAMES_ITSELF(MultiEnv2LoopEnd);
QM_ROW_NAMES_ITSELF(Cutoff);
QM_ROW_NAMES_ITSELF(Resonance);
QM_ROW_NAMES_ITSELF(EnvMod);
QM_ROW_NAMES_ITSELF(FilterKeyscale);
QM_ROW_NAMES_ITSELF(FilterDrive);
QM_ROW_NAMES_ITSELF(FilterSelect);
QM_ROW_NAMES_ITSELF(ArpMode);
QM_ROW_NAMES_ITSELF(ArpRate);
QM_ROW_NAMES_ITSELF(ArpPattern);
QM_ROW_NAMES_ITSELF(ArpOctaves);
QM_ROW_NAMES_ITSELF(ArpNoteLen);
QM_ROW_NAMES_ITSELF(Swing);
QM_ROW_NAMES_ITSELF(Env1Attack);
QM_ROW_NAMES_ITSELF(Env1Decay);
QM_ROW_NAMES_ITSELF(Env1Sustain);
QM_ROW_NAMES_ITSELF(Env1Release);
QM_ROW_NAMES_ITSELF(Env1Velocity);
QM_ROW_NAMES_ITSELF(ModBank);
QM_ROW_NAMES_ITSELF(Mod1Src);
QM_ROW_NAMES_ITSELF(Mod2Src);
QM_ROW_NAMES_ITSELF(Mod3Src);
QM_ROW_NAMES_ITSELF(Mod4Src);
QM_ROW_NAMES_ITSELF(Mod5Src);
QM_ROW_NAMES_ITSELF(Mod6Src);
QM_ROW_NAMES_ITSELF(Mod7Src);
QM_ROW_NAMES_ITSELF(Mod8Src);
QM_ROW_NAMES_ITSELF(Mod1Dest);
QM_ROW_NAMES_ITSELF(Mod2Dest);
QM_ROW_NAMES_ITSELF(Mod3Dest);
QM_ROW_NAMES_ITSELF(Mod4Dest);
QM_ROW_NAMES_ITSELF(Mod5Dest);
QM_ROW_NAMES_ITSELF(Mod6Dest);
QM_ROW_NAMES_ITSELF(Mod7Dest);
QM_ROW_NAMES_ITSELF(Mod8Dest);
QM_ROW_NAMES_ITSELF(Mod1Amt);
QM_ROW_NAMES_ITSELF(Mod2Amt);
QM_ROW_NAMES_ITSELF(Mod3Amt);
QM_ROW_NAMES_ITSELF(Mod4Amt);
QM_ROW_NAMES_ITSELF(Mod5Amt);
QM_ROW_NAMES_ITSELF(Mod6Amt);
QM_ROW_NAMES_ITSELF(Mod7Amt);
QM_ROW_NAMES_ITSELF(Mod8Amt);
QM_ROW_NAMES_ITSELF(XYPadMode);
QM_ROW_NAMES_ITSELF(MasterVol);
QM_ROW_NAMES_ITSELF(OSC1Semi);
QM_ROW_NAMES_ITSELF(OSC1Detune);
QM_ROW_NAMES_ITSELF(OSC2Semi);
QM_ROW_NAMES_ITSELF(OSC2Detune);
QM_ROW_NAMES_ITSELF(OSC3Semi);
QM_ROW_NAMES_ITSELF(OSC3Detune);
QM_ROW_NAMES_ITSELF(DistOnOff);
QM_ROW_NAMES_ITSELF(DistDrive);
QM_ROW_NAMES_ITSELF(DistDryVol);
QM_ROW_NAMES_ITSELF(DistTone);
QM_ROW_NAMES_ITSELF(PhaserOnOff);
QM_ROW_NAMES_ITSELF(PhaserRate);
QM_ROW_NAMES_ITSELF(PhaserFreq);
QM_ROW_NAMES_ITSELF(PhaserMod);
QM_ROW_NAMES_ITSELF(PhaserFeedback);
QM_ROW_NAMES_ITSELF(DelayTime);
QM_ROW_NAMES_ITSELF(DelayFeedback);
QM_ROW_NAMES_ITSELF(DelayMix);
QM_ROW_NAMES_ITSELF(DelayOnOff);
QM_ROW_NAMES_ITSELF(DelaySync);
QM_ROW_NAMES_ITSELF(ReverbOnOff);
QM_ROW_NAMES_ITSELF(ReverbWet);
QM_ROW_NAMES_ITSELF(ReverbDry);
QM_ROW_NAMES_ITSELF(ReverbLength);
QM_ROW_NAMES_ITSELF(ReverbColor);
QM_ROW_NAMES_ITSELF(DistBitCrush);
QM_ROW_NAMES_ITSELF(DistRectify);
QM_ROW_NAMES_ITSELF(MultiEnv1Free);
QM_ROW_NAMES_ITSELF(MultiEnv2Free);
QM_ROW_NAMES_ITSELF(MaxPolyphony);
QM_ROW_NAMES_ITSELF(ChorusOnOff);
QM_ROW_NAMES_ITSELF(ChorusRate);
QM_ROW_NAMES_ITSELF(ChorusDelay);
QM_ROW_NAMES_ITSELF(ChorusMod);
QM_ROW_NAMES_ITSELF(ChorusFeedback);
QM_ROW_NAMES_ITSELF(ChorusAmount);
QM_ROW_NAMES_ITSELF(Osc2FM);
QM_ROW_NAMES_ITSELF(Osc3Ringmod);
QM_ROW_NAMES_ITSELF(Osc2Sync);
QM_ROW_NAMES_ITSELF(Osc3Sync);
QM_ROW_NAMES_ITSELF(VectorRecord);
QM_ROW_NAMES_ITSELF(EQLow);
QM_ROW_NAMES_ITSELF(EQMid);
QM_ROW_NAMES_ITSELF(EQHigh);
QM_ROW_NAMES_ITSELF(EQOnOff);
QM_ROW_NAMES_ITSELF(FilterRouting);
QM_ROW_NAMES_ITSELF(VectorPlayRate);
QM_ROW_NAMES_ITSELF(FilterMix);
QM_ROW_NAMES_ITSELF(PadX);
QM_ROW_NAMES_ITSELF(PadY);
QM_ROW_NAMES_ITSELF(Osc2KeyTrack);
QM_ROW_NAMES_ITSELF(Osc3KeyTrack);
QM_ROW_NAMES_ITSELF(Osc2Invert);
QM_ROW_NAMES_ITSELF(Osc3Invert);
QM_ROW_NAMES_ITSELF(UnisonVoices);
QM_ROW_NAMES_ITSELF(UnisonDetune);
QM_ROW_NAMES_ITSELF(ModWheelToMultiEnv1);
QM_ROW_NAMES_ITSELF(ModWheelToMultiEnv2);
QM_ROW_NAMES_ITSELF(ModWheelToCutoff);
#undef QM_ROW_NAMES_ITSELF

// n of an Integer or Choice parameter (0 for the other kinds).
inline int32_t parameterStep(const ParameterInfo& info, float v)
{
    if (info.kind == ParamQuantisation::Integer)
        return truncateClamped(128.0f * v - 64.0f, info.lo, info.hi);
    if (info.kind == ParamQuantisation::Choice) return truncateClamped(32.0f * v, info.lo, info.hi);
    return 0;
}

// The value a program stores after setParameter has rounded v.
inline float quantiseParameter(const ParameterInfo& info, float v)
{
    switch (info.kind)
    {
    case ParamQuantisation::Switch:
        return v >= 0.5f ? 1.0f : 0.0f;
    case ParamQuantisation::Integer:
        return static_cast<float>(parameterStep(info, v) + 64) / 128.0f;
    case ParamQuantisation::Choice:
        return static_cast<float>(parameterStep(info, v)) / 32.0f;
    default:
        return v;
    }
}

// Whether a switch parameter of value v (already rounded) turns its target on.
inline bool parameterSwitchOn(const ParameterInfo& info, float v)
{
    switch (info.kind)
    {
    case ParamQuantisation::SwitchExact:
        return v == 1.0f;
    case ParamQuantisation::SwitchAbove:
        return v > 0.5f;
    default:
        return v >= 0.5f;
    }
}

// A raw value as the engine may safely use it: within 0..1, NaN as 0. Stored
// values are never changed by this; only what becomes a length, rate, count
// or position in the engine passes through it.
inline float unitRange(float v)
{
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// MultiEnv loop points in 1/256 of the table from their parameter values.
inline int32_t loopStartFromValue(float v)
{
    return truncateClamped(256.0f * v, 0, 256);
}
inline int32_t loopEndFromValue(float v)
{
    const int32_t end = truncateClamped(256.0f * v, 0, 255);
    return end == 0 ? 255 : end;
}
