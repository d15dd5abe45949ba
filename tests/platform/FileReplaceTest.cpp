// Whole-file replacement on real files in a temporary folder: the target
// holds the new contents or its old ones, never a part, and no temporary
// file stays behind whatever failed.
#include "platform/os/FileReplace.h"
#include "platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

namespace
{
namespace fs = std::filesystem;

std::string fileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

int entriesIn(const fs::path& folder)
{
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        (void)entry;
        ++count;
    }
    return count;
}

enum class Target
{
    NewFile,      // nothing there yet
    OldFile,      // a file with old contents
    Folder,       // a folder of that name: the rename must fail
    MissingParent // the folder it would live in does not exist
};

struct Case
{
    const char* name;
    Target target;
    bool writerSucceeds;
    bool expectReplaced;
};

class FileReplace : public testing::TestWithParam<Case>
{
protected:
    TempConfigHome folder;
};

TEST_P(FileReplace, LeavesTheNewFileOrTheOldOneAndNoTemporary)
{
    const Case& c = GetParam();
    fs::path path = folder.path() / "data.bin";
    if (c.target == Target::OldFile) std::ofstream(path, std::ios::binary) << "old contents";
    if (c.target == Target::Folder) fs::create_directory(path);
    if (c.target == Target::MissingParent) path = folder.path() / "missing" / "data.bin";
    const int entriesBefore = entriesIn(folder.path());

    const std::string contents(100000, 'n'); // more than one stdio buffer
    const bool replaced = replaceFile(path.c_str(), 0640,
                                      [&](FILE* file)
                                      {
                                          std::fwrite(contents.data(), 1, contents.size(), file);
                                          return c.writerSucceeds;
                                      });

    EXPECT_EQ(replaced, c.expectReplaced);
    if (c.expectReplaced)
    {
        EXPECT_EQ(fileText(path), contents);
        struct stat info
        {
        };
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_EQ(entriesIn(folder.path()), c.target == Target::NewFile ? 1 : entriesBefore);
    }
    else
    {
        if (c.target == Target::OldFile)
        {
            EXPECT_EQ(fileText(path), "old contents");
        }
        else if (c.target == Target::Folder)
        {
            EXPECT_TRUE(fs::is_directory(path));
        }
        else
        {
            EXPECT_FALSE(fs::exists(path));
        }
        EXPECT_EQ(entriesIn(folder.path()), entriesBefore) << "a temporary file was left";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FileReplace,
    testing::Values(Case{"NewFileWritten", Target::NewFile, true, true},
                    Case{"OldFileReplaced", Target::OldFile, true, true},
                    Case{"FailedWriterKeepsTheOldFile", Target::OldFile, false, false},
                    Case{"FailedWriterCreatesNothing", Target::NewFile, false, false},
                    Case{"FolderInTheWayIsKept", Target::Folder, true, false},
                    Case{"MissingFolderFails", Target::MissingParent, true, false}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(FileReplaceInput, NullOrEmptyPathIsRefused)
{
    int calls = 0;
    auto writer = [&calls](FILE*)
    {
        ++calls;
        return true;
    };
    EXPECT_FALSE(replaceFile(nullptr, 0600, writer));
    EXPECT_FALSE(replaceFile("", 0600, writer));
    EXPECT_EQ(calls, 0);
}
} // namespace
