// Skin folder, colour and bitmap files.
#include "editor/SkinFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

void composeSkinFolder(const InstallSettings& settings, char (&folder)[kSkinPathSize])
{
    std::string path(settings.installDir, strnlen(settings.installDir, kInstallPathSize));
    path.append("QMSkins/");
    path.append(settings.currentSkinDir, strnlen(settings.currentSkinDir, kInstallPathSize));
    path.append("/");
    // Cut at the buffer's end: an over-long folder gives names that do not
    // open, hence placeholders.
    const size_t length = std::min(path.size(), sizeof folder - 1);
    std::memcpy(folder, path.data(), length);
    folder[length] = '\0';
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
