// Where the plug-in finds its installed files and which skin it shows: the
// install folder from the user's settings ("InstallDir", else the folder of
// the loaded library), the skin list from QMSkins/skindex.txt in that folder,
// and the current skin ("iCurSkin"), which setSkin remembers. Read once per
// plug-in instance; only the current skin changes afterwards.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int kInstallPathSize = 260; // folder and file paths, NUL included
inline constexpr int kMaxSkins = 64;
inline constexpr int kSkinNameSize = 64; // 63 characters and the NUL

// The settings key and its values.
inline constexpr const char* kSettingsKey = "Software\\Fernlight\\Quillmont";
inline constexpr const char* kInstallDirValue = "InstallDir";
inline constexpr const char* kCurrentSkinValue = "iCurSkin";

struct InstallSettings
{
    char installDir[kInstallPathSize] = {}; // always ends with a separator
    int32_t skinCount = 0;                  // 1..64 after construction
    int32_t currentSkin = 0;                // 0..skinCount - 1
    char currentSkinDir[kInstallPathSize] = {};
    char skinNames[kMaxSkins][kSkinNameSize] = {};
    uint8_t skinColours[kMaxSkins][4] = {}; // red, green, blue, spare 0

    InstallSettings();

    // Makes skin index current and stores it as "iCurSkin"; an index outside
    // the list is ignored.
    void setSkin(int32_t index);

    // installDir followed by a relative name such as "QMWaveRom.dat" or
    // "QMSkins\\skindex.txt"; false (and an empty path) when it does not fit.
    bool composePath(char (&path)[kInstallPathSize], const char* name) const;

    // Reads skin entries (red green blue name) from an open index file
    // into the list, as many as are whole and named with two or more characters.
    void readSkinIndex(FILE* file);
};
