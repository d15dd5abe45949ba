// Skin folder, colour and bitmap files.
#include "editor/SkinFiles.h"

#include <cstdio>
#include <cstring>

void composeSkinFolder(const InstallSettings& settings, char (&folder)[kSkinPathSize])
{
    // snprintf cuts at the buffer's end: an over-long folder gives names
    // that do not open, hence placeholders.
    std::snprintf(folder, sizeof folder, "%.*sQMSkins/%.*s/", kInstallPathSize,
                  settings.installDir, kInstallPathSize, settings.currentSkinDir);
}

CColor skinColourOf(const InstallSettings& settings)
{
    int skin = settings.currentSkin;
    if (skin < 0 || skin >= kMaxSkins) skin = 0;
    const uint8_t* c = settings.skinColours[skin];
    return CColor{c[0], c[1], c[2], 0};
}

void makeSkinFilePath(const char* prefix, char (&name)[kSkinPathSize])
{
    char work[kSkinPathSize];
    std::snprintf(work, sizeof work, "%s%s", prefix != nullptr ? prefix : "", name);
    std::memcpy(name, work, sizeof work);
}

CBitmap* loadSkinBitmap(const char* path)
{
    return new CBitmap(path);
}

CBitmap* loadSkinBitmap(const char* folder, const char* file)
{
    char name[kSkinPathSize];
    std::snprintf(name, sizeof name, "%s", file);
    makeSkinFilePath(folder, name);
    return loadSkinBitmap(name);
}
