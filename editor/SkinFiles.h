// Where the editor's pictures come from: the current skin's folder inside
// the install folder's "QMSkins", its colour, and bitmaps loaded from it
// (the built-in placeholder for any file that cannot be read). Every path
// is bounded to the 260-character buffers the settings use.
#pragma once

#include "platform/gui/CBitmap.h"
#include "platform/gui/GuiTypes.h"
#include "plugin/InstallSettings.h"

inline constexpr int kSkinPathSize = kInstallPathSize; // 259 characters and the NUL

// The built-in bitmaps compiled into the library.
inline constexpr int32_t kDigitStripBitmap = 121;
inline constexpr int32_t kSpinUpBitmap = 122;
inline constexpr int32_t kSpinDownBitmap = 123;
inline constexpr int32_t kMissingSkinBitmap = kMissingBitmapId;

// installDir + "QMSkins/" + currentSkinDir + "/", cut to 259 characters.
void composeSkinFolder(const InstallSettings& settings, char (&folder)[kSkinPathSize]);
// The current skin's colour.
CColor skinColourOf(const InstallSettings& settings);

// Puts `prefix` in front of the name in `name`, cutting the result to 259
// characters.
void makeSkinFilePath(const char* prefix, char (&name)[kSkinPathSize]);

// A new bitmap (one reference) of the file, or of the placeholder.
CBitmap* loadSkinBitmap(const char* path);
// The same for `folder` + `file`.
CBitmap* loadSkinBitmap(const char* folder, const char* file);
