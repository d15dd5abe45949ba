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
    bool darkCaps; // captions are darker than the card
};

// A light silver panel with black knobs and lime lights; the menus' lime
// is the colour the plug-in falls back to without a skin index.
inline constexpr Theme kDefaultTheme{
    "Default",     {204, 255, 84}, rgb(0xC9CDD2), rgb(0xA9AFB7), rgb(0x2B2F35), rgb(0x16181B),
    rgb(0xDDE0E4), rgb(0xB4BAC1),  rgb(0x3E5A10), rgb(0x2F3338), rgb(0x9BE51F), rgb(0x202226),
    rgb(0x3A3E44), rgb(0xC4C9CF),  rgb(0x25292E), rgb(0x1F2A1C), rgb(0x0E130D), rgb(0x34452E),
    rgb(0xB6F04A), rgb(0xE4E8EC),  true,
};

// A dark graphite panel with amber lights.
inline constexpr Theme kMidnightTheme{
    "Midnight",    {255, 176, 64}, rgb(0x22252A), rgb(0x121417), rgb(0x30343A), rgb(0x0C0D0F),
    rgb(0x2C3036), rgb(0x3C4149),  rgb(0xFFB040), rgb(0xA9B1BB), rgb(0xFFA526), rgb(0x14161A),
    rgb(0x2E3238), rgb(0x7C838C),  rgb(0x101215), rgb(0x241A0E), rgb(0x0F0B06), rgb(0x4A3517),
    rgb(0xFFC15E), rgb(0xE8E2D6),  false,
};

inline constexpr const Theme* kThemes[] = {&kDefaultTheme, &kMidnightTheme};
