#include "dsp/MultiEnvPlayer.h"
#include "dsp/Globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// A player over its own table, at 44100 Hz and 120 BPM.
struct MultiEnv : ::testing::Test
{
    float table[kMultiEnvPoints] = {};
    MultiEnvPlayer player;
    int32_t savedRate = gSampleRate;
    float savedTempo = gTempo;

    void SetUp() override
    {
        gSampleRate = 44100;
        gTempo = 120.0f;
        player.table = table;
    }
    void TearDown() override
    {
        gSampleRate = savedRate;
        gTempo = savedTempo;
    }

    // table[i] = i: the output is the play position.
    void positionTable()
    {
        for (int i = 0; i < kMultiEnvPoints; ++i)
            table[i] = float(i);
    }

    std::vector<float> render(int samples, int block = 256)
    {
        std::vector<float> out;
        for (int done = 0; done < samples; done += block)
        {
            const int n = std::min(block, samples - done);
            player.render(n);
            out.insert(out.end(), player.output.out, player.output.out + n);
        }
        return out;
    }
};

// A fresh folder for the files of one test.
struct TempDir
{
    fs::path path;
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() /
               (std::string("qm_multienv_") + info->name() + "_" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::vector<unsigned char> readBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& p, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

int32_t int32At(const std::vector<unsigned char>& b, size_t at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                   uint32_t(b[at + 3]) << 24);
}
} // namespace

TEST_F(MultiEnv, OneShotReachesItsEndAfterThePeriodAndHolds)
{
    struct Case
    {
        uint8_t sync;
        float tempo, length;
        double period; // seconds
        const char* text;
    };
    const Case cases[] = {
        {0, 120.0f, 0.5f, 15.0, "15.000"},   {0, 120.0f, 0.01f, 0.3, "0.300"},
        {1, 120.0f, 0.25f, 2.0, "4.000 B"}, // trunc(12 sqrt(0.25)) = 6: 4 beats
        {1, 120.0f, 0.0f, 0.125, "0.250 B"}, {1, 90.0f, 0.1f, 1.0, "1.500 B"}, // index 3
        {1, 120.0f, 1.0f, 16.0, "32.000 B"},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < kMultiEnvPoints; ++i)
            table[i] = i / 255.0f;
        table[kMultiEnvPoints - 1] = 2.0f; // the held last point stands out
        gTempo = c.tempo;
        player.sync = c.sync;
        player.looped = 0;
        player.setLength(c.length);
        EXPECT_NEAR(player.period, c.period, 1e-5 * c.period) << c.text;
        char text[32];
        player.lengthText(text, sizeof text);
        EXPECT_STREQ(text, c.text);

        // From position 255 on the player reads 0.99 of the way to the last
        // point and holds the last point from the end of that run: at most
        // 1/255 of the period after reaching 255.
        player.trigger(0.0f);
        const double reach255 = c.period * 44100.0;
        const std::vector<float> out = render(int(reach255 * 256.0 / 255.0) + 1000);
        const float nearEnd = table[254] + 0.99f * (2.0f - table[254]);
        const auto tail = std::find(out.begin(), out.end(), nearEnd);
        const auto held = std::find(out.begin(), out.end(), 2.0f);
        ASSERT_NE(held, out.end()) << c.text;
        // The phase is kept as a float between blocks: a few samples of drift.
        EXPECT_NEAR(double(tail - out.begin()), reach255, 2.0 + 1e-4 * reach255) << c.text;
        EXPECT_GE(double(held - out.begin()), reach255) << c.text;
        EXPECT_LE(double(held - out.begin()), reach255 * 256.0 / 255.0 + 256.0) << c.text;
        EXPECT_TRUE(std::is_sorted(out.begin(), tail)) << c.text;
        EXPECT_TRUE(std::all_of(tail, held, [&](float v) { return v == nearEnd; })) << c.text;
        EXPECT_TRUE(std::all_of(held, out.end(), [](float v) { return v == 2.0f; })) << c.text;
        EXPECT_EQ(player.phase, 256.0f);
    }
}

