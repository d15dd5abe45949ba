// What the editor does with the file a MultiEnv preset dialog handed back:
// open reads it into the player; save writes the player under that name, or
// under the name with ".env" appended. The last name chosen stays in one
// process-wide buffer that pre-fills the next dialog of either menu.
#pragma once

#include "dsp/MultiEnvPlayer.h"

#include <string>

// The last preset name chosen or saved; empty at load.
extern char gEnvFileName[kMultiEnvNameSize];

enum class PresetFileOutcome
{
    Done,            // read or written
    Failed,          // the file could not be read or written; nothing changed
    Refused,         // the name leaves no room for ".env"; no file touched
    ConfirmReplace,  // saving would replace "<name>.env" unasked: ask again for it
};

// The name save() would write for a chosen name.
std::string presetSaveName(const std::string& chosen);

// Reads the chosen file into the player.
PresetFileOutcome openPresetFile(MultiEnvPlayer& player, const std::string& chosen);

// Writes the player under the chosen name (the dialog has asked before
// replacing that name). A chosen name that gets ".env" appended and so
// names an existing file is not written: the caller asks for that name.
PresetFileOutcome savePresetFile(MultiEnvPlayer& player, const std::string& chosen);
