// Preset files chosen in a dialog, on real files: what is written, what is
// never replaced unasked, which names are refused, and what a damaged file
// gives the player.
#include "editor/PresetFiles.h"

#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
class PresetFile : public ::testing::Test
{
protected:
    TempDir dir;
    float table[kMultiEnvPoints] = {};
    MultiEnvPlayer player;

    void SetUp() override
    {
        player.table = table;
        player.presetTriangle();
        gEnvFileName[0] = '\0';
    }
};
} // namespace

TEST_F(PresetFile, SaveAppendsTheEndingAndWritesTheWholeImage)
{
    EXPECT_EQ(savePresetFile(player, dir / "lfo"), PresetFileOutcome::Done);
    EXPECT_EQ(readText(dir / "lfo.env").size(), size_t(kMultiEnvPresetBytes));
    EXPECT_STREQ(gEnvFileName, (dir / "lfo.env").c_str()); // pre-fills the next dialog
}

TEST_F(PresetFile, SaveNeverReplacesTheAppendedNameUnasked)
{
    writeText(dir / "lfo.env", "keep me");
    EXPECT_EQ(savePresetFile(player, dir / "lfo"), PresetFileOutcome::ConfirmReplace);
    EXPECT_EQ(readText(dir / "lfo.env"), "keep me");
    EXPECT_STREQ(gEnvFileName, (dir / "lfo.env").c_str()); // the name to ask about
    // The dialog asked about the full name itself: now it is replaced.
    EXPECT_EQ(savePresetFile(player, dir / "lfo.env"), PresetFileOutcome::Done);
    EXPECT_EQ(readText(dir / "lfo.env").size(), size_t(kMultiEnvPresetBytes));
}

TEST_F(PresetFile, ANameWithoutRoomForTheEndingIsRefusedAndNothingIsTouched)
{
    const std::string base = dir.path().string() + "/";
    const std::string longest = base + std::string(kMultiEnvNameSize - 1 - base.size(), 'a');
    ASSERT_EQ(longest.size(), size_t(kMultiEnvNameSize - 1));
    std::strcpy(gEnvFileName, "before");
    EXPECT_EQ(savePresetFile(player, longest), PresetFileOutcome::Refused);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    EXPECT_STREQ(gEnvFileName, "before");
    // Four characters shorter, the ending fits.
    EXPECT_EQ(savePresetFile(player, longest.substr(0, longest.size() - 4)),
              PresetFileOutcome::Done);
}

TEST_F(PresetFile, OpenRestoresTheCurveAndLoopButKeepsSync)
{
    player.loopStart = 10;
    player.loopEnd = 100;
    player.sync = 1;
    ASSERT_EQ(savePresetFile(player, dir / "tri.env"), PresetFileOutcome::Done);
    float other[kMultiEnvPoints] = {};
    MultiEnvPlayer target;
    target.table = other;
    EXPECT_EQ(openPresetFile(target, dir / "tri.env"), PresetFileOutcome::Done);
    EXPECT_EQ(std::memcmp(other, table, sizeof table), 0);
    EXPECT_EQ(target.loopStart, 10);
    EXPECT_EQ(target.loopEnd, 100);
    EXPECT_EQ(target.sync, 0);
}

TEST_F(PresetFile, AMissingFileChangesNothing)
{
    const std::vector<float> before(table, table + kMultiEnvPoints);
    EXPECT_EQ(openPresetFile(player, dir / "none.env"), PresetFileOutcome::Failed);
    EXPECT_EQ(std::vector<float>(table, table + kMultiEnvPoints), before);
}

TEST_F(PresetFile, DamagedValuesBecomeAFiniteCurve)
{
    std::string image(kMultiEnvPresetBytes, '\0');
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 0.25f};
    for (int i = 0; i < 4; ++i)
        std::memcpy(&image[11 + 4 * i], &bad[i], 4);
    writeText(dir / "bad.env", image);
    EXPECT_EQ(openPresetFile(player, dir / "bad.env"), PresetFileOutcome::Done);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    EXPECT_EQ(table[2], 0.0f);
    EXPECT_EQ(table[3], 0.25f);
}

TEST_F(PresetFile, AShortFileFillsWhatItHolds)
{
    std::string image = {1, 20, 0, 0, 0}; // looped, loopStart; nothing more
    writeText(dir / "short.env", image);
    player.looped = 0;
    player.loopEnd = 200;
    EXPECT_EQ(openPresetFile(player, dir / "short.env"), PresetFileOutcome::Done);
    EXPECT_EQ(player.looped, 1);
    EXPECT_EQ(player.loopStart, 20);
    EXPECT_EQ(player.loopEnd, 200);
    for (float v : table)
        EXPECT_TRUE(std::isfinite(v));
}
