// A PNG that shows every written bitmap of every listed skin: both pages as
// the editor would compose them (backgrounds, then each control's bitmaps in
// its place), then each bitmap enlarged with its file name, then the built-in
// bitmaps. It reads only the files on disk, through the skin index.
#pragma once

#include <string>

// False, with a message, when a listed file is missing or unreadable.
bool writeContactSheet(const std::string& pngPath, const std::string& skinsFolder,
                       const std::string& builtinFolder);
