// The skin generator as the build runs it: a run into fresh folders writes
// the same bytes as the build did (the skins are reproducible), and the
// contact sheet refuses a skin folder that lacks a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

const fs::path kSkinsDir = fs::path(QM_BUNDLE_DIR) / "QMSkins";
const fs::path kBuiltinDir = fs::path(QM_BINARY_DIR) / "resources/bitmaps";

std::vector<char> bytes(const fs::path& p)
{
    std::ifstream file(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int run(const std::string& arguments)
{
    return std::system((std::string(QM_SKINGEN) + " " + arguments + " 2>/dev/null").c_str());
}

class SkinGenTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // One folder per process and test: several builds may run the suite at once.
        folder = fs::temp_directory_path() /
                 ("qm_skingen_test_" + std::to_string(getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(SkinGenTool, WritesTheSameFilesAsTheBuild)
{
    ASSERT_EQ(run("--skins " + (folder / "QMSkins").string() + " --builtin " +
                  (folder / "bitmaps").string()),
              0);
    int compared = 0;
    for (const auto& [mine, built] :
         {std::pair{folder / "QMSkins", kSkinsDir}, std::pair{folder / "bitmaps", kBuiltinDir}})
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(built))
        {
            if (!e.is_regular_file()) continue;
            const fs::path again = mine / fs::relative(e.path(), built);
            ASSERT_TRUE(fs::exists(again)) << again;
            EXPECT_EQ(bytes(again), bytes(e.path())) << again << " differs from " << e.path();
            ++compared;
        }
    EXPECT_GT(compared, 0);
}

TEST_F(SkinGenTool, ContactSheetRefusesASkinWithAMissingFile)
{
    ASSERT_EQ(run("--skins " + (folder / "QMSkins").string() + " --builtin " +
                  (folder / "bitmaps").string()),
              0);
    const std::string sheet = (folder / "sheet.png").string();
    const std::string args =
        sheet + " " + (folder / "QMSkins").string() + " " + (folder / "bitmaps").string();
    EXPECT_EQ(run("--contact-sheet " + args), 0);
    EXPECT_TRUE(fs::exists(sheet));
    fs::remove(folder / "QMSkins/Default/qXYPadMask.bmp");
    EXPECT_NE(run("--contact-sheet " + args), 0);
}

TEST_F(SkinGenTool, UnknownArgumentsAreRefused)
{
    EXPECT_NE(run("--skins"), 0);
    EXPECT_NE(run("--paint everything"), 0);
    EXPECT_TRUE(fs::is_empty(folder));
}
} // namespace
