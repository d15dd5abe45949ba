// The pictures of a skin and the plug-in's built-in bitmaps, drawn with
// cairo at build time: knobs, buttons, switches, tracks, pad faces and the
// two page backgrounds with their cards, titles and control captions.
#pragma once

#include "editor/PageLayout.h"
#include "tools/skingen/Image.h"
#include "tools/skingen/Theme.h"

#include <string>
#include <utility>
#include <vector>

using NamedImages = std::vector<std::pair<std::string, Image>>;

// The sizes the generated skins give each bitmap.
const layout::BitmapSizes& generatedBitmapSizes();

// All bitmap files of a skin, by file name.
NamedImages paintSkin(const Theme& theme);

// Bitmap121.bmp (digit strip), Bitmap122.bmp, Bitmap123.bmp (spin arrows)
// and Bitmap128.bmp (the placeholder for a missing skin file).
NamedImages paintBuiltinBitmaps();
