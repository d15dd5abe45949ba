// User settings files under a temporary configuration folder: where they
// live, reading and writing values, silent failure, and safe rewriting.
#include "platform/os/UserSettings.h"
#include "platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

constexpr const char* kKey = "Software\\Fernlight\\Quillmont";

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

TEST(UserSettings, KeyNamesAFileUnderTheConfigurationFolder)
{
    TempConfigHome home;
    char path[512];
    ASSERT_TRUE(settingsFilePath(kKey, path, sizeof(path)));
    EXPECT_EQ(std::string(path), (home.path() / "Fernlight" / "Quillmont.conf").string());
    EXPECT_FALSE(settingsFilePath(kKey, path, 10));
    for (const char* bad : {"", "Software\\", "Software\\..\\x", "a\\\\b", "a/b", "a\\"})
        EXPECT_FALSE(settingsFilePath(bad, path, sizeof(path))) << bad;
}

TEST(UserSettings, FallsBackToHomeConfigWhenTheVariableIsNotAbsolute)
{
    TempConfigHome home;
    setenv("XDG_CONFIG_HOME", "relative/folder", 1);
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.path().c_str(), 1);
    char path[512];
    ASSERT_TRUE(settingsFilePath(kKey, path, sizeof(path)));
    EXPECT_EQ(std::string(path),
              (home.path() / ".config" / "Fernlight" / "Quillmont.conf").string());
    setenv("HOME", savedHome.c_str(), 1);
}

TEST(UserSettings, MissingFileOrValueFailsAndLeavesTheOutput)
{
    TempConfigHome home;
    char text[16] = "unchanged";
    uint32_t number = 77;
    EXPECT_FALSE(readSettingString(kKey, "InstallDir", text, sizeof(text)));
    EXPECT_FALSE(readSettingDword(kKey, "iCurSkin", &number));
    writeFile(home.path() / "Fernlight" / "Quillmont.conf", "Other=1\n");
    EXPECT_FALSE(readSettingString(kKey, "InstallDir", text, sizeof(text)));
    EXPECT_STREQ(text, "unchanged");
    EXPECT_EQ(number, 77u);
}

TEST(UserSettings, ReadsValuesWrittenByHand)
{
    TempConfigHome home;
    writeFile(home.path() / "Fernlight" / "Quillmont.conf",
              "# written by hand\n"
              "; another comment\n"
              "  InstallDir = /opt/quillmont data/  \r\n"
              "iCurSkin=0x1\n"
              "Plain=42\n"
              "Negative=-3\n"
              "Junk=12abc\n"
              "Big=4294967296\n"
              "InstallDir=/second/one\n");
    char text[260];
    ASSERT_TRUE(readSettingString(kKey, "InstallDir", text, sizeof(text)));
    EXPECT_STREQ(text, "/opt/quillmont data/"); // the first line of a name counts
    ASSERT_TRUE(readSettingString(kKey, "iCurSkin", text, sizeof(text)));
    EXPECT_STREQ(text, "0x1");
    uint32_t number = 0;
    EXPECT_TRUE(readSettingDword(kKey, "iCurSkin", &number));
    EXPECT_EQ(number, 1u);
    EXPECT_TRUE(readSettingDword(kKey, "Plain", &number));
    EXPECT_EQ(number, 42u);
    for (const char* notANumber : {"Negative", "Junk", "Big", "InstallDir"})
        EXPECT_FALSE(readSettingDword(kKey, notANumber, &number)) << notANumber;
    EXPECT_FALSE(readSettingString(kKey, "# written by hand", text, sizeof(text)));
}

TEST(UserSettings, ValueTooLongForTheBufferCountsAsMissing)
{
    TempConfigHome home;
    std::string longFolder = "/" + std::string(300, 'a') + "/";
    ASSERT_TRUE(writeSettingString(kKey, "InstallDir", longFolder.c_str()));
    char text[260] = "unchanged";
    EXPECT_FALSE(readSettingString(kKey, "InstallDir", text, sizeof(text)));
    EXPECT_STREQ(text, "unchanged");
    char exact[5];
    ASSERT_TRUE(writeSettingString(kKey, "Short", "abcd"));
    EXPECT_TRUE(readSettingString(kKey, "Short", exact, sizeof(exact)));
    EXPECT_FALSE(readSettingString(kKey, "Short", exact, 4));
}

TEST(UserSettings, WritingCreatesTheFileAndKeepsOtherLines)
{
    TempConfigHome home;
    auto file = home.path() / "Fernlight" / "Quillmont.conf";
    ASSERT_TRUE(writeSettingDword(kKey, "iCurSkin", 3));
    EXPECT_EQ(fileText(file), "iCurSkin=3\n");
    writeFile(file, "# keep me\nInstallDir=/data/\niCurSkin=3\n");
    ASSERT_TRUE(writeSettingString(kKey, "iCurSkin", "1"));
    ASSERT_TRUE(writeSettingDword(kKey, "Count", 4000000000u));
    EXPECT_EQ(fileText(file), "# keep me\nInstallDir=/data/\niCurSkin=1\nCount=4000000000\n");
    uint32_t number = 0;
    EXPECT_TRUE(readSettingDword(kKey, "Count", &number));
    EXPECT_EQ(number, 4000000000u);
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        entries += entry.path() == file ? 1 : 100;
    EXPECT_EQ(entries, 1);
}

TEST(UserSettings, RefusesWritesThatWouldDamageTheFile)
{
    TempConfigHome home;
    auto file = home.path() / "Fernlight" / "Quillmont.conf";
    writeFile(file, "iCurSkin=2\n");
    for (const char* badName : {"", "a=b", "two\nlines", "#comment", " padded"})
        EXPECT_FALSE(writeSettingString(kKey, badName, "1")) << badName;
    EXPECT_FALSE(writeSettingString(kKey, "iCurSkin", "1\nInstallDir=/evil/"));
    EXPECT_FALSE(writeSettingString(kKey, "iCurSkin", nullptr));
    EXPECT_EQ(fileText(file), "iCurSkin=2\n");
}

TEST(UserSettings, AFileThatCannotBeReadIsNotReplaced)
{
    TempConfigHome home;
    auto file = home.path() / "Fernlight" / "Quillmont.conf";
    std::filesystem::create_directories(file); // a folder where the file belongs
    EXPECT_FALSE(writeSettingDword(kKey, "iCurSkin", 1));
    EXPECT_TRUE(std::filesystem::is_directory(file));
    char text[8];
    EXPECT_FALSE(readSettingString(kKey, "iCurSkin", text, sizeof(text)));
}

} // namespace
