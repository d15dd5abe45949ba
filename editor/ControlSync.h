// The editor's two directions of parameter traffic, free of any window
// code: which control shows a stored parameter and with what value (the
// answer to the plug-in's after-every-change call), how a control's value
// goes back to the plug-in by its tag's conversion, and what the MultiEnv
// preset menus' items do to a player.
#pragma once

#include "editor/ControlTags.h"

#include <cstdint>

class SynthPlugin;
struct MultiEnvPlayer;

// Which control or controls show a parameter after it changed.
enum class SyncTarget : uint8_t
{
    None,            // the parameter has no control, or its row is not shown
    WaveMenuAndSpin, // the wave menu and the wave spin box, both trunc(128 v - 64)
    SpinWhole,       // a spin box, trunc(128 v - 64)
    Spin,            // a spin box, 128 v - 64
    Choice,          // a menu or switch, 32 v
    Bank,            // the bank switch, 32 v; then the shown bank is sent again
    RowSource,       // modulation row `row`'s source menu, 32 v
    RowDest,         // modulation row `row`'s destination menu, trunc(32 v)
    RowAmount,       // modulation row `row`'s amount slider, v
    XYMode,          // the XY mode menu, 32 v, and the pad's mapping trunc(32 v)
    Env1Length,      // its one control, v; then MultiEnv 1's length label
    Env2Length,      // the same for MultiEnv 2
    Single,          // its one control, v
};

struct SyncAction
{
    SyncTarget target = SyncTarget::None;
    int row = -1;       // the modulation row for the row targets
    float value = 0.0f; // what the control (or controls) gets
};

// The action for parameter `index` with stored value v while the rows show
// `bank`.
SyncAction syncActionFor(int32_t index, float v, int bank);

// The twelve parameters a bank's rows show, in the order they are sent
// again after a bank change: sources, destinations, amounts.
inline constexpr int kBankParameterCount = 3 * kModRows;
void bankParameters(int bank, int32_t (&indices)[kBankParameterCount]);

// The bank the plug-in's current ModBank value selects.
int currentBank(SynthPlugin& plugin);

// What a control of `tag` shows for the plug-in's current value.
float controlValueFor(SynthPlugin& plugin, ControlTag tag);

// Sends a control's value w by its tag's conversion: reported tags through
// the automated set, the others quietly.
void sendControlValue(SynthPlugin& plugin, ControlTag tag, float w);

// The parameter a begin or end of edit of a control with `tag` names, or -1
// when the control's changes are not reported to the host.
int32_t editedParameter(SynthPlugin& plugin, ControlTag tag);

// The MultiEnv preset menus' items.
enum class PresetItem : int
{
    Title = 0,
    Reset = 1,
    Sine = 2,
    Square = 3,
    Triangle = 4,
    Noise = 5,
    OpenFile = 6,
    SaveFile = 7,
};
inline constexpr int kPresetItemCount = 8;
inline constexpr const char* kPresetItemTexts[kPresetItemCount] = {
    "Presets..", "Reset", "Sine LFO", "Square LFO", "Tri LFO", "Noise", "Open preset", "Save preset",
};

// The item a menu value names; anything outside the list is the title.
PresetItem presetItemOf(float menuValue);

struct PresetFlags
{
    uint8_t looped;
    uint8_t releases;
};

// Writes the item's shape into the player (nothing for the title and the
// two file items).
void applyPresetShape(MultiEnvPlayer& player, PresetItem item);

// The Looped and Releases flags the item sends after its shape.
PresetFlags presetFlags(const MultiEnvPlayer& player, PresetItem item);
