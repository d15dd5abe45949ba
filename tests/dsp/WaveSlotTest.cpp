// Wave slots and wave ROM files: the generated ROM, level building, the two
// record forms on disk and the refusal of damaged records.
#include "GeneratedWaveRom.h"

#include "dsp/FirLowpass.h"
#include "dsp/WaveSlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

const double kPi = std::acos(-1.0);

// Stopband edges of the filtered levels 1 to 9, in cycles per sample.
constexpr double kStopbandEdge[kFirSets] = {0.25,     0.1875,  0.125,     0.09375, 0.0625,
                                            0.046875, 0.03125, 0.0234375, 0.015625};

struct TempFile
{
    std::string path;
    explicit TempFile(const char* name) : path(::testing::TempDir() + name) {}
    ~TempFile() { std::remove(path.c_str()); }
    long size() const
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        const long s = std::ftell(f);
        std::fclose(f);
        return s;
    }
};

// |X[k]| of one cycle of a level (Goertzel's recurrence).
double binMagnitude(const float* x, int n, int k)
{
    const double w = 2.0 * kPi * k / n;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (int t = 0; t < n; ++t)
    {
        const double s0 = x[t] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::fmax(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

void makeSlot(WaveSlot& slot, int n, uint32_t seed)
{
    slot.baseFrequency = 44100.0f / n;
    slot.allocateSamples(n);
    float* x = slot.levelSamples(0);
    for (int i = 0; i < n; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        x[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    slot.setGuards(0);
}

bool saveSlot(const WaveSlot& slot, const std::string& path, bool compact)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = slot.save(f, compact);
    std::fclose(f);
    return ok;
}

} // namespace

TEST(WaveRomFile, GeneratedRomHoldsSeventyTwoBandLimitedWaves)
{
    const WaveRom* rom = generatedWaveRom();
    ASSERT_NE(rom, nullptr) << "cannot load " << generatedWaveRomPath();
    std::set<std::string> names;
    for (int s = 0; s < kWaveSlots; ++s)
    {
        const WaveSlot& slot = (*rom)[s];
        SCOPED_TRACE(slot.name);
        const int n = slot.sampleCount;
        ASSERT_EQ(n, 2048);
        ASSERT_NE(slot.data, nullptr);
        EXPECT_FLOAT_EQ(slot.baseFrequency, 44100.0f / n);
        const size_t length = strnlen(slot.name, sizeof slot.name);
        EXPECT_GT(length, 0u);
        EXPECT_LT(length, sizeof slot.name);
        EXPECT_STRNE(slot.name, "None");
        EXPECT_GT(strnlen(slot.comment, sizeof slot.comment), 0u);
        names.insert(slot.name);

        const float* x = slot.levelSamples(0);
        float peak = 0.0f;
        double mean = 0.0;
        for (int i = 0; i < n; ++i)
        {
            peak = std::fmax(peak, std::fabs(x[i]));
            mean += x[i];
        }
        EXPECT_NEAR(peak, 1.0f, 0.01f);
        EXPECT_NEAR(mean / n, 0.0, 1e-4);
        EXPECT_EQ(x[-1], x[n - 1]);
        EXPECT_EQ(x[n], x[0]);
        EXPECT_EQ(x[n + 1], x[1]);
        // Nothing at or near the Nyquist frequency of the cycle's own length.
        double strongest = 0.0;
        for (int k = 1; k <= 64; ++k)
            strongest = std::fmax(strongest, binMagnitude(x, n, k));
        EXPECT_LT(binMagnitude(x, n, n / 2), 1e-5 * strongest);
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kWaveSlots));
}

TEST(WaveRomFile, CompactLoadBuildsNineFilteredLevels)
{
    const WaveRom* rom = generatedWaveRom();
    ASSERT_NE(rom, nullptr);
    for (int s = 0; s < kWaveSlots; ++s)
    {
        const WaveSlot& slot = (*rom)[s];
        SCOPED_TRACE(slot.name);
        const int n = slot.sampleCount;
        const float* source = slot.levelSamples(0);
        double strongest = 0.0;
        for (int k = 1; k <= 64; ++k)
            strongest = std::fmax(strongest, binMagnitude(source, n, k));
        for (int level = 1; level < kWaveLevels; ++level)
        {
            const float* x = slot.levelSamples(level);
            const int edgeBin = static_cast<int>(std::ceil(kStopbandEdge[level - 1] * n));
            // Beyond the level's stopband edge nothing is left within 40 dB
            // of the strongest harmonic. (The filter itself stops 58 dB; the
            // first 90 samples of each level, filtered over a history that
            // was primed with only 200 samples, leave a broadband rest that
            // reaches about -42 dB for the flat noise cycle.)
            for (int k = edgeBin; k < n / 2; k += (k < edgeBin + 8 ? 1 : 13))
                ASSERT_LE(binMagnitude(x, n, k), 0.01 * strongest)
                    << "level " << level << " bin " << k;
            EXPECT_EQ(x[-1], x[n - 1]);
            EXPECT_EQ(x[n], x[0]);
            EXPECT_EQ(x[n + 1], x[1]);
        }
    }
}

TEST(WaveRomFile, FullFormRoundTripKeepsTheLevelBlock)
{
    const WaveRom* rom = generatedWaveRom();
    ASSERT_NE(rom, nullptr);
    TempFile full("QMWaveRomRoundTrip.dat");
    FILE* f = std::fopen(full.path.c_str(), "wb");
    ASSERT_TRUE(rom->save(f, false));
    std::fclose(f);
    const int n = 2048;
    EXPECT_EQ(full.size(), kWaveSlots * (161L + 40L * n + 320L));

    static WaveRom reloaded;
    f = std::fopen(full.path.c_str(), "rb");
    ASSERT_TRUE(reloaded.load(f, false));
    EXPECT_EQ(std::fgetc(f), EOF);
    std::fclose(f);
    const size_t blockFloats = kWaveLevels * (n + 3) + kWaveSpareFloats;
    for (int s = 0; s < kWaveSlots; ++s)
    {
        const WaveSlot& a = (*rom)[s];
        const WaveSlot& b = reloaded[s];
        EXPECT_STREQ(a.name, b.name);
        EXPECT_STREQ(a.comment, b.comment);
        EXPECT_EQ(a.baseFrequency, b.baseFrequency);
        ASSERT_EQ(b.sampleCount, n);
        EXPECT_EQ(std::memcmp(a.data, b.data, sizeof(float) * blockFloats), 0) << a.name;
        for (size_t i = blockFloats - kWaveSpareFloats; i < blockFloats; ++i)
            ASSERT_EQ(b.data[i], 0.0f);
    }
}

TEST(WaveSlotFile, RecordSizesOfBothForms)
{
    struct Case
    {
        int n;
        bool compact;
        long bytes;
    };
    for (const Case c : {Case{0, true, 161}, Case{0, false, 161}, Case{256, true, 161 + 1036},
                         Case{256, false, 161 + 10560}})
    {
        WaveSlot slot;
        if (c.n > 0)
        {
            makeSlot(slot, c.n, 7);
            slot.buildLevels();
        }
        TempFile file("QMWaveRecord.bin");
        ASSERT_TRUE(saveSlot(slot, file.path, c.compact));
        EXPECT_EQ(file.size(), c.bytes) << c.n << (c.compact ? " compact" : " full");

        WaveSlot loaded;
        FILE* f = std::fopen(file.path.c_str(), "rb");
        EXPECT_TRUE(loaded.load(f, c.compact));
        std::fclose(f);
        EXPECT_EQ(loaded.sampleCount, c.n);
        EXPECT_EQ(loaded.data == nullptr, c.n == 0);
    }
}

TEST(WaveSlotFile, LevelsAreLevelZeroThroughTheFilterPrimedWithTheCycleEnd)
{
    // A short cycle exercises priming from the periodic continuation too.
    for (int n : {256, 100})
    {
        WaveSlot slot;
        makeSlot(slot, n, 12345);
        slot.buildLevels();
        const float* x0 = slot.levelSamples(0);
        for (int level = 1; level < kWaveLevels; ++level)
        {
            FirLowpass fir;
            fir.loadSet(level - 1);
            const float* x = slot.levelSamples(level);
            for (int i = 0; i < n; ++i)
            {
                // The filter has seen 200 primed inputs plus i + 1 of the cycle.
                double expected = 0.0;
                for (int j = 0; j <= std::min(kFirTaps - 1, 200 + i); ++j)
                    expected += fir.coef[j] * x0[((i - j) % n + n) % n];
                ASSERT_NEAR(x[i], expected, 1e-6) << "n " << n << " level " << level << " i " << i;
            }
        }
    }
}

TEST(WaveSlotFile, DamagedRecordsLeaveTheSlotEmptyAndStopTheLoad)
{
    WaveSlot good;
    makeSlot(good, 64, 99);
    std::strcpy(good.name, "Good");

    struct Case
    {
        const char* what;
        int32_t count;  // written into the damaged record
        long dataBytes; // bytes of data that follow it
        long cutHeader; // header bytes kept, 161 for a whole header
    };
    const Case cases[] = {
        {"header ends early", 64, 0, 100},
        {"data ends early", 64, 4 * 40, 161},
        {"count beyond the file", 1 << 19, 4 * 67, 161},
        {"absurd count", 0x7fffffff, 4 * 67, 161},
        {"count beyond the sane bound", kMaxWaveSamples + 1, 4 * 67, 161},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempFile file("QMWaveDamaged._dt");
        FILE* f = std::fopen(file.path.c_str(), "wb");
        ASSERT_TRUE(good.save(f, true));
        unsigned char header[161] = {};
        std::strcpy(reinterpret_cast<char*>(header), "Damaged");
        std::memcpy(header + 157, &c.count, 4);
        std::fwrite(header, 1, c.cutHeader, f);
        std::vector<float> data(c.dataBytes / 4, 0.5f);
        if (!data.empty()) std::fwrite(data.data(), 4, data.size(), f);
        std::fclose(f);

        static WaveRom rom;
        makeSlot(rom[1], 32, 1); // a previous wave must not survive a damaged record
        f = std::fopen(file.path.c_str(), "rb");
        EXPECT_FALSE(rom.load(f, true));
        std::fclose(f);
        EXPECT_STREQ(rom[0].name, "Good");
        EXPECT_EQ(rom[0].sampleCount, 64);
        EXPECT_EQ(rom[1].data, nullptr);
        EXPECT_EQ(rom[1].sampleCount, 0);
        EXPECT_TRUE(rom[1].isEmpty());
        EXPECT_STREQ(rom[2].name, "None");
        EXPECT_EQ(rom[2].data, nullptr);
    }
}

TEST(WaveSlotFile, RecordWithoutSamplesLoadsEmpty)
{
    for (int32_t count : {0, -5})
    {
        TempFile file("QMWaveEmpty._dt");
        unsigned char header[161] = {};
        std::strcpy(reinterpret_cast<char*>(header), "Blank");
        std::memcpy(header + 157, &count, 4);
        FILE* f = std::fopen(file.path.c_str(), "wb");
        std::fwrite(header, 1, sizeof header, f);
        std::fclose(f);
        WaveSlot slot;
        f = std::fopen(file.path.c_str(), "rb");
        EXPECT_TRUE(slot.load(f, true));
        std::fclose(f);
        EXPECT_STREQ(slot.name, "Blank");
        EXPECT_EQ(slot.data, nullptr);
        EXPECT_TRUE(slot.isEmpty());
    }
}

// A record whose samples are damaged (not finite or far beyond full scale)
// is read whole but leaves its slot empty; the records after it still load,
// and the ROM reports that it was not read sound. Checked in both forms.
TEST(WaveSlotFile, DamagedSamplesLeaveTheirSlotEmptyAndTheLoadGoesOn)
{
    const float damage[] = {NAN, INFINITY, -1e30f, 2.0f * kMaxWaveSample};
    for (bool compact : {true, false})
        for (float bad : damage)
        {
            SCOPED_TRACE(std::string(compact ? "compact, " : "full, ") + std::to_string(bad));
            WaveRom written;
            makeSlot(written[0], 64, 5);
            makeSlot(written[1], 48, 6);
            written[1].buildLevels();
            written[0].buildLevels();
            // Level 0 of the compact form, the last filtered level of the full one.
            written[0].levelSamples(compact ? 0 : kWaveLevels - 1)[17] = bad;
            TempFile file("QMWaveBadSamples");
            FILE* f = std::fopen(file.path.c_str(), "wb");
            ASSERT_TRUE(written.save(f, compact));
            std::fclose(f);

            WaveRom rom;
            f = std::fopen(file.path.c_str(), "rb");
            EXPECT_FALSE(rom.load(f, compact));
            std::fclose(f);
            EXPECT_TRUE(rom[0].isEmpty());
            EXPECT_EQ(rom[0].data, nullptr);
            ASSERT_EQ(rom[1].sampleCount, 48);
            EXPECT_EQ(rom[1].levelSamples(0)[5], written[1].levelSamples(0)[5]);
        }
}

// A full file holds a compact one when every wave the compact file gives is
// there with the same header and level 0.
TEST(WaveRomFile, HoldsCompactComparesEveryWaveTheCompactFileGives)
{
    WaveRom compact;
    makeSlot(compact[0], 64, 5);
    makeSlot(compact[3], 40, 8);
    TempFile file("QMWaveHolds._dt");
    FILE* f = std::fopen(file.path.c_str(), "wb");
    ASSERT_TRUE(compact.save(f, true));
    std::fclose(f);

    struct Case
    {
        const char* what;
        void (*change)(WaveRom&);
        bool holds;
    };
    const Case cases[] = {
        {"the same waves", [](WaveRom&) {}, true},
        {"a wave more", [](WaveRom& r) { makeSlot(r[5], 16, 1); }, true},
        {"a wave missing",
         [](WaveRom& r)
         {
             r[3].clearSamples();
             r[3].sampleCount = 0;
         },
         false},
        {"another sample", [](WaveRom& r) { r[0].levelSamples(0)[9] += 0.25f; }, false},
        {"another base frequency", [](WaveRom& r) { r[3].baseFrequency *= 2.0f; }, false},
        {"another name", [](WaveRom& r) { std::strcpy(r[0].name, "Other"); }, false},
    };
    for (const Case& c : cases)
    {
        WaveRom held;
        f = std::fopen(file.path.c_str(), "rb");
        ASSERT_TRUE(held.load(f, true));
        std::fclose(f);
        c.change(held);
        f = std::fopen(file.path.c_str(), "rb");
        EXPECT_EQ(held.holdsCompact(f), c.holds) << c.what;
        std::fclose(f);
    }
}
