// The wave ROM files in the install folder: the full file when present, else
// the compact one, from which the full file is written at shut-down once it
// was read whole. Each scenario runs in a child process, as a separate host
// session would, since the need to write is remembered process-wide.
#include "PluginFixture.h"

#include "plugin/Program.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Runs session in a forked child and returns its exit code (-1 when it did
// not exit normally).
int inChildProcess(const std::function<int()>& session)
{
    const pid_t child = fork();
    if (child == 0) _exit(session());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

enum SessionResult
{
    kSounded = 0,
    kSilent = 1,
    kLoadFailed = 2,
};

// One host session: load, play a note, close. Tells whether it sounded.
int playSession(const std::string& library, int instances = 1)
{
    std::vector<std::unique_ptr<PluginHost>> hosts;
    int result = kSounded;
    for (int i = 0; i < instances; ++i)
    {
        auto& host = *hosts.emplace_back(std::make_unique<PluginHost>());
        if (!host.load(library) || !host.start(44100.0, 1024)) return kLoadFailed;
        // The default program plays wave slot 0, the one the test files hold.
        const ProgramRecord init;
        host.setChunk(&init, sizeof init, true);
        host.queueMidi(0, 0x90, 60, 100);
        double energy = 0.0;
        for (int block = 0; block < 4; ++block)
        {
            host.process(1024);
            for (int s = 0; s < 1024; ++s)
                energy += double(host.output(0)[s]) * host.output(0)[s];
        }
        if (energy < 1e-3) result = kSilent;
    }
    return result;
}

ino_t inodeOf(const std::string& path)
{
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> folderContents(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string asText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

class WaveRomTest : public PluginTest
{
protected:
    std::string library, compactFile, fullFile;

    void SetUp() override
    {
        PluginTest::SetUp();
        library = installDir + "/Quillmont.so";
        compactFile = installDir + "/QMWaveRom._dt";
        fullFile = installDir + "/QMWaveRom.dat";
        copyFile(QM_PLUGIN_PATH, library);
    }
    int session(int instances = 1)
    {
        return inChildProcess([&] { return playSession(library, instances); });
    }
};

TEST_F(WaveRomTest, CompactFileIsLoadedAndTheFullFileWrittenAtShutDown)
{
    writeFile(compactFile, asText(testWaveRom(true)));
    EXPECT_EQ(session(), kSounded);
    ASSERT_TRUE(fileExists(fullFile));
    EXPECT_EQ(readFile(fullFile).size(), kFullTestWaveRomBytes);
    // The write went through a temporary file that is gone.
    EXPECT_EQ(folderContents(installDir),
              (std::vector<std::string>{"QMWaveRom._dt", "QMWaveRom.dat", "Quillmont.so"}));

    // A later session plays from the full file alone and writes nothing.
    std::filesystem::remove(compactFile);
    const ino_t written = inodeOf(fullFile);
    EXPECT_EQ(session(), kSounded);
    EXPECT_EQ(inodeOf(fullFile), written);
}

TEST_F(WaveRomTest, TwoInstancesInOneProcessEachLoadTheWaves)
{
    writeFile(compactFile, asText(testWaveRom(true)));
    EXPECT_EQ(session(2), kSounded);
    EXPECT_EQ(readFile(fullFile).size(), kFullTestWaveRomBytes);
}

TEST_F(WaveRomTest, FullFileIsPreferred)
{
    writeFile(fullFile, asText(testWaveRom(false)));
    writeFile(compactFile, "not a wave ROM");
    const ino_t installed = inodeOf(fullFile);
    EXPECT_EQ(session(), kSounded);
    EXPECT_EQ(inodeOf(fullFile), installed);
}

// Without waves the instrument is silent, and writes no full file that would
// hide a wave ROM installed later.
TEST_F(WaveRomTest, WithoutWaveFilesNothingIsWritten)
{
    EXPECT_EQ(session(), kSilent);
    EXPECT_FALSE(fileExists(fullFile));
    writeFile(compactFile, asText(testWaveRom(true)));
    EXPECT_EQ(session(), kSounded);
    EXPECT_TRUE(fileExists(fullFile));
}

// A compact file that ends early or claims absurd sample counts leaves the
// slots from the damage on empty, and no full file is made from it.
TEST_F(WaveRomTest, DamagedCompactFileLeavesSlotsEmpty)
{
    const std::vector<uint8_t> good = testWaveRom(true);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 161 + 500);
    std::vector<uint8_t> huge = good, negative = good, beyondFile = good;
    const int32_t counts[] = {1 << 30, -7, 5000};
    std::memcpy(huge.data() + 157, &counts[0], 4);
    std::memcpy(negative.data() + 157, &counts[1], 4);
    std::memcpy(beyondFile.data() + 157, &counts[2], 4);
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>& file;
    };
    for (const Case& c : {Case{"truncated", truncated}, Case{"huge count", huge},
                          Case{"count beyond the file", beyondFile}})
    {
        writeFile(compactFile, asText(c.file));
        EXPECT_EQ(session(), kSilent) << c.what;
        EXPECT_FALSE(fileExists(fullFile)) << c.what;
    }
    // A negative count is an empty slot: the rest of the file stays in step.
    writeFile(compactFile, asText(negative));
    EXPECT_EQ(session(), kSilent);
}

// A damaged full file gives way to the compact one, which then replaces it.
TEST_F(WaveRomTest, DamagedFullFileIsReplacedFromTheCompactOne)
{
    const std::vector<uint8_t> full = testWaveRom(false);
    writeFile(fullFile, asText(std::vector<uint8_t>(full.begin(), full.begin() + 1000)));
    writeFile(compactFile, asText(testWaveRom(true)));
    EXPECT_EQ(session(), kSounded);
    EXPECT_EQ(readFile(fullFile).size(), kFullTestWaveRomBytes);
}

// Only regular files are read: a FIFO in place of a wave ROM file would
// block the host in the open for good, a device reads zeros or nothing and
// a folder reads nothing. Each counts as missing, so the compact file
// stands in for the full one. A session that blocks is ended by an alarm.
TEST_F(WaveRomTest, AnythingButARegularFileCountsAsMissing)
{
    enum Kind
    {
        Fifo,
        ZeroDevice,
        NullDevice,
        Folder,
    };
    const auto place = [](Kind kind, const std::string& path)
    {
        switch (kind)
        {
        case Fifo:
            return mkfifo(path.c_str(), 0644) == 0;
        case ZeroDevice:
            return symlink("/dev/zero", path.c_str()) == 0;
        case NullDevice:
            return symlink("/dev/null", path.c_str()) == 0;
        case Folder:
            return std::filesystem::create_directory(path);
        }
        return false;
    };
    struct Case
    {
        const char* what;
        Kind kind;
        bool inPlaceOfFull; // else in place of the compact file, with no full one
        int expected;
    };
    for (const Case& c : {Case{"FIFO as full", Fifo, true, kSounded},
                          Case{"/dev/zero as full", ZeroDevice, true, kSounded},
                          Case{"/dev/null as full", NullDevice, true, kSounded},
                          Case{"folder as full", Folder, true, kSounded},
                          Case{"FIFO as compact", Fifo, false, kSilent},
                          Case{"/dev/zero as compact", ZeroDevice, false, kSilent}})
    {
        std::filesystem::remove_all(fullFile);
        std::filesystem::remove_all(compactFile);
        if (c.inPlaceOfFull) writeFile(compactFile, asText(testWaveRom(true)));
        ASSERT_TRUE(place(c.kind, c.inPlaceOfFull ? fullFile : compactFile)) << c.what;
        const int result = inChildProcess(
            [&]
            {
                alarm(20);
                return playSession(library);
            });
        EXPECT_EQ(result, c.expected) << c.what << (result == -1 ? ": blocked or crashed" : "");
    }
    std::filesystem::remove_all(fullFile);
}

namespace
{
// The file image with one float of slot 0's samples replaced: `index`
// counts floats from the start of its data (level L starts at L * (n + 3)).
std::vector<uint8_t> withSample(std::vector<uint8_t> image, int index, float value)
{
    std::memcpy(image.data() + 161 + 4 * index, &value, 4);
    return image;
}
constexpr int kLevelFloats = kTestWaveSamples + 3;
} // namespace

// The full file is a cache of the compact one. When it does not hold what
// the compact file gives (lost to zeros by a power loss, damaged samples, a
// wave that differs), the compact file is loaded and the full file written
// anew; a later session plays from it alone.
TEST_F(WaveRomTest, FullFileThatDoesNotHoldTheCompactOneIsReplaced)
{
    const std::vector<uint8_t> full = testWaveRom(false);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> damaged;
    };
    const Case cases[] = {
        {"zero-filled", std::vector<uint8_t>(full.size(), 0)},
        {"NaN in a filtered level", withSample(full, 3 * kLevelFloats + 10, NAN)},
        {"infinity in a guard", withSample(full, 9 * kLevelFloats, INFINITY)},
        {"1e30 in level 0", withSample(full, 100, 1e30f)},
        {"level 0 other than the compact file's", withSample(full, 100, 0.123f)},
    };
    for (const Case& c : cases)
    {
        writeFile(compactFile, asText(testWaveRom(true)));
        writeFile(fullFile, asText(c.damaged));
        EXPECT_EQ(session(), kSounded) << c.what;
        const std::vector<uint8_t> written = readFile(fullFile);
        EXPECT_EQ(written.size(), kFullTestWaveRomBytes) << c.what;
        EXPECT_NE(written, c.damaged) << c.what << ": the full file was not written anew";
        std::filesystem::remove(compactFile);
        EXPECT_EQ(session(), kSounded) << c.what << ": the new full file alone";
    }
}

// Samples that are not numbers or far beyond full scale are damaged data:
// the slot stays empty (silent, where it once played at a peak of 68), and a
// damaged compact file never becomes a full file.
TEST_F(WaveRomTest, DamagedSamplesLeaveTheirSlotEmptyAndAreNeverCached)
{
    const std::vector<uint8_t> compact = testWaveRom(true);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"NaN", withSample(compact, 40, NAN)},
        {"1e30", withSample(compact, 40, 1e30f)},
        {"-infinity in a guard", withSample(compact, kTestWaveSamples + 2, -INFINITY)},
        {"17 times full scale", withSample(compact, 7, 17.0f)},
    };
    for (const Case& c : cases)
    {
        writeFile(compactFile, asText(c.file));
        EXPECT_EQ(session(), kSilent) << c.what;
        EXPECT_FALSE(fileExists(fullFile)) << c.what;
    }
    // A full file alone with a damaged slot: silent, and left as it is.
    std::filesystem::remove(compactFile);
    const std::vector<uint8_t> damagedFull = withSample(testWaveRom(false), 500, NAN);
    writeFile(fullFile, asText(damagedFull));
    EXPECT_EQ(session(), kSilent);
    EXPECT_EQ(readFile(fullFile), damagedFull);
}