TEST_F(MultiEnv, LoopsStayInsideTheirWindowAndRepeatAtTheRate)
{
    struct Case
    {
        int32_t start, end;
        float low, high; // positions the loop plays
        double wrapsPerSecond;
    };
    // setRate(2): 255 table units take half a second.
    const Case cases[] = {
        {0, 255, 0.0f, 255.0f, 2.0},
        {64, 192, 64.0f, 192.0f, 2.0 * 255.0 / 128.0},
        {100, 100, 100.0f, 102.0f, 255.0}, // degenerate: two units
        {255, 255, 245.0f, 247.0f, 255.0}, // two units, moved back from the end
        {200, 50, 200.0f, 202.0f, 255.0},
        {-1000, 99999, 0.0f, 255.0f, 2.0 * 255.0 / 256.0}, // limited to the table
    };
    positionTable();
    for (const Case& c : cases)
    {
        player.loopStart = c.start;
        player.loopEnd = c.end;
        player.looped = 1;
        player.setRate(2.0f);
        player.trigger(0.0f);
        render(44100); // into the loop
        const std::vector<float> out = render(44100, 100);
        const auto [lo, hi] = std::minmax_element(out.begin(), out.end());
        // The wrap keeps the fraction: positions less than a step below the
        // loop start occur.
        const float step = 2.0f * 255.0f / 44100.0f;
        EXPECT_GE(*lo, c.low - step) << c.start;
        EXPECT_LE(*hi, c.high) << c.start;
        EXPECT_LT(*lo, c.low + 0.5f) << c.start;
        EXPECT_GT(*hi, c.high - 0.5f) << c.start;
        int wraps = 0;
        for (size_t i = 1; i < out.size(); ++i)
            wraps += out[i] < out[i - 1] - 0.5f * (c.high - c.low);
        EXPECT_NEAR(wraps, c.wrapsPerSecond, 1.0) << c.start;
    }
}

TEST_F(MultiEnv, SineLfoRunsAtItsRate)
{
    for (float hz : {0.5f, 5.0f, 40.0f})
    {
        player.presetSine();
        player.setRate(hz);
        player.trigger(0.0f);
        const std::vector<float> out = render(4 * 44100, 128);
        int rising = 0;
        for (size_t i = 1; i < out.size(); ++i)
            rising += out[i - 1] < 0.5f && out[i] >= 0.5f;
        EXPECT_NEAR(rising, 4.0 * hz, 1.0) << hz;
        EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 1.0f, 1e-3f);
        EXPECT_NEAR(*std::min_element(out.begin(), out.end()), 0.0f, 1e-3f);
    }
    player.setRate(0.0f);
    EXPECT_FLOAT_EQ(player.period, 1000.0f);
}

TEST_F(MultiEnv, ReleasedPlayerLeavesItsLoopForTheEnd)
{
    positionTable();
    for (uint8_t release : {0, 1})
    {
        player.set(0.1f, 1, 1, 0.0f, 0.5f); // 3 s, loop 0..128
        player.trigger(0.0f);
        render(2 * 44100);
        player.released = release;
        const std::vector<float> out = render(4 * 44100);
        if (release)
        {
            EXPECT_EQ(out.back(), 255.0f);
            EXPECT_EQ(player.phase, 256.0f);
        }
        else
        {
            EXPECT_LE(*std::max_element(out.begin(), out.end()), 128.0f);
        }
    }
}

