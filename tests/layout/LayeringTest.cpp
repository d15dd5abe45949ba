// The layers of the source tree as the build links them: dsp <- fx <- engine
// <- plugin <- editor, with the platform layers beside them. A lower layer
// that includes a header of a higher one (or of a layer it must not see)
// fails here, with every offending line named. Folders that do not exist
// yet are checked as soon as they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

struct LayerRule
{
    const char* name;
    const char* folder;                  // from the source root
    std::vector<const char*> mustNotSee; // folders from the source root
};

const LayerRule kRules[] = {
    {"Dsp", "dsp", {"fx", "engine", "plugin", "editor", "platform"}},
    {"Fx", "fx", {"engine", "plugin", "editor", "platform"}},
    {"Engine", "engine", {"plugin", "editor", "platform"}},
    {"Plugin", "plugin", {"editor"}},
    {"Platform", "platform", {"dsp", "fx", "engine", "plugin", "editor"}},
};

bool isSource(const fs::path& file)
{
    const std::string extension = file.extension().string();
    for (const char* source : {".h", ".hpp", ".cpp", ".cc", ".inc", ".ipp"})
        if (extension == source) return true;
    return false;
}

// Whether `path` (relative to the root) lies inside `folder`.
bool inside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

// The file an include names, relative to the root: beside the including
// file when it is there (quoted includes only), else from the root.
fs::path includedFile(const fs::path& root, const fs::path& includer, const std::string& name,
                      bool quoted)
{
    if (quoted)
    {
        const fs::path beside = (includer.parent_path() / name).lexically_normal();
        if (fs::exists(beside)) return beside.lexically_relative(root);
    }
    return fs::path(name).lexically_normal();
}

// "file:line: includes "name"" for every include in the rule's folder, its
// subfolders included, of a folder the rule forbids.
std::vector<std::string> violations(const fs::path& root, const LayerRule& rule)
{
    std::vector<std::string> found;
    const fs::path folder = root / rule.folder;
    if (!fs::is_directory(folder)) return found;
    static const std::regex include(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file() || !isSource(entry.path())) continue;
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number)
        {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const fs::path target =
                includedFile(root, entry.path(), match[2].str(), match[1].str() == "\"");
            for (const char* forbidden : rule.mustNotSee)
                if (inside(target, forbidden))
                    found.push_back(entry.path().lexically_relative(root).string() + ":" +
                                    std::to_string(number) + ": includes " + match[0].str());
        }
    }
    return found;
}

std::string listed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

class Layering : public testing::TestWithParam<LayerRule>
{
};

TEST_P(Layering, NoLowerLayerIncludesAHigherOne)
{
    const std::vector<std::string> found = violations(QM_SOURCE_DIR, GetParam());
    EXPECT_TRUE(found.empty()) << GetParam().folder << " reaches up:" << listed(found);
}

INSTANTIATE_TEST_SUITE_P(Layers, Layering, testing::ValuesIn(kRules),
                         [](const testing::TestParamInfo<LayerRule>& info)
                         { return std::string(info.param.name); });

// The check itself, on a small tree written for it: it finds includes that
// reach up, by root path, by relative path and from a subfolder, and lets
// the allowed ones pass.
TEST(LayeringCheck, FindsEveryIncludeThatReachesUp)
{
    const fs::path root = fs::temp_directory_path() / ("qm_layering_" + std::to_string(getpid()));
    fs::remove_all(root);
    const auto write = [&root](const char* name, const char* text)
    {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << text;
    };
    write("engine/Voice.h", "#pragma once\n");
    write("editor/Window.h", "#pragma once\n");
    write("dsp/Good.h", "#include \"dsp/Other.h\"\n#include <vector>\n");
    write("dsp/Bad.cpp", "// #include \"engine/Voice.h\" is only a comment\n"
                         "#include \"dsp/Good.h\"\n"
                         "#include \"engine/Voice.h\"\n");
    write("dsp/deep/Relative.h", "  #  include \"../../engine/Voice.h\"\n");
    write("platform/gui/Toolkit.h", "#include <editor/Window.h>\n#include \"platform/os/X.h\"\n");
    write("plugin/Shell.cpp", "#include \"engine/Voice.h\"\n#include \"editor/Window.h\"\n");

    std::vector<std::string> found;
    for (const LayerRule& rule : kRules)
        for (const std::string& line : violations(root, rule))
            found.push_back(line);
    fs::remove_all(root);

    const std::vector<std::string> expected = {
        "dsp/Bad.cpp:3: includes #include \"engine/Voice.h\"",
        "dsp/deep/Relative.h:1: includes   #  include \"../../engine/Voice.h\"",
        "plugin/Shell.cpp:2: includes #include \"editor/Window.h\"",
        "platform/gui/Toolkit.h:1: includes #include <editor/Window.h>",
    };
    std::sort(found.begin(), found.end());
    std::vector<std::string> sortedExpected = expected;
    std::sort(sortedExpected.begin(), sortedExpected.end());
    EXPECT_EQ(found, sortedExpected) << listed(found);
}
} // namespace
