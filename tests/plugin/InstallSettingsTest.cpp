// The install settings as a user's configuration gives them: the settings
// file under $XDG_CONFIG_HOME (values "InstallDir" and "iCurSkin") and the
// skin index in the install folder.
#include "PluginFixture.h"

#include "plugin/InstallSettings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

class InstallSettingsTest : public ::testing::Test
{
protected:
    TempFolder temp;
    std::string configFile, installDir;

    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
        configFile = temp / "config/Fernlight/Quillmont.conf";
        installDir = temp / "install";
        std::filesystem::create_directories(installDir);
    }
    void writeSettings(const std::string& lines) { writeFile(configFile, lines); }
    void writeSkinIndex(const std::string& text)
    {
        writeFile(installDir + "/QMSkins/skindex.txt", text);
    }
    std::string settingsText()
    {
        const std::vector<uint8_t> bytes = readFile(configFile);
        return std::string(bytes.begin(), bytes.end());
    }
    std::string moduleFolder()
    {
        return std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/";
    }
};

TEST_F(InstallSettingsTest, ReadsTheInstallFolderAndItsSkinIndex)
{
    writeSettings("InstallDir=" + installDir + "\n");
    writeSkinIndex("0 0 0 Dark\n255 255 255 Light\n");
    const InstallSettings settings;
    EXPECT_EQ(std::string(settings.installDir), installDir + "/");
    ASSERT_EQ(settings.skinCount, 2);
    EXPECT_STREQ(settings.skinNames[0], "Dark");
    EXPECT_STREQ(settings.skinNames[1], "Light");
    EXPECT_EQ(settings.skinColours[0][0] + settings.skinColours[0][1] + settings.skinColours[0][2],
              0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(settings.skinColours[1][c], 255);
    EXPECT_EQ(settings.skinColours[1][3], 0);
    EXPECT_EQ(settings.currentSkin, 0);
    EXPECT_STREQ(settings.currentSkinDir, "Dark");
    char path[kInstallPathSize];
    ASSERT_TRUE(settings.composePath(path, "QMSkins\\skindex.txt"));
    EXPECT_EQ(std::string(path), installDir + "/QMSkins/skindex.txt");
}

TEST_F(InstallSettingsTest, SkinIndexEntries)
{
    std::ostringstream seventy;
    for (int i = 0; i < 70; ++i)
        seventy << i << " 1 2 Skin" << i << "\n";
    const std::string longName(80, 'x');
    struct Case
    {
        std::string index;
        int count;
        std::string lastName;
        int lastRed;
    };
    const Case cases[] = {
        {"300 0 0 Red\n", 1, "Red", 44},                          // low eight bits
        {"1 2 3 Aa\n4 5 6 B\n7 8 9 Cc\n", 1, "Aa", 1},            // stops at a one-letter name
        {"1 2 3 Aa 4 5 6 Bb", 2, "Bb", 4},                        // blanks or line ends alike
        {"1 2 3 Aa\n4 5 Bb\n7 8 9 Cc\n", 1, "Aa", 1},             // stops at an entry not whole
        {"1 2 3 Aa\n4 5 6", 1, "Aa", 1},                          // ends within an entry
        {seventy.str(), 64, "Skin63", 63},                        // at most 64 skins
        {"9 9 9 " + longName + "\n", 1, std::string(63, 'x'), 9}, // names cut to 63
    };
    for (const Case& c : cases)
    {
        writeSettings("InstallDir=" + installDir + "/\n");
        writeSkinIndex(c.index);
        const InstallSettings settings;
        ASSERT_EQ(settings.skinCount, c.count) << c.index;
        EXPECT_EQ(std::string(settings.skinNames[c.count - 1]), c.lastName) << c.index;
        EXPECT_EQ(settings.skinColours[c.count - 1][0], c.lastRed) << c.index;
    }
}

TEST_F(InstallSettingsTest, CurrentSkinFromTheSettings)
{
    writeSkinIndex("0 0 0 Dark\n255 255 255 Light\n");
    struct Case
    {
        const char* stored;
        int current;
        const char* rewritten;
    };
    for (const Case& c :
         {Case{"1", 1, "1"}, Case{"5", 0, "0"}, Case{"0x1", 1, "1"}, Case{"01", 1, "1"},
          Case{"-1", 0, "0"}, Case{"Light", 0, "0"}, Case{"", 0, "0"}})
    {
        writeSettings("InstallDir=" + installDir + "\niCurSkin=" + c.stored + "\n");
        InstallSettings settings;
        EXPECT_EQ(settings.currentSkin, c.current) << c.stored;
        EXPECT_NE(settingsText().find(std::string("iCurSkin=") + c.rewritten + "\n"),
                  std::string::npos)
            << c.stored;
        EXPECT_NE(settingsText().find("InstallDir=" + installDir + "\n"), std::string::npos);

        settings.setSkin(settings.skinCount); // outside the list: ignored
        EXPECT_EQ(settings.currentSkin, c.current);
        settings.setSkin(1 - c.current);
        EXPECT_EQ(settings.currentSkin, 1 - c.current);
        EXPECT_STREQ(settings.currentSkinDir, c.current == 1 ? "Dark" : "Light");
    }
}

// Without a settings file the library's own folder is the install folder,
// only the built-in skin exists, and choosing it creates the file.
TEST_F(InstallSettingsTest, WithoutSettingsTheModuleFolderAndTheDefaultSkin)
{
    const InstallSettings settings;
    EXPECT_EQ(std::string(settings.installDir), moduleFolder());
    ASSERT_EQ(settings.skinCount, 1);
    EXPECT_STREQ(settings.skinNames[0], "Default");
    EXPECT_EQ(settings.skinColours[0][0], 204);
    EXPECT_EQ(settings.skinColours[0][1], 255);
    EXPECT_EQ(settings.skinColours[0][2], 84);
    EXPECT_STREQ(settings.currentSkinDir, "Default");
    EXPECT_EQ(settingsText(), "iCurSkin=0\n");
}

// A FIFO in place of the settings file or the skin index counts as missing;
// opening it for reading would wait for a writer for good. An alarm ends a
// construction that blocks.
TEST_F(InstallSettingsTest, AFifoInPlaceOfAFileCountsAsMissing)
{
    std::filesystem::create_directories(temp / "config/Fernlight");
    ASSERT_EQ(mkfifo(configFile.c_str(), 0644), 0);
    alarm(20);
    {
        const InstallSettings settings;
        EXPECT_EQ(std::string(settings.installDir), moduleFolder());
        EXPECT_STREQ(settings.currentSkinDir, "Default");
    }
    std::filesystem::remove(configFile);
    writeSettings("InstallDir=" + installDir + "\n");
    std::filesystem::create_directories(installDir + "/QMSkins");
    ASSERT_EQ(mkfifo((installDir + "/QMSkins/skindex.txt").c_str(), 0644), 0);
    {
        const InstallSettings settings;
        EXPECT_EQ(std::string(settings.installDir), installDir + "/");
        EXPECT_EQ(settings.skinCount, 1);
        EXPECT_STREQ(settings.currentSkinDir, "Default");
    }
    alarm(0);
}

// An install folder that does not fit the 260-character path counts as
// missing; so does a path composed from it that would not fit.
TEST_F(InstallSettingsTest, TooLongInstallFolderCountsAsMissing)
{
    for (size_t length : {259u, 260u, 400u})
    {
        std::string folder(length, 'd');
        folder[0] = '/';
        writeSettings("InstallDir=" + folder + "\n");
        const InstallSettings settings;
        EXPECT_EQ(std::string(settings.installDir), moduleFolder()) << length;
    }
    const std::string folder = "/" + std::string(250, 'd') + "/";
    writeSettings("InstallDir=" + folder + "\n");
    const InstallSettings settings;
    EXPECT_EQ(std::string(settings.installDir), folder);
    char path[kInstallPathSize];
    EXPECT_FALSE(settings.composePath(path, "QMWaveRom.dat"));
    EXPECT_STREQ(path, "");
}

// The plug-in finds its wave ROM in the folder the settings name.
class InstallFolderTest : public PluginTest
{
};

TEST_F(InstallFolderTest, PluginPlaysFromTheConfiguredInstallFolder)
{
    const std::string dataDir = temp / "data";
    const std::vector<uint8_t> rom = testWaveRom(true);
    writeFile(dataDir + "/QMWaveRom._dt", std::string(rom.begin(), rom.end()));
    writeFile(temp / "config/Fernlight/Quillmont.conf", "InstallDir=" + dataDir + "\n");
    loadDefault(false);
    noteOn(0);
    EXPECT_GT(rms(render(4096), 0, 4096), 0.01);
    host.close();
    EXPECT_TRUE(fileExists(dataDir + "/QMWaveRom.dat"));
    EXPECT_FALSE(fileExists(installDir + "/QMWaveRom.dat"));
}
