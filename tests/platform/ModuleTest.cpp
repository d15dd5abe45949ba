// The module folder and path joining.
#include "platform/os/Module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{

TEST(Module, FolderOfTheTestProgramHoldsIt)
{
    char folder[4096];
    ASSERT_TRUE(moduleFolder(folder, sizeof(folder)));
    std::string expected =
        std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(std::string(folder), expected);

    char tooSmall[4] = "xyz";
    EXPECT_FALSE(moduleFolder(tooSmall, sizeof(tooSmall)));
    EXPECT_STREQ(tooSmall, "");
}

TEST(Module, JoinPathUsesTheSeparatorAndNeverCuts)
{
    struct Case
    {
        const char* folder;
        const char* relative;
        const char* joined; // refused when it does not fit into 24 bytes
    };
    const Case cases[] = {
        {"/opt/qm/", "QMWaveRom.dat", "/opt/qm/QMWaveRom.dat"},
        {"/opt/qm", "QMWaveRom.dat", "/opt/qm/QMWaveRom.dat"},
        {"/opt/qm/", "QMSkins\\skindex.txt", "/opt/qm/QMSkins/skindex.txt"},
        {"", "file", "file"},
        {"/opt/qm/", "", "/opt/qm/"},
        {"/a/", "12345678901234567890", "/a/12345678901234567890"},   // fits exactly
        {"/a/", "123456789012345678901", "/a/123456789012345678901"}, // one more
    };
    for (const Case& c : cases)
    {
        char path[24];
        std::memset(path, 'x', sizeof(path));
        bool fits = joinPath(path, sizeof(path), c.folder, c.relative);
        std::string expected = c.joined;
        if (expected.size() < sizeof(path))
        {
            EXPECT_TRUE(fits) << expected;
            EXPECT_EQ(std::string(path), expected);
        }
        else
        {
            EXPECT_FALSE(fits) << expected;
            EXPECT_STREQ(path, "");
        }
    }
}

} // namespace
