// The editor's two pages as data: every control of the main page and of the
// modulation page in build order, with its class, tag, place, bitmaps and the
// settings the page builders give it, plus a short caption and the section
// cards that the skin generator paints onto the page backgrounds. Plain ints,
// enums and texts only, so that the editor's page builders and the build-time
// skin generator read the same table without any toolkit type.
#pragma once

#include "plugin/ParameterTable.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace layout
{

// Editor-only control tags; tags 0 to 154 are parameter numbers.
constexpr int kTagNone = -1; // text labels report nothing
constexpr int kTagEnvView = 502;
constexpr int kTagModPageTab = 504;
constexpr int kTagMainPageTab = 505;
constexpr int kTagEnv1Presets = 507;
constexpr int kTagEnv2Presets = 508;
constexpr int kTagXYPad = 509;
constexpr int kTagSkinMenu = 515;
constexpr int kTagProgramName = 520;
constexpr int kTagProgramMenu = 521;
constexpr int kTagVectorPad = 522;

// The rectangle the host sees; the frame is larger, what lies outside is hidden.
constexpr int kEditorWidth = 750;
constexpr int kEditorHeight = 490;
constexpr int kFrameWidth = 800;
constexpr int kFrameHeight = 600;

enum class ControlClass : uint8_t
{
    VectorPad,
    XYPad,
    MultiEnvView,
    Knob,
    OnOffButton,
    CycleSwitch,
    HorizontalSwitch,
    KickButton,
    VerticalSlider,
    HorizontalSlider,
    OptionMenu,
    SpinBox,
    TextEdit,
    TextLabel,
};

// Every bitmap file of a skin folder. The vector pad reads its three with the
// one-letter prefix in front of the names it asks for (kVectorPadPrefix).
enum class SkinBitmap : uint8_t
{
    None,
    Ui1,
    Ui2,
    Knob,
    Knob50,
    Knob75,
    KnobTick,
    ScrollHandle,
    Slider1,
    Slider2,
    ModSlider,
    ModHandle,
    OnOff,
    OnOff2,
    Checkbox,
    ModPageTab,
    MainPageTab,
    SerParSwitch,
    SourceSwitch,
    XYPad1,
    XYPad2,
    XYPad3,
    VectorTick,
    VectorFace,
    VectorMask,
    Count
};

constexpr int kNumSkinBitmaps = static_cast<int>(SkinBitmap::Count);

inline constexpr const char* kSkinBitmapFiles[kNumSkinBitmaps] = {
    nullptr,          "ui1.bmp",         "ui2.bmp",          "knob.bmp",         "knob50.bmp",
    "knob75.bmp",     "knobtick.bmp",    "scrollhandle.bmp", "slider1.bmp",      "slider2.bmp",
    "modslider.bmp",  "modhandle.bmp",   "onoff.bmp",        "onoff2.bmp",       "checkbox.bmp",
    "modpagetab.bmp", "mainpagetab.bmp", "serparswitch.bmp", "sourceswitch.bmp", "XYPad1.bmp",
    "XYPad2.bmp",     "XYPad3.bmp",      "qxytick.bmp",      "qXYPad2.bmp",      "qXYPadMask.bmp",
};

constexpr const char* skinBitmapFile(SkinBitmap b)
{
    return kSkinBitmapFiles[static_cast<int>(b)];
}

// The vector pad composes its file names as skin folder + this prefix +
// "xytick.bmp", "XYPad2.bmp" and "XYPadMask.bmp"; its mask is keyed on green.
inline constexpr const char* kVectorPadPrefix = "q";
inline constexpr const char* kVectorPadFiles[3] = {"xytick.bmp", "XYPad2.bmp", "XYPadMask.bmp"};

// Bitmaps each builder loads afresh, in load order, and the page background.
inline constexpr SkinBitmap kMainPageBitmaps[] = {
    SkinBitmap::ScrollHandle, SkinBitmap::KnobTick,   SkinBitmap::Knob,         SkinBitmap::Knob50,
    SkinBitmap::Slider2,      SkinBitmap::ModPageTab, SkinBitmap::SerParSwitch, SkinBitmap::OnOff2,
};
inline constexpr SkinBitmap kModPageBitmaps[] = {
    SkinBitmap::Slider2,     SkinBitmap::ScrollHandle, SkinBitmap::ModSlider,
    SkinBitmap::ModHandle,   SkinBitmap::Checkbox,     SkinBitmap::Slider1,
    SkinBitmap::MainPageTab, SkinBitmap::SourceSwitch, SkinBitmap::OnOff,
    SkinBitmap::KnobTick,    SkinBitmap::Knob,         SkinBitmap::Knob50,
    SkinBitmap::Knob75,
};
constexpr SkinBitmap kMainPageBackground = SkinBitmap::Ui1;
constexpr SkinBitmap kModPageBackground = SkinBitmap::Ui2;

// How a row's rectangle follows from its position.
enum class Extent : uint8_t
{
    Given,      // right and bottom are in the row
    Bitmap,     // W x H of sizeBitmap
    HalfBitmap, // W x half H of sizeBitmap: a strip of two images stacked
    Point,      // a spin box: 1 by 1; its arrows and digits lie beside it
};

// Where a menu's entries come from.
enum class MenuSource : uint8_t
{
    None,
    Fixed,           // the row's entries
    WaveNames,       // names of wave slots 0 to 65 of the engine's wave ROM
    ProgramNames,    // getProgramNameIndexed (0, i) for programs 0 to 127
    SkinNames,       // the skin list's folder names
    ModSources,      // modSourceNames (engine/ModNames.h)
    ModDestinations, // modDestinationNames (engine/ModNames.h)
};

// When a row gets its value from the plug-in's parameter.
enum class ValueWhen : uint8_t
{
    Never,      // no value (tabs, pads, views, labels, the name field)
    EveryBuild, // on every build, for a new or a kept control
    AtCreation, // only when the control is created; a kept one keeps its value
};

// Control pointers that operations other than the builders reach by name.
// ModRow* and the per-MultiEnv members take pointerIndex (row 0 to 3).
enum class NamedPointer : uint8_t
{
    None,
    VectorPad,
    ProgramNameField,
    ProgramMenu,
    SkinMenu,
    XYPad,
    XYModeMenu,
    EnvView1,
    EnvView2,
    EnvLengthLabel1,
    EnvLengthLabel2,
    Env1LoopedSwitch,
    Env1ReleasesSwitch,
    Env1SyncSwitch,
    Env2LoopedSwitch,
    Env2ReleasesSwitch,
    Env2SyncSwitch,
    Env1PresetMenu,
    Env2PresetMenu,
    BankSwitch,
    ModRowSource,
    ModRowDest,
    ModRowAmount,
};

// The kit's fonts by number.
constexpr int kFontNormal = 3;
constexpr int kFontNormalSmaller = 5;
constexpr int kFontNormalVerySmall = 6;

// Where the panel artwork puts a row's caption.
enum class CaptionSide : uint8_t
{
    None,
    Below,
    Above,
    Left,
    Right,
};

// A slider's handle travels from its left (horizontal) or top (vertical)
// edge to that edge + the background's extent + extra, less the handle's
// extent when minusHandle is set.
struct HandleRange
{
    bool minusHandle = false;
    int extra = 0;
};

struct Rect
{
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool intersects(const Rect& o) const
    {
        return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom &&
               o.top < bottom;
    }
    constexpr bool contains(const Rect& o) const
    {
        return o.left >= left && o.top >= top && o.right <= right && o.bottom <= bottom;
    }
};

struct ControlRow
{
    ControlClass cls = ControlClass::Knob;
    int tag = kTagNone;
    int left = 0, top = 0;
    int right = 0, bottom = 0; // only for Extent::Given
    Extent extent = Extent::Given;
    SkinBitmap sizeBitmap = SkinBitmap::None; // gives the size for Bitmap/HalfBitmap
    SkinBitmap background = SkinBitmap::None; // knob face, button or switch strip, slider track
    SkinBitmap handle = SkinBitmap::None;     // knob tick, slider handle
    int inset = 0;                            // knobs: setInsetValue
    HandleRange range{};                      // sliders
    bool kLeftStyle = false;   // horizontal sliders: style kLeft; vertical ones: kBottom
    bool matrixSlider = false; // setOffsetHandle (0, 0) and setFreeClick (true) each build
    ValueWhen value = ValueWhen::EveryBuild;
    // Menus.
    MenuSource menu = MenuSource::None;
    const char* const* entries = nullptr;
    int entryCount = 0;
    int itemsPerColumn = 0; // 0: the kit's default
    int horiAlign = 0;      // 0 left, 1 centred
    int font = kFontNormal;
    // Spin boxes.
    int spinMin = 0, spinMax = 0;
    bool minBeforeMax = false; // setMin before setMax (else max first)
    // Pointers used by name, the MultiEnv player (1, 2) of views and labels.
    NamedPointer pointer = NamedPointer::None;
    int pointerIndex = 0;
    int player = 0;
    // Artwork.
    const char* caption = nullptr;
    CaptionSide side = CaptionSide::None;
};

struct BitmapSize
{
    int width = 0, height = 0;
};
using BitmapSizes = std::array<BitmapSize, kNumSkinBitmaps>;

// The rectangle a row's control is created with, for the sizes of the
// skin's bitmaps as loaded (32 by 32 for a missing file).
constexpr Rect controlRect(const ControlRow& row, const BitmapSizes& sizes)
{
    const BitmapSize s = sizes[static_cast<int>(row.sizeBitmap)];
    switch (row.extent)
    {
    case Extent::Given:
        return {row.left, row.top, row.right, row.bottom};
    case Extent::Bitmap:
        return {row.left, row.top, row.left + s.width, row.top + s.height};
    case Extent::HalfBitmap:
        return {row.left, row.top, row.left + s.width, row.top + s.height / 2};
    case Extent::Point:
        return {row.left, row.top, row.left + 1, row.top + 1};
    }
    return {};
}

// A spin box draws its digits at (x, y + 2) and its arrows at x + 22 (built-in
// bitmaps: a 7 by 228 digit strip of 12 glyphs, 12 by 24 arrows of two states).
constexpr int kDigitGlyphWidth = 7;
constexpr int kDigitGlyphHeight = 19;
constexpr int kDigitGlyphCount = 12;
constexpr int kSpinArrowWidth = 12;
constexpr int kSpinArrowHeight = 12; // one state; the bitmap holds two
constexpr int kSpinArrowOffset = 22;
constexpr int kSpinBoxWidth = kSpinArrowOffset + kSpinArrowWidth;
constexpr int kSpinBoxHeight = 2 * kSpinArrowHeight;

// The area a row's control draws on: its rectangle, except for a spin box
// (digits and arrows) and for the XY pad, whose rectangle runs past the
// editor's edge.
constexpr Rect drawnRect(const ControlRow& row, const BitmapSizes& sizes)
{
    if (row.cls == ControlClass::SpinBox)
        return {row.left, row.top, row.left + kSpinBoxWidth, row.top + kSpinBoxHeight};
    Rect r = controlRect(row, sizes);
    if (r.right > kEditorWidth) r.right = kEditorWidth;
    if (r.bottom > kEditorHeight) r.bottom = kEditorHeight;
    return r;
}

struct HandleSpan
{
    int from = 0, to = 0;
};

// A slider's handle range in frame pixels (x for kLeft, y for kBottom).
constexpr HandleSpan handleSpan(const ControlRow& row, const BitmapSizes& sizes)
{
    const BitmapSize track = sizes[static_cast<int>(row.background)];
    const BitmapSize knob = sizes[static_cast<int>(row.handle)];
    const int origin = row.kLeftStyle ? row.left : row.top;
    const int extent = row.kLeftStyle ? track.width : track.height;
    const int handleExtent = row.kLeftStyle ? knob.width : knob.height;
    return {origin, origin + extent + row.range.extra - (row.range.minusHandle ? handleExtent : 0)};
}

// A card of the panel artwork: title and the area it groups; a second
// rectangle, when not empty, joins the first into one L-shaped card. The
// title sits at the card's top-left, or from titleX on when that is set.
// A small picture after a card's title.
enum class SectionIcon : uint8_t
{
    None,
    Saw,      // oscillators
    Triangle, // the vector pad's three corners
    Lowpass,  // the filter
    Envelope, // attack, decay, sustain, release
    Curve,    // a drawn MultiEnv curve
    Sine,     // modulation
    Steps,    // the arpeggiator
};

struct Section
{
    const char* title = nullptr;
    Rect box{};
    Rect extra{};
    int titleX = 0;
    SectionIcon icon = SectionIcon::None;
};

// Fixed menu entries.
inline constexpr const char* kPlaymodeEntries[] = {"Poly", "Mono1 (Fingered)", "Mono2 (Retrigs)",
                                                   "Mono3"};
inline constexpr const char* kArpModeEntries[] = {"Off",     "Up",    "Down",
                                                  "Up/Down", "Chord", "Random"};
inline constexpr const char* kArpRateEntries[] = {"1/64", "1/32", "1/16",  "3/32", "1/8",
                                                  "3/16", "1/4",  "1 2/4", "2"};
inline constexpr const char* kFilterSelectEntries[] = {
    "Lowpass",   "LP/HP",     "Hipass",    "Bandpass", "Notch", "LP/BP",
    "Formant 1", "Formant 2", "Formant 3", "Notch/BP", "HP/BP"};
inline constexpr const char* kFilterDistEntries[] = {"None",    "Light",   "Medium",
                                                     "Trashed", "Clipped", "Clipped2"};
inline constexpr const char* kXYModeEntries[] = {"+", "+/-"};
inline constexpr const char* kMultiEnvPresetEntries[] = {"Presets..",   "Reset",      "Sine LFO",
                                                         "Square LFO",  "Tri LFO",    "Noise",
                                                         "Open preset", "Save preset"};

namespace detail
{
using C = ControlClass;
using B = SkinBitmap;
using S = CaptionSide;

template <std::size_t N> constexpr int count(const char* const (&)[N])
{
    return static_cast<int>(N);
}

constexpr ControlRow knob(int tag, int x, int y, const char* caption, S side = S::Below,
                          B face = B::Knob, B size = B::Knob, int inset = 9)
{
    ControlRow r;
    r.cls = C::Knob;
    r.tag = tag;
    r.left = x;
    r.top = y;
    r.extent = Extent::Bitmap;
    r.sizeBitmap = size;
    r.background = face;
    r.handle = B::KnobTick;
    r.inset = inset;
    r.caption = caption;
    r.side = side;
    return r;
}

// Two-image strips: on/off buttons, cycle switches, horizontal switches, tabs.
constexpr ControlRow strip(C cls, int tag, int x, int y, B bitmap, const char* caption,
                           S side = S::Below, ValueWhen value = ValueWhen::EveryBuild)
{
    ControlRow r;
    r.cls = cls;
    r.tag = tag;
    r.left = x;
    r.top = y;
    r.extent = Extent::HalfBitmap;
    r.sizeBitmap = bitmap;
    r.background = bitmap;
    r.value = value;
    r.caption = caption;
    r.side = side;
    return r;
}

constexpr ControlRow menu(int tag, Rect box, MenuSource source, const char* caption, S side,
                          ValueWhen value)
{
    ControlRow r;
    r.cls = C::OptionMenu;
    r.tag = tag;
    r.left = box.left;
    r.top = box.top;
    r.right = box.right;
    r.bottom = box.bottom;
    r.menu = source;
    r.value = value;
    r.caption = caption;
    r.side = side;
    return r;
}

template <std::size_t N>
constexpr ControlRow fixedMenu(int tag, Rect box, const char* const (&entries)[N],
                               const char* caption, S side, ValueWhen value)
{
    ControlRow r = menu(tag, box, MenuSource::Fixed, caption, side, value);
    r.entries = entries;
    r.entryCount = count(entries);
    return r;
}

constexpr ControlRow spin(int tag, int x, int y, int lo, int hi, const char* caption, S side)
{
    ControlRow r;
    r.cls = C::SpinBox;
    r.tag = tag;
    r.left = x;
    r.top = y;
    r.extent = Extent::Point;
    r.spinMin = lo;
    r.spinMax = hi;
    r.caption = caption;
    r.side = side;
    return r;
}

constexpr ControlRow slider(C cls, int tag, int x, int y, B track, B handle, HandleRange range,
                            const char* caption, S side)
{
    ControlRow r;
    r.cls = cls;
    r.tag = tag;
    r.left = x;
    r.top = y;
    r.extent = Extent::Bitmap;
    r.sizeBitmap = track;
    r.background = track;
    r.handle = handle;
    r.range = range;
    r.kLeftStyle = cls == C::HorizontalSlider;
    r.caption = caption;
    r.side = side;
    return r;
}

constexpr ControlRow given(C cls, int tag, Rect box, ValueWhen value)
{
    ControlRow r;
    r.cls = cls;
    r.tag = tag;
    r.left = box.left;
    r.top = box.top;
    r.right = box.right;
    r.bottom = box.bottom;
    r.value = value;
    return r;
}

constexpr ControlRow named(ControlRow r, NamedPointer p, int index = 0)
{
    r.pointer = p;
    r.pointerIndex = index;
    return r;
}

constexpr ControlRow columns(ControlRow r, int perColumn)
{
    r.itemsPerColumn = perColumn;
    return r;
}

constexpr ControlRow withPlayer(ControlRow r, int player)
{
    r.player = player;
    return r;
}

constexpr ControlRow withFont(ControlRow r, int font)
{
    r.font = font;
    return r;
}

// Main page: knobs are the size of "knob.bmp", whichever face they show.
constexpr ControlRow mainOnOff(int tag, int x, int y, const char* caption, S side = S::Below)
{
    return strip(C::OnOffButton, tag, x, y, B::OnOff2, caption, side);
}

constexpr ControlRow modOnOff(int tag, int x, int y, const char* caption, S side = S::Below)
{
    return strip(C::OnOffButton, tag, x, y, B::OnOff, caption, side);
}

constexpr ControlRow cycle(int tag, int y, const char* caption, NamedPointer p = NamedPointer::None)
{
    return named(strip(C::CycleSwitch, tag, 287, y, B::Checkbox, caption, S::Right), p);
}

// The main page's menus get their value on every build; the wave menus list
// the wave slots, 16 per column.
constexpr ControlRow waveMenu(int tag, int y)
{
    return columns(menu(tag, {170, y, 240, y + 14}, MenuSource::WaveNames, nullptr, S::None,
                        ValueWhen::EveryBuild),
                   16);
}

constexpr ControlRow oscSpin(int tag, int x, int y, const char* caption)
{
    return spin(tag, x, y, -64, 64, caption, S::Below);
}

// Modulation matrix row k: source menu, destination menu, amount slider.
constexpr ControlRow rowSource(int k)
{
    return named(menu(Mod1Src + k, {26, 57 + 28 * k, 86, 71 + 28 * k}, MenuSource::ModSources,
                      k == 0   ? "1"
                      : k == 1 ? "2"
                      : k == 2 ? "3"
                               : "4",
                      S::Left, ValueWhen::AtCreation),
                 NamedPointer::ModRowSource, k);
}

constexpr ControlRow rowDest(int k)
{
    return named(menu(Mod1Dest + k, {94, 57 + 28 * k, 184, 71 + 28 * k},
                      MenuSource::ModDestinations, nullptr, S::None, ValueWhen::AtCreation),
                 NamedPointer::ModRowDest, k);
}

constexpr ControlRow rowAmount(int k)
{
    // The handle stops one pixel short of the track's end minus the handle.
    ControlRow r = slider(C::HorizontalSlider, Mod1Amt + k, 26, 72 + 28 * k, B::ModSlider,
                          B::ModHandle, {true, -1}, nullptr, S::None);
    r.matrixSlider = true;
    return named(r, NamedPointer::ModRowAmount, k);
}

constexpr ControlRow lengthSlider(int tag, int y)
{
    return slider(C::HorizontalSlider, tag, 290, y, B::Slider1, B::ModHandle, {true, 0}, "Length",
                  S::Below);
}

constexpr ControlRow env1Slider(int tag, int k, const char* caption)
{
    return slider(C::VerticalSlider, tag, 260 + 24 * k, 56, B::Slider2, B::ScrollHandle, {true, 0},
                  caption, S::Below);
}

constexpr ControlRow presetMenu(int tag, int y, NamedPointer p)
{
    return named(withFont(fixedMenu(tag, {355, y, 389, y + 15}, kMultiEnvPresetEntries, "Preset",
                                    S::Left, ValueWhen::AtCreation),
                          kFontNormalSmaller),
                 p);
}

constexpr ControlRow lengthLabel(Rect box, int player, NamedPointer p)
{
    return named(withPlayer(given(C::TextLabel, kTagNone, box, ValueWhen::Never), player), p);
}

constexpr ControlRow envView(Rect box, int player, NamedPointer p)
{
    return named(withPlayer(given(C::MultiEnvView, kTagEnvView, box, ValueWhen::Never), player), p);
}

constexpr ControlRow modKnob(int tag, int x, int y, const char* caption, S side = S::Below)
{
    return knob(tag, x, y, caption, side);
}

constexpr ControlRow mainProgramMenu()
{
    ControlRow r = columns(menu(kTagProgramMenu, {26, 100, 136, 115}, MenuSource::ProgramNames,
                                "Program", S::Above, ValueWhen::AtCreation),
                           16);
    r.horiAlign = 1;
    return named(r, NamedPointer::ProgramMenu);
}

constexpr ControlRow programNameField()
{
    ControlRow r = given(C::TextEdit, kTagProgramName, {26, 70, 136, 85}, ValueWhen::Never);
    r.caption = "Name";
    r.side = S::Above;
    return named(r, NamedPointer::ProgramNameField);
}

constexpr ControlRow masterVolume()
{
    // The handle stops 28 pixels short of the track's bottom, whatever its height.
    return slider(C::VerticalSlider, MasterVol, 50, 348, B::Slider2, B::ScrollHandle, {false, -28},
                  "Volume", S::Right);
}

constexpr ControlRow withMinFirst(ControlRow r)
{
    r.minBeforeMax = true;
    return r;
}
} // namespace detail

// The main page's 69 controls in build order (later rows draw on top).
inline constexpr ControlRow kMainPageRows[] = {
    detail::named(detail::given(ControlClass::VectorPad, kTagVectorPad, {359, 61, 462, 173},
                                ValueWhen::Never),
                  NamedPointer::VectorPad),
    detail::knob(Clone1, 300, 49, "Clone"),
    detail::knob(OSC1Vol, 300, 89, "Level"),
    detail::knob(Clone2, 300, 160, "Clone"),
    detail::knob(OSC2Vol, 300, 200, "Level"),
    detail::knob(Osc2FM, 340, 200, "FM"),
    detail::mainOnOff(Osc2Sync, 388, 204, "Sync"),
    detail::mainOnOff(Osc2KeyTrack, 443, 204, "Key trk"),
    detail::mainOnOff(Osc2Invert, 172, 213, "Invert", CaptionSide::Right),
    detail::knob(Clone3, 300, 267, "Clone"),
    detail::mainOnOff(Osc3Ringmod, 340, 315, "Ring"),
    detail::mainOnOff(Osc3Sync, 392, 315, "Sync"),
    detail::mainOnOff(Osc3KeyTrack, 444, 315, "Key trk"),
    detail::knob(OSC3Vol, 300, 309, "Level"),
    detail::mainOnOff(Osc3Invert, 172, 324, "Invert", CaptionSide::Right),
    detail::mainOnOff(VectorRecord, 462, 66, "Rec"),
    detail::knob(VectorPlayRate, 460, 134, "Rate"),
    detail::knob(FEnvAttack, 533, 200, "Attack"),
    detail::knob(FEnvDecay, 573, 200, "Decay"),
    detail::knob(FEnvSustain, 613, 200, "Sustain"),
    detail::knob(FEnvRelease, 653, 200, "Release"),
    detail::knob(FEnvVelocity, 693, 200, "Velocity"),
    detail::knob(AmpAttack, 533, 300, "Attack"),
    detail::knob(AmpDecay, 573, 300, "Decay"),
    detail::knob(AmpSustain, 613, 300, "Sustain"),
    detail::knob(AmpRelease, 653, 300, "Release"),
    detail::knob(AmpVelocity, 693, 300, "Velocity"),
    detail::knob(Cutoff, 541, 67, "Cutoff"),
    detail::knob(Resonance, 581, 67, "Reso"),
    detail::knob(EnvMod, 621, 67, "Env", CaptionSide::Below, SkinBitmap::Knob50),
    detail::knob(FilterKeyscale, 661, 67, "Key"),
    detail::knob(FilterDrive, 701, 67, "Drive", CaptionSide::Below, SkinBitmap::Knob50),
    detail::knob(Cutoff2, 541, 113, "Cutoff 2", CaptionSide::Below, SkinBitmap::Knob50),
    detail::knob(Resonance2, 581, 113, "Reso 2"),
    detail::mainOnOff(FilterLinked, 619, 118, "Link"),
    detail::strip(ControlClass::HorizontalSwitch, FilterRouting, 665, 123, SkinBitmap::SerParSwitch,
                  "Routing"),
    detail::knob(FilterMix, 701, 113, "Mix", CaptionSide::Below, SkinBitmap::Knob50),
    detail::strip(ControlClass::KickButton, kTagModPageTab, 96, 0, SkinBitmap::ModPageTab, nullptr,
                  CaptionSide::None, ValueWhen::Never),
    detail::fixedMenu(Playmode, {80, 182, 130, 196}, kPlaymodeEntries, "Mode", CaptionSide::Left,
                      ValueWhen::EveryBuild),
    detail::knob(Portamento, 33, 200, "Glide", CaptionSide::Below, SkinBitmap::Knob,
                 SkinBitmap::Knob, 10),
    detail::knob(Pan, 78, 200, "Pan", CaptionSide::Below, SkinBitmap::Knob50),
    detail::masterVolume(),
    detail::waveMenu(OSC1Wave, 60),
    detail::spin(OSC1Wave, 170, 80, 0, 65, "Wave", CaptionSide::Right),
    detail::oscSpin(OSC1Semi, 251, 59, "Semi"),
    detail::oscSpin(OSC1Detune, 251, 97, "Detune"),
    detail::waveMenu(OSC2Wave, 170),
    detail::spin(OSC2Wave, 170, 188, 0, 65, "Wave", CaptionSide::Right),
    detail::oscSpin(OSC2Semi, 251, 168, "Semi"),
    detail::oscSpin(OSC2Detune, 251, 206, "Detune"),
    detail::waveMenu(OSC3Wave, 280),
    detail::spin(OSC3Wave, 170, 300, 0, 65, "Wave", CaptionSide::Right),
    detail::oscSpin(OSC3Semi, 251, 278, "Semi"),
    detail::oscSpin(OSC3Detune, 251, 316, "Detune"),
    detail::spin(BendAmt, 23, 245, 0, 48, "Bend", CaptionSide::Right),
    detail::withMinFirst(detail::spin(MaxPolyphony, 23, 270, 2, 24, "Voices", CaptionSide::Right)),
    detail::spin(UnisonVoices, 23, 295, 0, 6, "Unison", CaptionSide::Right),
    detail::spin(UnisonDetune, 23, 320, 0, 64, "Detune", CaptionSide::Right),
    detail::fixedMenu(ArpMode, {170, 400, 230, 415}, kArpModeEntries, "Mode", CaptionSide::Above,
                      ValueWhen::EveryBuild),
    detail::fixedMenu(ArpRate, {170, 440, 230, 455}, kArpRateEntries, "Rate", CaptionSide::Above,
                      ValueWhen::EveryBuild),
    detail::spin(ArpPattern, 255, 390, 0, 13, "Pattern", CaptionSide::Below),
    detail::spin(ArpOctaves, 255, 435, 1, 4, "Octaves", CaptionSide::Below),
    detail::knob(ArpNoteLen, 350, 380, "Gate"),
    detail::knob(Swing, 350, 429, "Swing"),
    detail::programNameField(),
    detail::mainProgramMenu(),
    detail::named(detail::menu(kTagSkinMenu, {56, 458, 131, 473}, MenuSource::SkinNames, "Skin",
                               CaptionSide::Left, ValueWhen::AtCreation),
                  NamedPointer::SkinMenu),
    detail::fixedMenu(FilterSelect, {581, 49, 641, 64}, kFilterSelectEntries, "Type",
                      CaptionSide::Left, ValueWhen::EveryBuild),
    detail::fixedMenu(FilterDist, {671, 49, 731, 64}, kFilterDistEntries, "Dist", CaptionSide::Left,
                      ValueWhen::EveryBuild),
};
static_assert(std::size(kMainPageRows) == 69);

// The modulation page's 71 controls in build order.
inline constexpr ControlRow kModPageRows[] = {
    detail::envView({20, 185, 276, 313}, 1, NamedPointer::EnvView1),
    detail::envView({20, 338, 276, 466}, 2, NamedPointer::EnvView2),
    detail::env1Slider(Env1Attack, 0, "A"),
    detail::env1Slider(Env1Decay, 1, "D"),
    detail::env1Slider(Env1Sustain, 2, "S"),
    detail::env1Slider(Env1Release, 3, "R"),
    detail::env1Slider(Env1Velocity, 4, "Vel"),
    detail::rowSource(0),
    detail::rowDest(0),
    detail::rowAmount(0),
    detail::rowSource(1),
    detail::rowDest(1),
    detail::rowAmount(1),
    detail::rowSource(2),
    detail::rowDest(2),
    detail::rowAmount(2),
    detail::rowSource(3),
    detail::rowDest(3),
    detail::rowAmount(3),
    detail::cycle(MultiEnv1Looped, 223, "Loop", NamedPointer::Env1LoopedSwitch),
    detail::cycle(MultiEnv1Releases, 243, "Release", NamedPointer::Env1ReleasesSwitch),
    detail::cycle(MultiEnv1Sync, 263, "Sync", NamedPointer::Env1SyncSwitch),
    detail::cycle(MultiEnv1Free, 283, "Free"),
    detail::lengthSlider(MultiEnv1Length, 188),
    detail::cycle(MultiEnv2Looped, 377, "Loop", NamedPointer::Env2LoopedSwitch),
    detail::cycle(MultiEnv2Releases, 397, "Release", NamedPointer::Env2ReleasesSwitch),
    detail::cycle(MultiEnv2Sync, 417, "Sync", NamedPointer::Env2SyncSwitch),
    detail::cycle(MultiEnv2Free, 437, "Free"),
    detail::lengthSlider(MultiEnv2Length, 341),
    detail::strip(ControlClass::KickButton, kTagMainPageTab, 6, 0, SkinBitmap::MainPageTab, nullptr,
                  CaptionSide::None, ValueWhen::Never),
    detail::named(
        detail::given(ControlClass::XYPad, kTagXYPad, {600, 343, 856, 599}, ValueWhen::Never),
        NamedPointer::XYPad),
    detail::named(detail::fixedMenu(XYPadMode, {517, 353, 581, 367}, kXYModeEntries, "Mode",
                                    CaptionSide::Above, ValueWhen::AtCreation),
                  NamedPointer::XYModeMenu),
    detail::presetMenu(kTagEnv1Presets, 302, NamedPointer::Env1PresetMenu),
    detail::presetMenu(kTagEnv2Presets, 455, NamedPointer::Env2PresetMenu),
    detail::modOnOff(DistOnOff, 430, 57, "Distortion", CaptionSide::Right),
    detail::modKnob(DistDrive, 521, 57, "Drive"),
    detail::modKnob(DistTone, 561, 57, "Tone"),
    detail::modKnob(DistBitCrush, 601, 57, "Crush"),
    detail::modKnob(DistRectify, 641, 57, "Rectify"),
    detail::modOnOff(ChorusOnOff, 430, 100, "Chorus", CaptionSide::Right),
    detail::modKnob(ChorusDelay, 521, 100, "Delay"),
    detail::modKnob(ChorusRate, 561, 100, "Rate"),
    detail::modKnob(ChorusMod, 601, 100, "Depth"),
    detail::modKnob(ChorusFeedback, 641, 100, "Fdbk"),
    detail::knob(ChorusAmount, 681, 100, "Amount", CaptionSide::Below, SkinBitmap::Knob50),
    detail::modOnOff(PhaserOnOff, 430, 142, "Phaser", CaptionSide::Right),
    detail::modKnob(PhaserFreq, 521, 143, "Freq"),
    detail::modKnob(PhaserRate, 561, 143, "Rate"),
    detail::modKnob(PhaserMod, 601, 143, "Depth"),
    detail::modKnob(PhaserFeedback, 641, 143, "Fdbk"),
    detail::knob(PhaserAmount, 681, 143, "Amount", CaptionSide::Below, SkinBitmap::Knob50),
    detail::modOnOff(DelayOnOff, 430, 186, "Delay", CaptionSide::Right),
    detail::modKnob(DelayMix, 521, 187, "Mix"),
    detail::modKnob(DelayTime, 561, 187, "Time"),
    detail::modKnob(DelayFeedback, 601, 187, "Fdbk"),
    detail::modOnOff(DelaySync, 640, 186, "Sync"),
    detail::modOnOff(ReverbOnOff, 430, 230, "Reverb", CaptionSide::Right),
    detail::knob(ReverbWet, 521, 230, "Wet", CaptionSide::Below, SkinBitmap::Knob75),
    detail::knob(ReverbDry, 561, 230, "Dry", CaptionSide::Below, SkinBitmap::Knob75),
    detail::modKnob(ReverbLength, 601, 230, "Size"),
    detail::modKnob(ReverbColor, 641, 230, "Color"),
    detail::modOnOff(EQOnOff, 430, 273, "EQ", CaptionSide::Right),
    detail::knob(EQLow, 521, 273, "Low", CaptionSide::Below, SkinBitmap::Knob50,
                 SkinBitmap::Knob50),
    detail::knob(EQMid, 561, 273, "Mid", CaptionSide::Below, SkinBitmap::Knob50,
                 SkinBitmap::Knob50),
    detail::knob(EQHigh, 601, 273, "High", CaptionSide::Below, SkinBitmap::Knob50,
                 SkinBitmap::Knob50),
    detail::modKnob(ModWheelToMultiEnv1, 438, 350, "MEnv 1", CaptionSide::Right),
    detail::modKnob(ModWheelToMultiEnv2, 438, 390, "MEnv 2", CaptionSide::Right),
    detail::knob(ModWheelToCutoff, 438, 430, "Cutoff", CaptionSide::Right, SkinBitmap::Knob50),
    detail::lengthLabel({352, 204, 389, 218}, 1, NamedPointer::EnvLengthLabel1),
    detail::lengthLabel({352, 356, 389, 370}, 2, NamedPointer::EnvLengthLabel2),
    detail::named(detail::strip(ControlClass::HorizontalSwitch, ModBank, 204, 48,
                                SkinBitmap::SourceSwitch, "Bank", CaptionSide::Above),
                  NamedPointer::BankSwitch),
};
static_assert(std::size(kModPageRows) == 71);

// The page's own tab, painted on its background where the other page's
// kick button would be (the kick buttons are rows of the other page).
constexpr Rect kMainPageOwnTab{6, 0, 92, 22};
constexpr Rect kModPageOwnTab{96, 0, 182, 22};

// Section cards of the panel artwork.
inline constexpr Section kMainPageSections[] = {
    {"PROGRAM", {14, 30, 148, 124}},
    {"VOICE", {14, 128, 148, 482}},
    {"OSC 1", {156, 30, 346, 140}, {}, 0, SectionIcon::Saw},
    {"VECTOR", {350, 30, 500, 182}, {}, 0, SectionIcon::Triangle},
    {"OSC 2", {156, 144, 346, 248}, {330, 186, 500, 248}, 0, SectionIcon::Saw},
    {"OSC 3", {156, 252, 346, 356}, {330, 304, 500, 356}, 0, SectionIcon::Saw},
    {"ARPEGGIATOR", {156, 362, 420, 482}, {}, 0, SectionIcon::Steps},
    {"FILTER", {520, 30, 744, 162}, {}, 0, SectionIcon::Lowpass},
    {"FILTER ENVELOPE", {520, 166, 744, 250}, {}, 0, SectionIcon::Envelope},
    {"AMP ENVELOPE", {520, 264, 744, 350}, {}, 0, SectionIcon::Envelope},
};

inline constexpr Section kModPageSections[] = {
    {"MODULATION", {14, 30, 252, 170}, {}, 0, SectionIcon::Sine},
    {"ENV 1", {256, 30, 382, 170}, {}, 0, SectionIcon::Envelope},
    {"MULTIENV 1", {14, 174, 398, 322}, {}, 290, SectionIcon::Curve},
    {"MULTIENV 2", {14, 326, 398, 480}, {}, 290, SectionIcon::Curve},
    {"EFFECTS", {402, 30, 744, 322}},
    {"MOD WHEEL", {402, 326, 510, 480}},
    {"XY PAD", {514, 326, 750, 490}},
};

} // namespace layout
