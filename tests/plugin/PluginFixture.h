// Loads a fresh copy of the built Quillmont.so through the headless host,
// from a temporary install folder of its own, with a temporary user
// configuration folder, so that every test starts from the process-wide
// state of a newly loaded library and touches no real settings.
#pragma once

#include "support/SignalMeasure.h"
#include "tools/qmrender/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// A temporary folder, removed with everything in it when destroyed.
struct TempFolder
{
    std::string path;
    TempFolder();
    ~TempFolder();
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const std::string& content);
std::vector<uint8_t> readFile(const std::string& path);
bool fileExists(const std::string& path);
void copyFile(const std::string& from, const std::string& to);

// Wave ROM files of our own: slot 0 holds one cycle of a sawtooth of
// kTestWaveSamples samples, the other 71 slots are empty records.
inline constexpr int kTestWaveSamples = 256;
std::vector<uint8_t> testWaveRom(bool compact);
inline constexpr size_t kFullTestWaveRomBytes = 72 * 161 + 40 * kTestWaveSamples + 320;

// The chord every factory program is played with by the bank tests.
constexpr int32_t kFactoryChordBlock = 512;
constexpr int32_t kFactoryChordHeldFrames = 22050;   // 0.5 s: arpeggios take several steps
constexpr int32_t kFactoryChordReleaseFrames = 8820; // 0.2 s of release tail
// Across the middle of the keyboard; mono programs play its last key.
constexpr uint8_t kFactoryChord[] = {48, 55, 60, 64};
constexpr uint8_t kFactoryChordVelocity = 100;

class PluginTest : public ::testing::Test
{
protected:
    TempFolder temp;
    std::string installDir; // holds the copy of Quillmont.so
    PluginHost host;

    void SetUp() override;
    // Copies the library (and, when asked, the compact test wave ROM) into the
    // install folder, loads it and starts it at 44100 Hz.
    void loadPlugin(bool withWaveRom = true, int32_t blockSize = 1024);
    // The same, with the current program replaced by the default program,
    // whatever the factory bank holds.
    void loadDefault(bool withWaveRom = true, int32_t blockSize = 1024);
    void useDefaultProgram();

    // Renders frames samples in blocks of at most the host's block size;
    // returns output 0.
    std::vector<float> render(int32_t frames, int32_t block = 1024);
    // Renders frames samples in blocks of at most block samples, appending
    // both outputs; stops at the first block the host refuses.
    void renderBoth(std::vector<float> (&outputs)[2], int32_t frames, int32_t block);
    // Plays the bank tests' chord on `program` and appends both outputs:
    // kFactoryChord held for kFactoryChordHeldFrames, then released for
    // kFactoryChordReleaseFrames, in blocks of kFactoryChordBlock.
    void playFactoryChord(int32_t program, std::vector<float> (&outputs)[2]);
    void noteOn(int32_t offset, uint8_t key = 60, uint8_t velocity = 100);
    void noteOff(int32_t offset, uint8_t key = 60);
};

// Index of the first sample whose magnitude exceeds threshold, or -1.
int firstAbove(const std::vector<float>& samples, float threshold = 0.0f, size_t from = 0);
using measure::rms;
