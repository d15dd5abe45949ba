// Programs as the host keeps them: names, switching, copies, and the
// program and bank chunks.
#include "PluginFixture.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr size_t kRecordBytes = 4104;
constexpr size_t kBankBytes = 128 * kRecordBytes;
constexpr size_t kParamsOffset = 2076;
constexpr size_t kPathLengthOffset = 4100;

float paramOf(const std::vector<uint8_t>& record, int index)
{
    float value;
    std::memcpy(&value, record.data() + kParamsOffset + 4 * index, 4);
    return value;
}

void setParamOf(uint8_t* record, int index, float value)
{
    std::memcpy(record + kParamsOffset + 4 * index, &value, 4);
}

void setNameOf(uint8_t* record, const char* name)
{
    std::memset(record, 0, 28);
    std::memcpy(record, name, std::min<size_t>(std::strlen(name), 28));
}

int32_t pathLengthOf(const uint8_t* record)
{
    int32_t length;
    std::memcpy(&length, record + kPathLengthOffset, 4);
    return length;
}
} // namespace

class ProgramTest : public PluginTest
{
protected:
    std::string nameOf(int32_t index)
    {
        return host.askText(effGetProgramNameIndexed, index, 0, kVstMaxProgNameLen).text;
    }
    double noteLevel()
    {
        noteOn(0);
        const std::vector<float> out = render(8192);
        host.queueMidi(0, 0xB0, 123, 0);
        render(8192);
        return rms(out, 4096, 8192);
    }
};

TEST_F(ProgramTest, EveryProgramHasAShortName)
{
    loadPlugin(false);
    for (int32_t index = 0; index < 128; ++index)
    {
        const TextAnswer name =
            host.askText(effGetProgramNameIndexed, index, 0, kVstMaxProgNameLen);
        EXPECT_EQ(name.result, 1) << index;
        EXPECT_FALSE(name.text.empty()) << index;
        EXPECT_LE(name.bytesWritten, size_t(kVstMaxProgNameLen)) << index;
    }
    EXPECT_EQ(nameOf(127), "Initpatch");
    const TextAnswer outside = host.askText(effGetProgramNameIndexed, 128, 0, kVstMaxProgNameLen);
    EXPECT_EQ(outside.result, 0);
    EXPECT_EQ(outside.text, "");
    EXPECT_EQ(host.askText(effGetProgramNameIndexed, -1).result, 0);
}

TEST_F(ProgramTest, NamesKeep27CharactersAndHostsSee23)
{
    loadDefault(false);
    host.dispatch(effSetProgramName, 0, 0,
                  const_cast<char*>("A name of more than twenty-seven characters"));
    const std::vector<uint8_t> record = host.getChunk(true);
    ASSERT_EQ(record.size(), kRecordBytes);
    EXPECT_STREQ(reinterpret_cast<const char*>(record.data()), "A name of more than twenty-");
    const TextAnswer name = host.askText(effGetProgramName, 0, 0, kVstMaxProgNameLen);
    EXPECT_EQ(name.text, "A name of more than twe");
    EXPECT_LE(name.bytesWritten, size_t(kVstMaxProgNameLen));
}

TEST_F(ProgramTest, CopyProgramCopiesTheWholeRecord)
{
    loadDefault(false);
    host.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Copied"));
    host.setParameter(43, 0.25f);
    EXPECT_EQ(host.dispatch(effCopyProgram, 5), 1);
    EXPECT_EQ(host.dispatch(effCopyProgram, 128), 0);
    EXPECT_EQ(host.dispatch(effCopyProgram, -1), 0);
    EXPECT_EQ(nameOf(5), "Copied");
    host.setProgram(5);
    EXPECT_FLOAT_EQ(host.getParameter(43), 0.25f);
    for (int32_t outside : {128, -1, 1000})
    {
        host.setProgram(outside);
        EXPECT_EQ(host.program(), 5);
    }
}

TEST_F(ProgramTest, ProgramChunkRoundTrip)
{
    loadDefault(false);
    const std::vector<uint8_t> saved = host.getChunk(true);
    ASSERT_EQ(saved.size(), kRecordBytes);
    host.setParameter(43, 0.25f);
    host.dispatch(effSetProgramName, 0, 0, const_cast<char*>("Changed"));
    EXPECT_NE(host.getChunk(true), saved);
    EXPECT_TRUE(host.setChunk(saved.data(), saved.size(), true));
    EXPECT_EQ(host.getChunk(true), saved);
    EXPECT_FLOAT_EQ(host.getParameter(43), paramOf(saved, 43));
}

// Hosts may hand back the very memory the plug-in gave out.
TEST_F(ProgramTest, ChunkHandedBackInPlace)
{
    loadDefault(false);
    for (bool isPreset : {true, false})
    {
        const std::vector<uint8_t> before = host.getChunk(isPreset);
        void* data = nullptr;
        const intptr_t size = host.dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
        ASSERT_EQ(size_t(size), isPreset ? kRecordBytes : kBankBytes);
        EXPECT_EQ(host.dispatch(effSetChunk, isPreset ? 1 : 0, size, data), 1);
        EXPECT_EQ(host.getChunk(isPreset), before);
    }
}

