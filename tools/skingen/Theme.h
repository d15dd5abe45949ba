// The colour schemes of the generated skins. Every control of a page sits
// on a section card of one flat colour (card), so the keyed bitmaps can
// blend their edges against it; gradients live on the page background, the
// header and inside the controls.
#pragma once

#include <cstdint>

struct Rgb
{
    double r = 0, g = 0, b = 0; // 0 to 1
};

constexpr Rgb rgb(uint32_t hex)
{
    return {double((hex >> 16) & 0xFF) / 255.0, double((hex >> 8) & 0xFF) / 255.0,
            double(hex & 0xFF) / 255.0};
}

constexpr Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Theme
{
    const char* folder;      // skin folder name in QMSkins and in the skin index
    uint8_t menuColour[3];   // the index's colour: menus' and MultiEnv views' back colour
    Rgb backTop, backBottom; // page background
    Rgb headerTop, headerBottom;
    Rgb card;                                           // flat: every control sits on it
    Rgb cardLine;                                       // card border hairline
    Rgb title;                                          // section titles
    Rgb caption;                                        // control captions
    Rgb accent;                                         // lit LEDs, pointers, marks
    Rgb knobSkirt, knobCap;                             // knob body
    Rgb metal;                                          // fader caps, switch bodies
    Rgb well;                                           // recessed displays and tracks
    Rgb screenTop, screenBottom, screenGrid, screenInk; // pad faces
    Rgb tabText;
    bool lightPanel; // a light panel: dark captions, stronger white highlights
};

// A light silver panel with black knobs and lime lights; the menus' lime
// is the colour the plug-in falls back to without a skin index.
inline constexpr Theme kDefaultTheme{
    .folder = "Default",
    .menuColour = {204, 255, 84},
    .backTop = rgb(0xC9CDD2),
    .backBottom = rgb(0xA9AFB7),
    .headerTop = rgb(0x2B2F35),
    .headerBottom = rgb(0x16181B),
    .card = rgb(0xDDE0E4),
    .cardLine = rgb(0xB4BAC1),
    .title = rgb(0x3E5A10),
    .caption = rgb(0x2F3338),
    .accent = rgb(0x9BE51F),
    .knobSkirt = rgb(0x202226),
    .knobCap = rgb(0x3A3E44),
    .metal = rgb(0xC4C9CF),
    .well = rgb(0x25292E),
    .screenTop = rgb(0x1F2A1C),
    .screenBottom = rgb(0x0E130D),
    .screenGrid = rgb(0x34452E),
    .screenInk = rgb(0xB6F04A),
    .tabText = rgb(0xE4E8EC),
    .lightPanel = true,
};

// A dark graphite panel with amber lights.
inline constexpr Theme kMidnightTheme{
    .folder = "Midnight",
    .menuColour = {255, 176, 64},
    .backTop = rgb(0x22252A),
    .backBottom = rgb(0x121417),
    .headerTop = rgb(0x30343A),
    .headerBottom = rgb(0x0C0D0F),
    .card = rgb(0x2C3036),
    .cardLine = rgb(0x3C4149),
    .title = rgb(0xFFB040),
    .caption = rgb(0xA9B1BB),
    .accent = rgb(0xFFA526),
    .knobSkirt = rgb(0x14161A),
    .knobCap = rgb(0x2E3238),
    .metal = rgb(0x7C838C),
    .well = rgb(0x101215),
    .screenTop = rgb(0x241A0E),
    .screenBottom = rgb(0x0F0B06),
    .screenGrid = rgb(0x4A3517),
    .screenInk = rgb(0xFFC15E),
    .tabText = rgb(0xE8E2D6),
    .lightPanel = false,
};

inline constexpr const Theme* kThemes[] = {&kDefaultTheme, &kMidnightTheme};
