// Preset files chosen in the editor's dialogs.
#include "editor/PresetFiles.h"

#include <sys/stat.h>

#include <cstring>
#include <strings.h>

char gEnvFileName[kMultiEnvNameSize] = {};

namespace
{
bool endsInEnv(const std::string& name)
{
    return name.size() >= 3 && strcasecmp(name.c_str() + name.size() - 3, "env") == 0;
}

bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool fitsNameBuffer(const std::string& name)
{
    return !name.empty() && name.size() < size_t(kMultiEnvNameSize) &&
           name.find('\0') == std::string::npos;
}

void remember(const std::string& name)
{
    std::memcpy(gEnvFileName, name.c_str(), name.size() + 1);
}
} // namespace

std::string presetSaveName(const std::string& chosen)
{
    return endsInEnv(chosen) ? chosen : chosen + ".env";
}

PresetFileOutcome openPresetFile(MultiEnvPlayer& player, const std::string& chosen)
{
    if (!fitsNameBuffer(chosen)) return PresetFileOutcome::Refused;
    remember(chosen);
    return player.load(gEnvFileName) ? PresetFileOutcome::Done : PresetFileOutcome::Failed;
}

PresetFileOutcome savePresetFile(MultiEnvPlayer& player, const std::string& chosen)
{
    const std::string name = presetSaveName(chosen);
    if (!fitsNameBuffer(chosen) || !fitsNameBuffer(name)) return PresetFileOutcome::Refused;
    if (name != chosen && exists(name))
    {
        remember(name);
        return PresetFileOutcome::ConfirmReplace;
    }
    remember(chosen);
    return player.save(gEnvFileName) ? PresetFileOutcome::Done : PresetFileOutcome::Failed;
}