// A loop end stored as 0 plays as 255 and is stored back as 255/256.
TEST_F(ProgramTest, ProgramChunkLoopEndZero)
{
    loadDefault(false);
    std::vector<uint8_t> record = host.getChunk(true);
    setParamOf(record.data(), 36, 0.0f);
    setParamOf(record.data(), 35, 0.5f);
    ASSERT_TRUE(host.setChunk(record.data(), record.size(), true));
    EXPECT_FLOAT_EQ(host.getParameter(36), 0.99609375f);
    EXPECT_FLOAT_EQ(host.getParameter(35), 0.5f);
}

// Hosts restore the instrument from the bank chunk, while it is running and
// right after selecting program 0.
TEST_F(ProgramTest, BankChunkRestoresEveryProgram)
{
    loadDefault();
    std::vector<uint8_t> bank = host.getChunk(false);
    ASSERT_EQ(bank.size(), kBankBytes);
    std::vector<std::string> expected;
    for (int k = 0; k < 128; ++k)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Bank program %03d", k);
        uint8_t* record = bank.data() + k * kRecordBytes;
        setNameOf(record, name);
        setParamOf(record, 86, k / 127.0f);
        expected.push_back(name);
    }
    // A name without its NUL, and path lengths no engine can hold.
    setNameOf(bank.data() + 7 * kRecordBytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01");
    expected[7] = "ABCDEFGHIJKLMNOPQRSTUVW";
    const int32_t absurdLengths[] = {100000, -5, 129};
    for (int k = 0; k < 3; ++k)
        std::memcpy(bank.data() + k * kRecordBytes + kPathLengthOffset, &absurdLengths[k], 4);

    host.setProgram(0);
    ASSERT_TRUE(host.setChunk(bank.data(), bank.size(), false));
    for (int32_t k = 0; k < 128; ++k)
        EXPECT_EQ(nameOf(k), expected[k]) << k;
    EXPECT_EQ(host.programName(), expected[0]);
    EXPECT_FLOAT_EQ(host.getParameter(86), 0.0f);

    const std::vector<uint8_t> restored = host.getChunk(false);
    EXPECT_EQ(pathLengthOf(restored.data()), 128);
    EXPECT_EQ(pathLengthOf(restored.data() + kRecordBytes), 0);
    EXPECT_EQ(pathLengthOf(restored.data() + 2 * kRecordBytes), 128);
    for (int32_t k : {0, 1, 2})
    {
        host.setProgram(k);
        host.setParameter(86, 0.5f);
        noteOn(0);
        for (float x : render(4096))
            ASSERT_TRUE(std::isfinite(x));
        host.queueMidi(0, 0xB0, 123, 0);
    }
}

TEST_F(ProgramTest, ChunksOfTheWrongSizeChangeNothing)
{
    loadDefault(false);
    host.setProgram(3);
    const std::vector<uint8_t> bank = host.getChunk(false);
    std::vector<uint8_t> data(kBankBytes + 1, 0x41);
    struct Case
    {
        size_t size;
        bool isPreset;
    };
    for (const Case& c : {Case{kRecordBytes - 1, true}, Case{kRecordBytes + 1, true}, Case{0, true},
                          Case{kBankBytes, true}, Case{kBankBytes - 1, false},
                          Case{kBankBytes + 1, false}, Case{kRecordBytes, false}})
    {
        EXPECT_FALSE(host.setChunk(data.data(), c.size, c.isPreset)) << c.size;
        EXPECT_EQ(host.getChunk(false), bank) << c.size;
        EXPECT_EQ(host.program(), 3);
    }
}

// A program change silences every voice and applies all parameters of the
// new program, rounding what it stores.
TEST_F(ProgramTest, SwitchingAppliesTheProgramAndSilencesVoices)
{
    loadDefault();
    for (int32_t k : {0, 1})
    {
        host.setProgram(k);
        useDefaultProgram();
        host.setParameter(11, 0.0f); // one oscillator: a level free of phase luck
        host.setParameter(12, 0.0f);
        host.setParameter(86, k == 0 ? 0.5f : 1.0f);
    }
    std::vector<uint8_t> record = host.getChunk(true);
    setParamOf(record.data(), 13, 0.3f); // OSC1Wave, not yet rounded
    host.setProgram(2);
    ASSERT_TRUE(host.setChunk(record.data(), record.size(), true));
    host.setProgram(0);
    render(16384);

    const double quiet = noteLevel();
    host.setProgram(1);
    const double loud = noteLevel();
    ASSERT_GT(quiet, 0.0);
    EXPECT_NEAR(20.0 * std::log10(loud / quiet), 22.0, 0.05);

    host.setProgram(2);
    EXPECT_FLOAT_EQ(host.getParameter(13), 0.5f);

    for (int32_t k : {1, 0})
    {
        noteOn(0);
        render(2048);
        host.setProgram(k);
        const std::vector<float> out = render(8192);
        EXPECT_EQ(firstAbove(out, 0.0f, 2048), -1) << k;
    }
}