// A step of 0 (a period made infinite by a tempo of 0), an infinite or NaN
// step, and absurd positions or loop points must neither hang the render nor
// read outside the table.
TEST_F(MultiEnv, AbsurdSettingsRenderInsideTheTable)
{
    struct Case
    {
        const char* name;
        void (*apply)(MultiEnvPlayer&);
    };
    const Case cases[] = {
        {"tempo 0",
         [](MultiEnvPlayer& p)
         {
             gTempo = 0.0f;
             p.sync = 1;
             p.setLength(0.5f);
         }},
        {"negative tempo",
         [](MultiEnvPlayer& p)
         {
             gTempo = -10.0f;
             p.sync = 1;
             p.setLength(0.5f);
         }},
        {"huge length", [](MultiEnvPlayer& p) { p.setLength(3e38f); }},
        {"huge synced length",
         [](MultiEnvPlayer& p)
         {
             p.sync = 1;
             p.setLength(3e38f);
         }},
        {"huge rate", [](MultiEnvPlayer& p) { p.setRate(3e38f); }},
        {"denormal period", [](MultiEnvPlayer& p) { p.period = 1e-44f; }},
        {"NaN period", [](MultiEnvPlayer& p) { p.period = NAN; }},
        {"NaN length", [](MultiEnvPlayer& p) { p.setLength(NAN); }},
        {"sample rate 0", [](MultiEnvPlayer&) { gSampleRate = 0; }},
        {"NaN phase", [](MultiEnvPlayer& p) { p.phase = NAN; }},
        {"huge phase", [](MultiEnvPlayer& p) { p.phase = 3e38f; }},
        {"very negative phase", [](MultiEnvPlayer& p) { p.phase = -3e38f; }},
        {"loop limits",
         [](MultiEnvPlayer& p)
         {
             p.loopStart = INT_MIN;
             p.loopEnd = INT_MAX;
         }},
        {"reversed limits",
         [](MultiEnvPlayer& p)
         {
             p.loopStart = INT_MAX;
             p.loopEnd = INT_MIN;
         }},
        {"narrowed loop",
         [](MultiEnvPlayer& p)
         {
             p.phase = 250.0f;
             p.loopStart = 3;
             p.loopEnd = 4;
         }},
        {"NaN loop fractions", [](MultiEnvPlayer& p) { p.set(NAN, 1, 0, NAN, NAN); }},
    };
    for (int i = 0; i < kMultiEnvPoints; ++i)
        table[i] = 1.0f + float(i % 7);
    for (const Case& c : cases)
    {
        for (uint8_t looped : {0, 1})
        {
            MultiEnvPlayer p;
            p.table = table;
            p.trigger(0.0f);
            p.setRate(3.0f);
            c.apply(p);
            p.looped = looped;
            for (int block = 0; block < 8; ++block)
            {
                p.render(512);
                for (int i = 0; i < 512; ++i)
                {
                    ASSERT_GE(p.output.out[i], 1.0f) << c.name << " looped " << int(looped);
                    ASSERT_LE(p.output.out[i], 7.0f) << c.name << " looped " << int(looped);
                }
            }
            EXPECT_LE(p.phase, 256.0f) << c.name;
            EXPECT_FALSE(std::isnan(p.phase)) << c.name;
            gTempo = 120.0f;
            gSampleRate = 44100;
        }
    }
}

