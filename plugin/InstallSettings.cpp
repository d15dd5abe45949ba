#include "plugin/InstallSettings.h"

#include "platform/os/Module.h"
#include "platform/os/RegularFile.h"
#include "platform/os/UserSettings.h"
#include "platform/vst2/AudioEffect.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
const char* const kDefaultSkinName = "Default";
const uint8_t kDefaultSkinColour[4] = {204, 255, 84, 0};

// Reads the next blank-separated word of at most capacity - 1 characters;
// the rest of a longer word is skipped. False at the end of the file.
bool readWord(FILE* file, char* word, size_t capacity)
{
    int c = std::fgetc(file);
    while (c != EOF && std::isspace(c))
        c = std::fgetc(file);
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !std::isspace(c))
    {
        if (n + 1 < capacity) word[n++] = static_cast<char>(c);
        c = std::fgetc(file);
    }
    word[n] = '\0';
    return true;
}

// A decimal colour field; only its low eight bits count.
bool readColourByte(FILE* file, uint8_t& value)
{
    char word[32];
    if (!readWord(file, word, sizeof word)) return false;
    char* end = nullptr;
    const long long number = std::strtoll(word, &end, 10);
    if (end == word || *end != '\0') return false;
    value = static_cast<uint8_t>(static_cast<unsigned long long>(number) & 0xFF);
    return true;
}

// The key exists when its settings file can be opened.
bool settingsKeyExists()
{
    char path[kInstallPathSize * 4];
    if (!settingsFilePath(kSettingsKey, path, sizeof path)) return false;
    FILE* file = openRegularFile(path);
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// "InstallDir" with a closing separator; false when missing or when the
// folder and its separator do not fit the buffer.
bool readInstallDir(char (&folder)[kInstallPathSize])
{
    char value[kInstallPathSize];
    if (!readSettingString(kSettingsKey, kInstallDirValue, value, sizeof value)) return false;
    size_t length = std::strlen(value);
    if (length == 0) return false;
    const char last = value[length - 1];
    if (last != kPathSeparator)
    {
        if (length + 2 > sizeof value) return false;
        value[length++] = kPathSeparator;
        value[length] = '\0';
    }
    std::memcpy(folder, value, length + 1);
    return true;
}

// "iCurSkin" read as a number in C notation (decimal, 0x hexadecimal,
// leading-0 octal); 0 when missing or not starting with a number.
int32_t readCurrentSkin()
{
    char text[64];
    if (!readSettingString(kSettingsKey, kCurrentSkinValue, text, sizeof text)) return 0;
    const long value = std::strtol(text, nullptr, 0);
    if (value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}
} // namespace

InstallSettings::InstallSettings()
{
    const bool keyExists = settingsKeyExists();
    if (!keyExists || !readInstallDir(installDir))
    {
        // The folder of the loaded library, so that a copied plug-in folder
        // works without any setting.
        if (!moduleFolder(installDir, sizeof installDir)) installDir[0] = '\0';
    }
    if (keyExists)
    {
        char indexPath[kInstallPathSize];
        if (composePath(indexPath, "QMSkins\\skindex.txt"))
        {
            if (FILE* file = openRegularFile(indexPath))
            {
                readSkinIndex(file);
                std::fclose(file);
            }
        }
        currentSkin = readCurrentSkin();
    }
    if (skinCount == 0)
    {
        AudioEffect::copyString(skinNames[0], kDefaultSkinName, kSkinNameSize);
        std::memcpy(skinColours[0], kDefaultSkinColour, 4);
        skinCount = 1;
        currentSkin = 0;
    }
    if (currentSkin < 0 || currentSkin >= skinCount) currentSkin = 0;
    setSkin(currentSkin);
}

void InstallSettings::setSkin(int32_t index)
{
    if (index < 0 || index >= skinCount) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", index);
    writeSettingString(kSettingsKey, kCurrentSkinValue, text);
    currentSkin = index;
    AudioEffect::copyString(currentSkinDir, skinNames[index], sizeof currentSkinDir);
}

void InstallSettings::readSkinIndex(FILE* file)
{
    while (skinCount < kMaxSkins)
    {
        uint8_t* colour = skinColours[skinCount];
        char* name = skinNames[skinCount];
        if (!readColourByte(file, colour[0]) || !readColourByte(file, colour[1]) ||
            !readColourByte(file, colour[2]) || !readWord(file, name, kSkinNameSize))
            return;
        colour[3] = 0;
        if (std::strlen(name) < 2) return;
        ++skinCount;
    }
}

bool InstallSettings::composePath(char (&path)[kInstallPathSize], const char* name) const
{
    // Without a known folder there is no path: never one relative to the
    // host's working folder.
    if (installDir[0] == '\0')
    {
        path[0] = '\0';
        return false;
    }
    return joinPath(path, sizeof path, installDir, name);
}
