// A temporary folder that stands in as $XDG_CONFIG_HOME for one test and
// is removed afterwards, with the old value restored.
#pragma once

#include "support/TempDir.h"

#include <filesystem>

class TempConfigHome
{
public:
    const std::filesystem::path& path() const { return folder.path(); }

private:
    TempDir folder{"qm_config"};
    ScopedEnv configHome{"XDG_CONFIG_HOME", folder.path().string()};
};
