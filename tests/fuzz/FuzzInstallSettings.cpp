// The install settings from a user's settings file and the skin index of
// any content. The input up to its first NUL byte is appended to a settings
// file that names a scratch install folder; the rest is that folder's skin
// index. Whatever they hold, the skin list stays within its bounds and the
// current skin names one of its entries.
#include "FuzzSupport.h"
#include "plugin/InstallSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace
{
std::string configFile, skinIndex, installLine;

void prepare()
{
    if (!configFile.empty()) return;
    const std::string& root = fuzz::scratchFolder();
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    std::filesystem::create_directories(root + "/config/Fernlight");
    std::filesystem::create_directories(root + "/install/QMSkins");
    configFile = root + "/config/Fernlight/Quillmont.conf";
    skinIndex = root + "/install/QMSkins/skindex.txt";
    installLine = "InstallDir=" + root + "/install\n";
}

void write(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepare();
    const auto* text = reinterpret_cast<const char*>(data);
    const size_t split = std::find(text, text + size, '\0') - text;
    write(configFile, installLine + std::string(text, split));
    write(skinIndex, split < size ? std::string(text + split + 1, size - split - 1) : "");

    InstallSettings settings;
    fuzz::require(settings.skinCount >= 1 && settings.skinCount <= kMaxSkins, "1 to 64 skins");
    fuzz::require(settings.currentSkin >= 0 && settings.currentSkin < settings.skinCount,
                  "the current skin is listed");
    for (int s = 0; s < settings.skinCount; ++s)
        fuzz::require(std::memchr(settings.skinNames[s], '\0', kSkinNameSize) != nullptr,
                      "skin names are terminated");
    fuzz::require(std::memchr(settings.installDir, '\0', kInstallPathSize) != nullptr,
                  "the install folder is terminated");
    fuzz::require(std::strcmp(settings.currentSkinDir, settings.skinNames[settings.currentSkin]) ==
                      0,
                  "the current skin's folder is its name");
    settings.setSkin(settings.skinCount - 1);
    settings.setSkin(settings.skinCount);
    fuzz::require(settings.currentSkin == settings.skinCount - 1, "an unlisted skin is ignored");
    return 0;
}
