// The factory bank as a host meets it: the plug-in offers the 128 programs
// of the built bank image under short, distinct names, and every program,
// played through the plug-in with the real wave ROM, sounds without hard
// clipping and without a DC offset. Set QM_BANK_LEVELS=1 to print each
// program's levels while tuning the bank. Also qm_bankgen itself, run on
// sources in a temporary folder: what it stores, and how it refuses faults.
#include "PluginFixture.h"

#include "plugin/Program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

namespace
{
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
        loadPlugin(false, kFactoryChordBlock);
    }

    std::string programName(int32_t index)
    {
        return host.askText(effGetProgramNameIndexed, index, 0, kVstMaxProgNameLen).text;
    }

    Levels play(int32_t program)
    {
        std::vector<float> outputs[2];
        playFactoryChord(program, outputs);
        return measure(outputs);
    }

private:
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

// One run of qm_bankgen on a source file of the given text.
struct BankGenRun
{
    int status = 0;
    std::string messages;       // what it wrote to stderr
    std::vector<uint8_t> image; // the bank written, empty when none
};

BankGenRun runBankGen(const TempFolder& temp, const std::string& source)
{
    const std::string sourcePath = temp / "bank.qmp", imagePath = temp / "bank.bin";
    writeFile(sourcePath, source);
    const std::string command = QM_BINARY_DIR "/tools/bankgen/qm_bankgen --output " + imagePath +
                                " --waves " QM_BUNDLE_DIR "/QMWaveRom._dt " + sourcePath + " 2> " +
                                (temp / "messages.txt");
    BankGenRun run;
    run.status = std::system(command.c_str());
    const std::vector<uint8_t> messages = readFile(temp / "messages.txt");
    run.messages.assign(messages.begin(), messages.end());
    if (fileExists(imagePath)) run.image = readFile(imagePath);
    return run;
}

// The given programs, then plain ones up to 127, then "Initpatch".
std::string bankSource(const std::string& programs, int count)
{
    std::ostringstream text;
    text << programs;
    for (int k = count; k < kNumPrograms - 1; ++k)
        text << "program \"Filler " << k << "\"\n";
    text << "program \"Initpatch\"\n";
    return text.str();
}

const ProgramRecord& recordOf(const BankGenRun& run, int index)
{
    return *reinterpret_cast<const ProgramRecord*>(run.image.data() + index * kProgramRecordBytes);
}
} // namespace

TEST(BankGen, StoresEachKindOfValueAsTheParameterTableRoundsIt)
{
    TempFolder temp;
    const BankGenRun run = runBankGen(temp, bankSource(R"(# a comment line
program "Kinds"
OSC1Wave = 7
OSC2Semi = -12            # an inline comment
FilterSelect = "LP/BP"
Playmode = Mono1
DelayOnOff = on
Cutoff = 0.42
MultiEnv1LoopEnd = 192
Mod = Env1 -> "Pitch OSC2" -0.5
Mod = Velocity -> Cutoff 1
MultiEnv2Curve = points 0:0 128:1 \
    255:0
VectorPath = 0.1,0.2 0.3,0.4
program "Based"
base "Kinds"
Cutoff = 0.5
)",
                                                       2));
    ASSERT_EQ(run.status, 0) << run.messages;
    ASSERT_EQ(run.image.size(), kProgramBankBytes);

    const ProgramRecord& kinds = recordOf(run, 0);
    EXPECT_STREQ(kinds.name, "Kinds");
    EXPECT_EQ(kinds.params[OSC1Wave], 71.0f / 128.0f);
    EXPECT_EQ(kinds.params[OSC2Semi], 52.0f / 128.0f);
    EXPECT_EQ(kinds.params[FilterSelect], 5.0f / 32.0f);
    EXPECT_EQ(kinds.params[Playmode], 1.0f / 32.0f);
    EXPECT_EQ(kinds.params[DelayOnOff], 1.0f);
    EXPECT_EQ(kinds.params[Cutoff], 0.42f);
    EXPECT_EQ(kinds.params[MultiEnv1LoopEnd], 0.75f);
    EXPECT_EQ(kinds.params[Mod1Src], 4.0f / 32.0f);
    EXPECT_EQ(kinds.params[Mod1Dest], 3.0f / 32.0f);
    EXPECT_EQ(kinds.params[Mod1Amt], 0.25f);
    EXPECT_EQ(kinds.params[Mod1Src + 1], 7.0f / 32.0f);
    EXPECT_EQ(kinds.params[Mod1Dest + 1], 5.0f / 32.0f);
    EXPECT_EQ(kinds.params[Mod1Amt + 1], 1.0f);
    EXPECT_EQ(kinds.params[Resonance], kParameterTable[Resonance].defaultValue);
    EXPECT_FLOAT_EQ(kinds.multiEnv2Curve[64], 0.5f);
    EXPECT_EQ(kinds.multiEnv2Curve[128], 1.0f);
    EXPECT_EQ(kinds.multiEnv2Curve[255], 0.0f);
    EXPECT_EQ(kinds.multiEnv1Curve[128], ProgramRecord().multiEnv1Curve[128]);
    EXPECT_EQ(kinds.vectorPathLength, 3);
    EXPECT_EQ(kinds.vectorPathX[1], 0.3f);
    EXPECT_EQ(kinds.vectorPathY[1], 0.4f);

    const ProgramRecord& based = recordOf(run, 1);
    EXPECT_STREQ(based.name, "Based");
    EXPECT_EQ(based.params[Cutoff], 0.5f);
    EXPECT_EQ(based.params[FilterSelect], 5.0f / 32.0f);
    EXPECT_EQ(based.vectorPathLength, 3);
    EXPECT_STREQ(recordOf(run, 127).name, "Initpatch");
}

TEST(BankGen, RefusesAFaultySourceNamingItsLineAndWritesNoImage)
{
    struct Case
    {
        std::string source;
        int count; // programs the source holds before the filler
        std::string message;
    };
    const Case cases[] = {
        {"program \"A\"\nCutoff = 1.5\n", 1, "bank.qmp:2: error: Cutoff takes a value from 0 to 1"},
        {"program \"A\"\nCutof = 0.5\n", 1, "bank.qmp:2: error: unknown parameter 'Cutof'"},
        {"program \"A\"\nOSC2Semi = 65\n", 1, "bank.qmp:2: error: OSC2Semi 65 is outside -64..64"},
        {"program \"A\"\nAmpDecay = 0.2\nAmpDecay = 0.3\n", 1,
         "bank.qmp:3: error: AmpDecay is given twice"},
        {"program \"A\"\nOSC1Wave = \"No Such Wave\"\n", 1,
         "bank.qmp:2: error: the wave ROM has no wave"},
        {"program \"A\"\nMod = Env1 -> Nowhere 0.5\n", 1,
         "bank.qmp:2: error: unknown modulation destination"},
        {"program \"A\"\nMultiEnv1Curve = points 0:0 99:1 50:0 255:0\n", 1,
         "bank.qmp:2: error: MultiEnv1Curve"},
        {"program \"A\"\n\nVectorPath = 0.1,0.2 \\\n  0.3\n", 1, "bank.qmp:3: error: VectorPath"},
        {"program \"Twenty-four characters..\"\n", 1, "bank.qmp:1: error: program name"},
        {"program \"A\"\nprogram \"A\"\n", 2,
         "bank.qmp:2: error: program name \"A\" is already used"},
        {"", 1, "hold 127 programs, not 128"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        TempFolder temp;
        const BankGenRun run = runBankGen(temp, bankSource(c.source, c.count));
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
        EXPECT_TRUE(run.image.empty());
    }
}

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
