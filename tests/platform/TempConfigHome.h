// A temporary folder that stands in as $XDG_CONFIG_HOME for one test and
// is removed afterwards, with the old value restored.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

class TempConfigHome
{
public:
    TempConfigHome()
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qm_config_XXXXXX").string();
        if (mkdtemp(pattern.data())) folder = pattern;
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) previous = old;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~TempConfigHome()
    {
        if (previous)
            setenv("XDG_CONFIG_HOME", previous->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TempConfigHome(const TempConfigHome&) = delete;
    TempConfigHome& operator=(const TempConfigHome&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
    std::optional<std::string> previous;
};
