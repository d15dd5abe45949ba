// The factory bank as a host meets it: the plug-in offers the 128 programs
// of the built bank image under short, distinct names, and every program,
// played through the plug-in with the real wave ROM, sounds without hard
// clipping and without a DC offset. Set QM_BANK_LEVELS=1 to print each
// program's levels while tuning the bank.
#include "PluginFixture.h"

#include "plugin/Program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

namespace
{
constexpr int32_t kBlock = 512;
constexpr int32_t kHeldFrames = 30870;    // 0.7 s: arpeggios take several steps
constexpr int32_t kReleaseFrames = 13230; // 0.3 s of release tail
// A chord across the middle of the keyboard; mono programs play its last key.
constexpr uint8_t kChord[] = {48, 55, 60, 64};
constexpr uint8_t kVelocity = 100;

constexpr double kSilentRms = 0.005; // -46 dBFS over the whole render
constexpr double kMaxPeak = 0.9;     // headroom below full scale: no hard clipping
constexpr double kMaxDc = 0.005;     // mean of a channel, absolute
constexpr double kMaxDcShare = 0.1;  // mean against the channel's RMS

struct Levels
{
    double peak = 0.0;
    double rms = 0.0; // of both outputs together
    double dc = 0.0;  // the larger mean of the two outputs
    double dcShare = 0.0;
};

class FactoryBankTest : public PluginTest
{
protected:
    void loadWithRealWaves()
    {
        copyFile(QM_BUNDLE_DIR "/QMWaveRom._dt", installDir + "/QMWaveRom._dt");
        loadPlugin(false, kBlock);
    }

    std::string programName(int32_t index)
    {
        return host.askText(effGetProgramNameIndexed, index, 0, kVstMaxProgNameLen).text;
    }

    Levels play(int32_t program)
    {
        host.setProgram(program);
        for (uint8_t key : kChord)
            noteOn(0, key, kVelocity);
        std::vector<float> outputs[2];
        renderInto(outputs, kHeldFrames);
        for (uint8_t key : kChord)
            noteOff(0, key);
        renderInto(outputs, kReleaseFrames);
        return measure(outputs);
    }

private:
    void renderInto(std::vector<float> (&outputs)[2], int32_t frames)
    {
        for (int32_t done = 0; done < frames; done += kBlock)
        {
            const int32_t n = std::min(kBlock, frames - done);
            ASSERT_TRUE(host.process(n));
            for (int c = 0; c < 2; ++c)
                outputs[c].insert(outputs[c].end(), host.output(c), host.output(c) + n);
        }
    }

    static Levels measure(const std::vector<float> (&outputs)[2])
    {
        Levels levels;
        double energy = 0.0;
        for (const std::vector<float>& channel : outputs)
        {
            double sum = 0.0, channelEnergy = 0.0;
            for (float x : channel)
            {
                levels.peak = std::max(levels.peak, double(std::fabs(x)));
                sum += x;
                channelEnergy += double(x) * x;
            }
            const double mean = std::fabs(sum / double(channel.size()));
            const double channelRms = std::sqrt(channelEnergy / double(channel.size()));
            levels.dc = std::max(levels.dc, mean);
            if (channelRms > 0.0) levels.dcShare = std::max(levels.dcShare, mean / channelRms);
            energy += channelEnergy;
        }
        levels.rms = std::sqrt(energy / double(outputs[0].size() + outputs[1].size()));
        return levels;
    }
};
} // namespace

TEST_F(FactoryBankTest, OffersTheBuiltBankUnderDistinctShortNames)
{
    loadWithRealWaves();
    const std::vector<uint8_t> image = readFile(QM_BINARY_DIR "/resources/FactoryBank.bin");
    ASSERT_EQ(image.size(), kProgramBankBytes);

    std::set<std::string> seen;
    for (int32_t k = 0; k < kNumPrograms; ++k)
    {
        const std::string name = programName(k);
        const char* stored = reinterpret_cast<const char*>(image.data() + k * kProgramRecordBytes);
        EXPECT_EQ(name, std::string(stored, strnlen(stored, kProgramNameBytes))) << "program " << k;
        EXPECT_FALSE(name.empty()) << "program " << k;
        EXPECT_LE(name.size(), 23u) << name;
        EXPECT_TRUE(seen.insert(name).second) << "name used twice: " << name;
    }
    EXPECT_EQ(programName(127), "Initpatch");
}

TEST_F(FactoryBankTest, EveryProgramSoundsWithoutClippingOrOffset)
{
    loadWithRealWaves();
    const bool print = std::getenv("QM_BANK_LEVELS") != nullptr;
    for (int32_t k = 0; k < kNumPrograms; ++k)
    {
        const std::string name = programName(k);
        SCOPED_TRACE("program " + std::to_string(k) + " \"" + name + "\"");
        const Levels levels = play(k);
        if (print)
            std::printf("%3d %-23s peak %.3f rms %.4f dc %.5f (%.3f of rms)\n", k, name.c_str(),
                        levels.peak, levels.rms, levels.dc, levels.dcShare);
        EXPECT_GT(levels.rms, kSilentRms);
        EXPECT_LT(levels.peak, kMaxPeak);
        EXPECT_LT(levels.dc, kMaxDc);
        EXPECT_LT(levels.dcShare, kMaxDcShare);
    }
}
