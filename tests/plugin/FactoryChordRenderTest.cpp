// Every factory program's chord, rendered through the built plug-in with the
// real wave ROM, against checked-in windows of the same renders made before
// the engine's inner loops were rewritten for speed. Those rewrites keep the
// rounding of each voice and effect, or stay far below it: the difference
// must stay under -100 dB of the signal, program by program. The programs
// play one after another in one instance, as the renders were made, so the
// effect tails of one program reach into the next in both.
//
// QM_WRITE_CHORD_WINDOWS=<file> writes the windows of this build instead.
#include "PluginFixture.h"
#include "plugin/Program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Windows of both outputs: the attack, the held chord twice, the release.
constexpr int32_t kWindowStarts[] = {2205, 11025, 19845, 26460};
constexpr int32_t kWindowFrames = 128;
constexpr int kWindowCount = static_cast<int>(std::size(kWindowStarts));
constexpr size_t kFloatsPerProgram = 2 * kWindowCount * kWindowFrames;
constexpr double kBoundDb = -100.0;

const char* const kWindowsFile = QM_SOURCE_DIR "/tests/plugin/fixtures/factory-chord-windows.f32";

class FactoryChordRender : public PluginTest
{
protected:
    // Both outputs of the program's chord, held and released.
    std::vector<float> windowsOf(int32_t program)
    {
        std::vector<float> outputs[2];
        playFactoryChord(program, outputs);
        std::vector<float> windows;
        for (const std::vector<float>& channel : outputs)
            for (int32_t start : kWindowStarts)
                windows.insert(windows.end(), channel.begin() + start,
                               channel.begin() + start + kWindowFrames);
        return windows;
    }
};
} // namespace

TEST_F(FactoryChordRender, EveryProgramStaysWithinTheBoundOfItsEarlierRender)
{
    copyFile(QM_BUNDLE_DIR "/QMWaveRom._dt", installDir + "/QMWaveRom._dt");
    loadPlugin(false, kFactoryChordBlock);
    const char* writeTo = std::getenv("QM_WRITE_CHORD_WINDOWS");
    std::vector<float> reference;
    if (writeTo == nullptr)
    {
        const std::vector<uint8_t> bytes = readFile(kWindowsFile);
        ASSERT_EQ(bytes.size(), kNumPrograms * kFloatsPerProgram * sizeof(float));
        reference.resize(bytes.size() / sizeof(float));
        std::memcpy(reference.data(), bytes.data(), bytes.size());
    }

    std::vector<float> written;
    double worstDb = -400.0;
    int32_t worstProgram = 0;
    for (int32_t k = 0; k < kNumPrograms; ++k)
    {
        const std::vector<float> got = windowsOf(k);
        ASSERT_EQ(got.size(), kFloatsPerProgram);
        if (writeTo != nullptr)
        {
            written.insert(written.end(), got.begin(), got.end());
            continue;
        }
        double signal = 0.0, error = 0.0;
        for (size_t i = 0; i < kFloatsPerProgram; ++i)
        {
            const double want = reference[k * kFloatsPerProgram + i];
            signal += want * want;
            error += (got[i] - want) * (got[i] - want);
        }
        ASSERT_GT(signal, 0.0) << "program " << k << " is silent in its windows";
        const double db = error > 0.0 ? 10.0 * std::log10(error / signal) : -400.0;
        EXPECT_LT(db, kBoundDb) << "program " << k;
        if (db > worstDb) worstDb = db, worstProgram = k;
    }
    if (writeTo != nullptr)
    {
        writeFile(writeTo, std::string(reinterpret_cast<const char*>(written.data()),
                                       written.size() * sizeof(float)));
        return;
    }
    std::printf("largest difference: %.1f dB of the signal, program %d\n", worstDb,
                static_cast<int>(worstProgram));
}