// The length field is also written directly: its text stays within syncBeats.
TEST_F(MultiEnv, LengthTextOfAnAbsurdLength)
{
    player.sync = 1;
    struct Case
    {
        float length;
        const char* text;
    };
    for (const Case& c : {Case{NAN, "0.250 B"}, Case{-4.0f, "0.250 B"}, Case{3e38f, "32.000 B"}})
    {
        player.length = c.length;
        char text[32];
        player.lengthText(text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    char small[4];
    player.lengthText(small, sizeof small);
    EXPECT_STREQ(small, "32.");
}

TEST_F(MultiEnv, PresetsWriteTheirShapesAndFlags)
{
    struct Case
    {
        const char* name;
        void (*apply)(MultiEnvPlayer&);
        std::vector<std::pair<int, float>> points;
        bool setsLoop;
        uint8_t looped, releases;
    };
    const Case cases[] = {
        {"ramp looped",
         [](MultiEnvPlayer& p) { p.presetRamp(1); },
         {{0, 0.0f}, {51, 0.2f}, {255, 1.0f}},
         true,
         1,
         1},
        {"ramp once",
         [](MultiEnvPlayer& p) { p.presetRamp(0); },
         {{0, 0.0f}, {255, 1.0f}},
         false,
         0,
         1},
        {"sine",
         [](MultiEnvPlayer& p) { p.presetSine(); },
         {{0, 0.0f}, {64, 0.5f}, {128, 1.0f}, {192, 0.5f}},
         true,
         1,
         0},
        {"square",
         [](MultiEnvPlayer& p) { p.presetSquare(); },
         {{0, 1.0f}, {127, 1.0f}, {128, 0.0f}, {255, 0.0f}},
         true,
         1,
         0},
        {"triangle",
         [](MultiEnvPlayer& p) { p.presetTriangle(); },
         {{0, 0.0f}, {64, 0.5f}, {128, 1.0f}, {192, 0.5f}, {255, 1.0f / 128.0f}},
         true,
         1,
         0},
        {"noise", [](MultiEnvPlayer& p) { p.presetNoise(); }, {}, false, 1, 0},
    };
    for (const Case& c : cases)
    {
        std::fill(std::begin(table), std::end(table), -1.0f);
        player.loopStart = 10;
        player.loopEnd = 20;
        player.looped = 1 - c.looped;
        player.releases = 1 - c.releases;
        c.apply(player);
        for (const auto& [i, v] : c.points)
            EXPECT_NEAR(table[i], v, 1e-6f) << c.name << " point " << i;
        for (float v : table)
        {
            ASSERT_GE(v, 0.0f) << c.name;
            ASSERT_LE(v, 1.0f) << c.name;
        }
        EXPECT_EQ(player.loopStart, c.setsLoop ? 0 : 10) << c.name;
        EXPECT_EQ(player.loopEnd, c.setsLoop ? 255 : 20) << c.name;
        EXPECT_EQ(player.looped, c.looped) << c.name;
        EXPECT_EQ(player.releases, c.releases) << c.name;

        // Without a table only the flags and the loop change.
        MultiEnvPlayer bare;
        c.apply(bare);
        EXPECT_EQ(bare.looped, c.looped) << c.name;
    }
    player.presetNoise();
    EXPECT_GT(std::set<float>(std::begin(table), std::end(table)).size(), 200u);
}

TEST_F(MultiEnv, SwapSegmentsExchangesSixteenPoints)
{
    positionTable();
    player.swapSegments(0, 15);
    EXPECT_EQ(table[0], 240.0f);
    EXPECT_EQ(table[15], 255.0f);
    EXPECT_EQ(table[240], 0.0f);
    EXPECT_EQ(table[255], 15.0f);
    EXPECT_EQ(table[16], 16.0f);
    player.swapSegments(-4, 15); // negative counts as 0: swapped back
    EXPECT_EQ(table[0], 0.0f);
    player.swapSegments(3, 16);
    for (int i = 0; i < kMultiEnvPoints; ++i)
        ASSERT_EQ(table[i], float(i));
}

TEST_F(MultiEnv, SetAndCopyFromTakeTheSettingsButNotThePlayState)
{
    player.set(0.5f, 0, 1, 0.25f, 0.75f);
    EXPECT_EQ(player.loopStart, 64);
    EXPECT_EQ(player.loopEnd, 192);
    EXPECT_FLOAT_EQ(player.period, 15.0f);
    player.set(-1.0f, 1, 0, -3.0f, 7.0f);
    EXPECT_FLOAT_EQ(player.length, 0.001f);
    EXPECT_EQ(player.loopStart, 0);
    EXPECT_EQ(player.loopEnd, 256);

    MultiEnvPlayer source;
    source.sync = 1;
    source.set(0.25f, 0, 1, 0.1f, 0.9f);
    gTempo = 60.0f;
    player.trigger(17.0f);
    player.released = 1;
    player.copyFrom(source);
    EXPECT_EQ(player.sync, 1);
    EXPECT_FLOAT_EQ(player.period, 4.0f); // 4 beats at the current tempo
    EXPECT_EQ(player.looped, 0);
    EXPECT_EQ(player.releases, 1);
    EXPECT_EQ(player.loopStart, source.loopStart);
    EXPECT_EQ(player.loopEnd, source.loopEnd);
    EXPECT_EQ(player.table, table);
    EXPECT_EQ(player.phase, 17.0f);
    EXPECT_EQ(player.released, 1);
}

TEST_F(MultiEnv, PresetFileRoundTrip)
{
    TempDir dir;
    // Points within the 0..1 a curve holds come back exactly.
    for (int i = 0; i < kMultiEnvPoints; ++i)
        table[i] = 0.5f + 0.5f * std::sin(0.1f * i);
    player.looped = 1;
    player.loopStart = 37;
    player.loopEnd = 201;
    player.sync = 1;
    player.releases = 1;

    char name[kMultiEnvNameSize] = {};
    std::snprintf(name, sizeof name, "%s", (dir.path / "lfo").string().c_str());
    ASSERT_EQ(player.save(name), 1);
    EXPECT_EQ(fs::path(name), dir.path / "lfo.env");

    const std::vector<unsigned char> bytes = readBytes(name);
    ASSERT_EQ(bytes.size(), 1035u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(int32At(bytes, 1), 37);
    EXPECT_EQ(int32At(bytes, 5), 201);
    EXPECT_EQ(bytes[9], 1);
    EXPECT_EQ(bytes[10], 1);
    const int32_t point7 = int32At(bytes, 11 + 4 * 7);
    float stored;
    std::memcpy(&stored, &point7, sizeof stored);
    EXPECT_EQ(stored, table[7]);

    float otherTable[kMultiEnvPoints] = {};
    MultiEnvPlayer other;
    other.table = otherTable;
    other.looped = 0;
    ASSERT_EQ(other.load(name), 1);
    EXPECT_EQ(other.looped, 1);
    EXPECT_EQ(other.loopStart, 37);
    EXPECT_EQ(other.loopEnd, 201);
    EXPECT_EQ(other.releases, 1);
    EXPECT_EQ(other.sync, 0); // the player keeps its own
    EXPECT_EQ(std::memcmp(otherTable, table, sizeof table), 0);
}

TEST_F(MultiEnv, SaveNamesTheFileAsTheUserExpects)
{
    TempDir dir;
    struct Case
    {
        const char* given;
        const char* written;
    };
    const Case cases[] = {{"lfo", "lfo.env"}, {"Bass.ENV", "Bass.ENV"}, {"myenv", "myenv"},
                          {"a.Env", "a.Env"}, {"ab", "ab.env"},         {"env.txt", "env.txt.env"}};
    for (const Case& c : cases)
    {
        char name[kMultiEnvNameSize] = {};
        std::snprintf(name, sizeof name, "%s", (dir.path / c.given).string().c_str());
        ASSERT_EQ(player.save(name), 1) << c.given;
        EXPECT_EQ(fs::path(name), dir.path / c.written);
        EXPECT_EQ(fs::file_size(dir.path / c.written), 1035u) << c.given;
    }

    // A name without room for the ending is refused, and nothing is written.
    char full[kMultiEnvNameSize];
    std::memset(full, 'x', sizeof full);
    full[kMultiEnvNameSize - 2] = '\0';
    EXPECT_EQ(player.save(full), 0);
    full[kMultiEnvNameSize - 1] = 'x'; // no terminator at all
    EXPECT_EQ(player.save(full), 0);

    // Without a table, or into a folder that does not exist: 0.
    MultiEnvPlayer bare;
    char bareName[kMultiEnvNameSize] = {};
    std::snprintf(bareName, sizeof bareName, "%s", (dir.path / "bare").string().c_str());
    EXPECT_EQ(bare.save(bareName), 0);
    EXPECT_FALSE(fs::exists(dir.path / "bare.env"));
    char missing[kMultiEnvNameSize] = {};
    std::snprintf(missing, sizeof missing, "%s", (dir.path / "no" / "such").string().c_str());
    EXPECT_EQ(player.save(missing), 0);
}

// A short file fills the fields it holds completely, in file order; the rest
// keep their values, and the load still succeeds.
TEST_F(MultiEnv, TruncatedPresetFileFillsWhatItHolds)
{
    TempDir dir;
    std::vector<unsigned char> image(1035, 0);
    image[0] = 1;
    image[1] = 12; // loopStart 12
    image[5] = 34; // loopEnd 34
    image[9] = 1;  // sync, never loaded
    image[10] = 1; // releases
    for (int i = 0; i < kMultiEnvPoints; ++i)
    {
        const float v = 0.5f;
        std::memcpy(&image[11 + 4 * i], &v, 4);
    }
    struct Case
    {
        size_t size;
        bool looped, loopStart, loopEnd, releases;
        int points;
    };
    const Case cases[] = {
        {0, false, false, false, false, 0},
        {1, true, false, false, false, 0},
        {4, true, false, false, false, 0},
        {7, true, true, false, false, 0},
        {10, true, true, true, false, 0},
        {11, true, true, true, true, 0},
        {11 + 4 * 100 + 3, true, true, true, true, 100},
        {1035, true, true, true, true, 256},
        {2000, true, true, true, true, 256},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bytes(image.begin(),
                                         image.begin() + std::min<size_t>(c.size, 1035));
        bytes.resize(c.size, 0xAB);
        const fs::path file = dir.path / "short.env";
        writeBytes(file, bytes);

        std::fill(std::begin(table), std::end(table), -1.0f);
        player.looped = 0;
        player.loopStart = 99;
        player.loopEnd = 199;
        player.sync = 0;
        player.releases = 0;
        ASSERT_EQ(player.load(file.string().c_str()), 1) << c.size;
        EXPECT_EQ(player.looped, c.looped ? 1 : 0) << c.size;
        EXPECT_EQ(player.loopStart, c.loopStart ? 12 : 99) << c.size;
        EXPECT_EQ(player.loopEnd, c.loopEnd ? 34 : 199) << c.size;
        EXPECT_EQ(player.releases, c.releases ? 1 : 0) << c.size;
        EXPECT_EQ(player.sync, 0) << c.size;
        for (int i = 0; i < kMultiEnvPoints; ++i)
            ASSERT_EQ(table[i], i < c.points ? 0.5f : -1.0f) << c.size << " point " << i;
    }
}

TEST_F(MultiEnv, DamagedPresetFileCannotIndexOutsideTheTable)
{
    TempDir dir;
    std::vector<unsigned char> image(1035, 0);
    image[0] = 1;
    const int32_t start = -5, end = 100000;
    std::memcpy(&image[1], &start, 4);
    std::memcpy(&image[5], &end, 4);
    const float nan = NAN, inf = INFINITY;
    std::memcpy(&image[11], &nan, 4);
    std::memcpy(&image[15], &inf, 4);
    const fs::path file = dir.path / "bad.env";
    writeBytes(file, image);

    ASSERT_EQ(player.load(file.string().c_str()), 1);
    EXPECT_EQ(player.loopStart, 0);
    EXPECT_EQ(player.loopEnd, 256);
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[1], 0.0f);
    player.trigger(0.0f);
    for (float v : render(4096))
        ASSERT_TRUE(std::isfinite(v));

    // Missing file or no table: 0, nothing changes.
    table[5] = 3.0f;
    EXPECT_EQ(player.load((dir.path / "missing.env").string().c_str()), 0);
    EXPECT_EQ(player.loopEnd, 256);
    EXPECT_EQ(table[5], 3.0f);
    MultiEnvPlayer bare;
    EXPECT_EQ(bare.load(file.string().c_str()), 0);
}

// Points from a file are limited to the 0..1 a drawn curve or a program's
// curve holds: a 41-byte file whose points lie near the float limits once
// made the interpolation overflow to infinity.
TEST_F(MultiEnv, PresetPointsAreLimitedToTheCurveRange)
{
    TempDir dir;
    std::vector<unsigned char> image(11, 0);
    image[0] = 1;
    const int32_t start = 0, end = 8;
    std::memcpy(&image[1], &start, 4);
    std::memcpy(&image[5], &end, 4);
    const float points[] = {1.7e38f, -1.7e38f, 3.4e38f, -3.4e38f, 2.0f, -0.5f, 0.25f};
    const float expected[] = {1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.25f};
    for (float p : points)
    {
        unsigned char bytes[4];
        std::memcpy(bytes, &p, 4);
        image.insert(image.end(), bytes, bytes + 4);
    }
    image.insert(image.end(), 2, 0x7f); // half a point: the file is 41 bytes long
    const fs::path file = dir.path / "huge.env";
    writeBytes(file, image);
    ASSERT_EQ(image.size(), 41u);

    ASSERT_EQ(player.load(file.string().c_str()), 1);
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(table[i], expected[i]) << "point " << i;
    player.setRate(2000.0f);
    player.trigger(0.0f);
    for (float v : render(4096))
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
}

// Whatever finite points the table holds, the output stays finite: the
// difference of two neighbours near the float limits does not overflow.
TEST_F(MultiEnv, HugePointsInTheTableGiveFiniteOutput)
{
    for (int i = 0; i < kMultiEnvPoints; ++i)
        table[i] = i % 2 == 0 ? 3.4e38f : -3.4e38f;
    for (float hz : {0.5f, 300.0f, 40000.0f})
        for (uint8_t looped : {0, 1})
        {
            player.looped = looped;
            player.setRate(hz);
            player.trigger(0.0f);
            for (float v : render(8192))
                ASSERT_TRUE(std::isfinite(v)) << hz << " Hz, looped " << int(looped) << ": " << v;
        }
}

// The table reads inside the table against the scalar interpolation at
// each position pos + j step: smooth and jagged tables, neighbours whose
// difference overflows, runs that cross many point intervals or stay in
// one, steps on both sides of the switch between reading an interval at a
// time and reading each sample, and runs that end at the last position.
namespace
{
struct TableReadCase
{
    const char* name;
    double pos;
    double step;
    int run;
    int table; // 0 smooth, 1 jagged with denormals and -0, 2 near the float limits
};

void PrintTo(const TableReadCase& c, std::ostream* os)
{
    *os << c.name;
}

struct MultiEnvTableRead : ::testing::TestWithParam<TableReadCase>
{
};

float scalarRead(const float* points, double at)
{
    const int k = static_cast<int>(at);
    const float fraction = static_cast<float>(at - k);
    const float difference = points[k + 1] - points[k];
    if (std::isfinite(difference)) return points[k] + difference * fraction;
    return static_cast<float>(points[k] +
                              (static_cast<double>(points[k + 1]) - points[k]) * fraction);
}

TEST_P(MultiEnvTableRead, EverySampleAsTheScalarRead)
{
    const TableReadCase& c = GetParam();
    float points[kMultiEnvPoints];
    for (int i = 0; i < kMultiEnvPoints; ++i)
    {
        switch (c.table)
        {
        case 0:
            points[i] = static_cast<float>(0.5 - 0.5 * std::cos(i * 0.05));
            break;
        case 1:
        {
            const float jagged[] = {0.75f, -0.0f, 1e-40f, 0.3f, 1.0f, 0.0f, -0.2f};
            points[i] = jagged[i % 7];
            break;
        }
        default:
            points[i] = (i / 3) % 2 == 0 ? 3.4e38f : -3.4e38f;
            break;
        }
    }
    std::vector<float> out(c.run + 1, 12345.0f);
    readMultiEnvTable(points, c.pos, c.step, c.run, out.data());
    for (int j = 0; j < c.run; ++j)
    {
        const double at = c.pos + j * c.step;
        ASSERT_LT(at, kMultiEnvPoints - 1) << "the case reads outside the table";
        EXPECT_EQ(std::bit_cast<uint32_t>(out[j]), std::bit_cast<uint32_t>(scalarRead(points, at)))
            << "sample " << j << " at " << at << ": " << out[j] << " vs " << scalarRead(points, at);
    }
    EXPECT_EQ(out[c.run], 12345.0f) << "wrote past the run";
}

// The run of a step that ends just below the last point.
int runUpToTheEnd(double pos, double step)
{
    int run = 1;
    while (run < 256 && pos + run * step < kMultiEnvPoints - 1)
        ++run;
    return run;
}

const TableReadCase kTableReadCases[] = {
    {"SlowSmooth", 3.25, 255.0 / (1.5 * 44100.0), 256, 0},
    {"SlowJagged", 17.9, 255.0 / (0.6 * 44100.0), 256, 1},
    {"SlowOverflowing", 1.0, 0.01, 256, 2},
    {"StandingStill", 100.5, 0.0, 256, 1},
    {"TinyStepAtAPoint", 42.0, 1e-9, 256, 0},
    {"JustBelowAPoint", std::nextafter(9.0, 0.0), 0.003, 200, 1},
    {"ShortRuns", 0.0, 0.001, 3, 1},
    {"ThreeSamples", 5.5, 0.0625, 3, 2},
    {"AtTheSwitchStep", 60.125, 0.125, 256, 1},
    {"JustAboveTheSwitchStep", 60.0, 0.12500001, 256, 0},
    {"FastJagged", 2.0, 0.7, 256, 1},
    {"FastOverflowing", 0.5, 0.9999, 250, 2},
    {"SlowToTheLastPoint", 254.0, 0.0039, runUpToTheEnd(254.0, 0.0039), 1},
    {"FastToTheLastPoint", 200.3, 0.37, runUpToTheEnd(200.3, 0.37), 0},
    {"OverflowingToTheLastPoint", 250.0, 0.02, runUpToTheEnd(250.0, 0.02), 2},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Reads, MultiEnvTableRead, ::testing::ValuesIn(kTableReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A player asked only for every sixteenth value (as the filter bank reads
// its inputs) against its twin rendering every value: those values bit for
// bit, and the play position the same after every block, for one-shots,
// loops, releases and steps of a sample or more, over blocks of lengths
// that are no multiple of the stride.
namespace
{
struct StrideCase
{
    const char* name;
    float hz;
    uint8_t looped;
    uint8_t releases;
    float loopStart, loopEnd;
    int releaseAtBlock; // -1: never
};

void PrintTo(const StrideCase& c, std::ostream* os)
{
    *os << c.name;
}

// Starts both players of a comparison on the same smooth table (a and b
// shape it, so that each test has a table of its own) with the case's
// loop, release and rate.
void startPair(const StrideCase& c, float* table, double a, double b, MultiEnvPlayer& first,
               MultiEnvPlayer& second)
{
    for (int i = 0; i < kMultiEnvPoints; ++i)
        table[i] = static_cast<float>(0.5 + 0.45 * std::sin(i * a) * std::cos(i * b));
    for (MultiEnvPlayer* p : {&first, &second})
    {
        p->table = table;
        p->set(1.0f, c.looped, c.releases, c.loopStart, c.loopEnd);
        p->setRate(c.hz);
        p->trigger(0.0f);
    }
}

struct MultiEnvStride : ::testing::TestWithParam<StrideCase>
{
};
} // namespace

TEST_P(MultiEnvStride, ValuesAtTheStrideAndThePositionAsWithEverySample)
{
    const StrideCase& c = GetParam();
    constexpr int kStride = 16;
    const int32_t savedRate = gSampleRate;
    gSampleRate = 44100;
    float table[kMultiEnvPoints];
    MultiEnvPlayer dense, sparse;
    startPair(c, table, 0.37, 0.011, dense, sparse);
    const int counts[] = {256, 100, 37, 256, 1, 255, 64, 256, 250, 256, 17, 256};
    int block = 0;
    for (int count : counts)
    {
        if (block == c.releaseAtBlock) dense.released = sparse.released = 1;
        std::vector<uint16_t> multiples;
        for (int i = 0; i < count; i += kStride)
            multiples.push_back(static_cast<uint16_t>(i));
        dense.render(count);
        sparse.render(count, multiples.data(), static_cast<int>(multiples.size()));
        for (int i = 0; i < count; i += kStride)
            ASSERT_EQ(std::bit_cast<uint32_t>(sparse.output.out[i]),
                      std::bit_cast<uint32_t>(dense.output.out[i]))
                << "block " << block << ", sample " << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(sparse.phase), std::bit_cast<uint32_t>(dense.phase))
            << "block " << block;
        ++block;
    }
    gSampleRate = savedRate;
}

const StrideCase kStrideCases[] = {
    {"SlowOneShot", 0.7f, 0, 0, 0.0f, 1.0f, -1},
    {"LoopedLfo", 40.0f, 1, 0, 0.0f, 1.0f, -1},
    {"SlowNarrowLoopWraps", 20.0f, 1, 0, 0.1f, 0.3f, -1},
    {"NarrowLoopReleased", 30.0f, 1, 1, 0.3f, 0.6f, 7},
    {"StepsOfMoreThanOnePoint", 300.0f, 1, 0, 0.1f, 0.9f, -1},
    {"FastOneShotHoldsItsEnd", 40.0f, 0, 0, 0.0f, 1.0f, -1},
};

INSTANTIATE_TEST_SUITE_P(Strides, MultiEnvStride, ::testing::ValuesIn(kStrideCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace
{
struct MultiEnvListed : ::testing::TestWithParam<StrideCase>
{
};
} // namespace

// The listed render against the every-sample one: the listed values and the
// play position bit for bit, for lists as the voice makes them (sample 0 and
// steps of 32 from an offset that moves from block to block, with and
// without the filter bank's steps of 16 merged in, and an empty list); the
// compact render the same, its k-th value that of the k-th listed sample.
TEST_P(MultiEnvListed, ValuesAtTheListedSamplesAndThePositionAsWithEverySample)
{
    const StrideCase& c = GetParam();
    const int32_t savedRate = gSampleRate;
    gSampleRate = 44100;
    float table[kMultiEnvPoints];
    MultiEnvPlayer dense, listed, compact;
    startPair(c, table, 0.41, 0.017, dense, listed);
    startPair(c, table, 0.41, 0.017, dense, compact);
    const int counts[] = {256, 100, 37, 256, 1, 255, 64, 256, 250, 256, 17, 256, 256};
    int block = 0;
    for (int count : counts)
    {
        std::set<int> samples;
        if (block % 5 != 4)
        {
            samples.insert(0);
            for (int i = (11 * block) % 32; i < count; i += 32)
                samples.insert(i);
            if (block % 2 == 1)
                for (int i = 0; i < count; i += 16)
                    samples.insert(i);
        }
        const std::vector<uint16_t> list(samples.begin(), samples.end());
        if (block == c.releaseAtBlock) dense.released = listed.released = compact.released = 1;
        dense.render(count);
        listed.render(count, list.data(), static_cast<int>(list.size()));
        compact.renderCompact(count, list.data(), static_cast<int>(list.size()));
        for (int i : samples)
            ASSERT_EQ(std::bit_cast<uint32_t>(listed.output.out[i]),
                      std::bit_cast<uint32_t>(dense.output.out[i]))
                << "block " << block << ", sample " << i;
        for (size_t k = 0; k < list.size(); ++k)
            ASSERT_EQ(std::bit_cast<uint32_t>(compact.output.out[k]),
                      std::bit_cast<uint32_t>(dense.output.out[list[k]]))
                << "compact, block " << block << ", sample " << list[k];
        for (const MultiEnvPlayer* p : {&listed, &compact})
            ASSERT_EQ(std::bit_cast<uint32_t>(p->phase), std::bit_cast<uint32_t>(dense.phase))
                << "block " << block;
        ++block;
    }
    gSampleRate = savedRate;
}

INSTANTIATE_TEST_SUITE_P(Lists, MultiEnvListed, ::testing::ValuesIn(kStrideCases),
                         [](const auto& info) { return std::string(info.param.name); });
