// qm_skingen: writes the skins and the plug-in's built-in bitmaps at build
// time, and draws a contact sheet of written skins for people to look at.
//   qm_skingen --skins <QMSkins folder> --builtin <folder>
//       one folder per skin with all its bitmaps, the skin index
//       "skindex.txt" listing them, and Bitmap121/122/123/128.bmp
//   qm_skingen --contact-sheet <file.png> <QMSkins folder> <builtin folder>
//       reads the written files back and lays them out in one PNG
#include "tools/skingen/Artwork.h"
#include "tools/skingen/ContactSheet.h"
#include "tools/skingen/Theme.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

bool writeAll(const fs::path& folder, const NamedImages& files)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (const auto& [name, image] : files)
        if (!writeBmp((folder / name).string(), image))
        {
            std::fprintf(stderr, "qm_skingen: cannot write %s\n", (folder / name).c_str());
            return false;
        }
    return true;
}

bool writeSkins(const fs::path& skinsFolder, const fs::path& builtinFolder)
{
    std::string index;
    for (const Theme* theme : kThemes)
    {
        if (!writeAll(skinsFolder / theme->folder, paintSkin(*theme))) return false;
        index += std::to_string(theme->menuColour[0]) + " " + std::to_string(theme->menuColour[1]) +
                 " " + std::to_string(theme->menuColour[2]) + " " + theme->folder + "\n";
    }
    std::ofstream file(skinsFolder / "skindex.txt", std::ios::trunc);
    file << index;
    if (!file)
    {
        std::fprintf(stderr, "qm_skingen: cannot write the skin index\n");
        return false;
    }
    return writeAll(builtinFolder, paintBuiltinBitmaps());
}

int usage()
{
    std::fprintf(stderr, "usage: qm_skingen --skins <QMSkins folder> --builtin <folder>\n"
                         "       qm_skingen --contact-sheet <file.png> <QMSkins folder> "
                         "<builtin folder>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--skins" && argc == 5 && std::string(argv[3]) == "--builtin")
        return writeSkins(argv[2], argv[4]) ? 0 : 1;
    if (mode == "--contact-sheet" && argc == 5)
        return writeContactSheet(argv[2], argv[3], argv[4]) ? 0 : 1;
    return usage();
}
