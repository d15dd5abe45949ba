#include "PluginFixture.h"

#include "plugin/Program.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include "plugin/InstallSettings.h"

#include <random>

#include <windows.h>

// A folder of a fresh random name (create_directory refuses one that
// exists).
TempFolder::TempFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt)
    {
        const auto candidate = std::filesystem::temp_directory_path() /
                               ("qm_plugin_test_" + std::to_string(random()));
        std::error_code failed;
        if (std::filesystem::create_directory(candidate, failed)) path = candidate.string();
    }
}
#else
TempFolder::TempFolder()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "qm_plugin_test_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}
#endif

TempFolder::~TempFolder()
{
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

void writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool fileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

void copyFile(const std::string& from, const std::string& to)
{
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

namespace
{
template <class T> void append(std::vector<uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

void appendHeader(std::vector<uint8_t>& out, const char* name, float baseFrequency, int32_t n)
{
    char text[24] = {};
    std::strncpy(text, name, sizeof text - 1);
    out.insert(out.end(), text, text + sizeof text);
    out.push_back(0);              // flag
    out.insert(out.end(), 128, 0); // comment
    append(out, baseFrequency);
    append(out, n);
}
} // namespace

std::vector<uint8_t> testWaveRom(bool compact)
{
    const int n = kTestWaveSamples;
    std::vector<float> cycle(n);
    for (int i = 0; i < n; ++i)
        cycle[i] = 2.0f * i / n - 1.0f;
    std::vector<uint8_t> out;
    appendHeader(out, "Saw", 44100.0f / n, n);
    const int levels = compact ? 1 : 10;
    for (int level = 0; level < levels; ++level)
    {
        append(out, cycle[n - 1]);
        for (float x : cycle)
            append(out, x);
        append(out, cycle[0]);
        append(out, cycle[1]);
    }
    if (!compact) out.insert(out.end(), 50 * sizeof(float), 0);
    for (int slot = 1; slot < 72; ++slot)
        appendHeader(out, "None", 0.0f, 0);
    return out;
}

void PluginTest::SetUp()
{
    ASSERT_FALSE(temp.path.empty());
    installDir = temp / "install";
    std::filesystem::create_directories(installDir);
#ifdef _WIN32
    // A fresh start: the plug-in's registry key gone (the test runs in a
    // scratch wine prefix).
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
#else
    setenv("XDG_CONFIG_HOME", (temp / "config").c_str(), 1);
#endif
}

void PluginTest::loadPlugin(bool withWaveRom, int32_t blockSize)
{
    copyFile(QM_PLUGIN_PATH, installDir + "/Quillmont.so");
    if (withWaveRom)
    {
        const std::vector<uint8_t> rom = testWaveRom(true);
        writeFile(installDir + "/QMWaveRom._dt", std::string(rom.begin(), rom.end()));
    }
    ASSERT_TRUE(host.load(installDir + "/Quillmont.so")) << host.error();
    ASSERT_TRUE(host.start(44100.0, blockSize));
}

void PluginTest::loadDefault(bool withWaveRom, int32_t blockSize)
{
    loadPlugin(withWaveRom, blockSize);
    if (!HasFatalFailure()) useDefaultProgram();
}

void PluginTest::useDefaultProgram()
{
    const ProgramRecord init;
    ASSERT_TRUE(host.setChunk(&init, sizeof init, true));
}

std::vector<float> PluginTest::render(int32_t frames, int32_t block)
{
    std::vector<float> out;
    while (frames > 0)
    {
        const int32_t n = std::min(frames, block);
        EXPECT_TRUE(host.process(n));
        out.insert(out.end(), host.output(0), host.output(0) + n);
        frames -= n;
    }
    return out;
}

void PluginTest::renderBoth(std::vector<float> (&outputs)[2], int32_t frames, int32_t block)
{
    for (int32_t done = 0; done < frames; done += block)
    {
        const int32_t n = std::min(block, frames - done);
        ASSERT_TRUE(host.process(n));
        for (int c = 0; c < 2; ++c)
            outputs[c].insert(outputs[c].end(), host.output(c), host.output(c) + n);
    }
}

void PluginTest::playFactoryChord(int32_t program, std::vector<float> (&outputs)[2])
{
    host.setProgram(program);
    for (uint8_t key : kFactoryChord)
        noteOn(0, key, kFactoryChordVelocity);
    renderBoth(outputs, kFactoryChordHeldFrames, kFactoryChordBlock);
    for (uint8_t key : kFactoryChord)
        noteOff(0, key);
    renderBoth(outputs, kFactoryChordReleaseFrames, kFactoryChordBlock);
}

void PluginTest::noteOn(int32_t offset, uint8_t key, uint8_t velocity)
{
    host.queueMidi(offset, 0x90, key, velocity);
}

void PluginTest::noteOff(int32_t offset, uint8_t key)
{
    host.queueMidi(offset, 0x80, key, 0);
}

int firstAbove(const std::vector<float>& samples, float threshold, size_t from)
{
    for (size_t i = from; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold) return static_cast<int>(i);
    return -1;
}
