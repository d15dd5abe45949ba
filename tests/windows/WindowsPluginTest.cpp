// Quillmont.dll as a Windows host sees it, run under wine: loaded with
// LoadLibraryA, its exports and imports, identity, the factory bank and
// built-in bitmaps in its resources, the registry settings (read, written
// back, damaged), the wave ROM written over an existing file, and its
// render of a fixed phrase beside the Linux library's.
#include "PhraseRender.h"

#include "plugin/InstallSettings.h"
#include "support/SignalMeasure.h"
#include "tools/qmrender/PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

namespace fs = std::filesystem;

namespace
{

// The largest difference between the two renders, relative to the peak,
// that float rounding in different maths libraries can explain.
constexpr double kPhraseTolerance = 1e-5;

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A folder of a fresh random name, removed with its contents.
struct ScratchFolder
{
    fs::path path;
    ScratchFolder()
    {
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path.empty(); ++attempt)
        {
            fs::path candidate = fs::temp_directory_path() / ("qm_win_" + std::to_string(random()));
            std::error_code failed;
            if (fs::create_directory(candidate, failed)) path = candidate;
        }
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

// Windows text of a path, with backslashes, as a user would store it.
std::string windowsPath(const fs::path& path)
{
    return fs::path(path).make_preferred().string();
}

void deleteSettingsKey()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, kSettingsKey);
}

void setValue(const char* name, DWORD type, const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

void setText(const char* name, const std::string& text, DWORD type = REG_SZ)
{
    setValue(name, type, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// A stored value: false when missing; its type and bytes otherwise.
bool readValue(const char* name, DWORD& type, std::string& bytes)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    char buffer[2048];
    DWORD size = sizeof buffer;
    const bool found =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
        ERROR_SUCCESS;
    RegCloseKey(key);
    if (found) bytes.assign(buffer, size);
    return found;
}

// What the plug-in made of "iCurSkin": its text, or "(missing)".
std::string storedSkin()
{
    DWORD type = 0;
    std::string bytes;
    if (!readValue(kCurrentSkinValue, type, bytes)) return "(missing)";
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_TRUE(!bytes.empty() && bytes.back() == '\0') << "stored without its NUL";
    return std::string(bytes.c_str());
}

class WindowsPluginTest : public ::testing::Test
{
protected:
    ScratchFolder scratch;
    fs::path moduleDir, dataDir; // the DLL's own folder, and another install folder
    PluginHost host;

    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        deleteSettingsKey();
        moduleDir = scratch.path / "plugins";
        dataDir = scratch.path / "Quillmont data";
        fs::create_directories(moduleDir);
        fs::create_directories(dataDir / "QMSkins");
        fs::copy_file(QM_PLUGIN_PATH, moduleDir / "Quillmont.dll");
        fs::copy_file(QM_BUNDLE_DIR "/QMWaveRom._dt", dataDir / "QMWaveRom._dt");
        std::ofstream(dataDir / "QMSkins" / "skindex.txt") << "0 0 0 Dark\n255 255 255 Light\n";
    }
    void TearDown() override
    {
        host.close();
        deleteSettingsKey();
    }
    std::string dllPath() const { return windowsPath(moduleDir / "Quillmont.dll"); }
    void load() { ASSERT_TRUE(host.load(dllPath())) << host.error(); }

    // RMS of one note on the factory's first program: 0 without waves.
    double noteLevel()
    {
        EXPECT_TRUE(host.start(44100.0, 512));
        host.setProgram(0);
        host.queueMidi(0, 0x90, 60, 100);
        std::vector<float> out;
        for (int block = 0; block < 40; ++block)
        {
            EXPECT_TRUE(host.process(512));
            out.insert(out.end(), host.output(0), host.output(0) + 512);
        }
        return measure::rms(out, 0, out.size());
    }
};

} // namespace

TEST_F(WindowsPluginTest, ExportsBothEntryPointsAndImportsOnlySystemLibraries)
{
    HMODULE module = LoadLibraryA(dllPath().c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "main"), nullptr);
    EXPECT_NE(GetProcAddress(module, "VSTPluginMain"), nullptr);

    // The import directory of the mapped image names every DLL it needs.
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(directory.VirtualAddress, 0u);
    const std::set<std::string> system = {"kernel32.dll", "advapi32.dll", "msvcrt.dll",
                                          "user32.dll",   "gdi32.dll",    "comdlg32.dll"};
    std::vector<std::string> imports;
    for (auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry)
        imports.push_back(lower(reinterpret_cast<const char*>(base + entry->Name)));
    EXPECT_FALSE(imports.empty());
    for (const std::string& name : imports)
        EXPECT_TRUE(system.count(name)) << name << " is not a system DLL";
    FreeLibrary(module);
}

TEST_F(WindowsPluginTest, DeclaresItsIdentity)
{
    load();
    const AEffect* effect = host.effect();
    EXPECT_EQ(host.effectName(), "Tessarine");
    EXPECT_EQ(host.productString(), "Tessarine");
    EXPECT_EQ(host.vendorString(), "Plox");
    EXPECT_EQ(host.dispatch(effGetVendorVersion), 1000);
    EXPECT_EQ(effect->uniqueID, ('Q' << 24) | ('m' << 16) | ('v' << 8) | 'z');
    EXPECT_EQ(effect->numParams, 155);
    EXPECT_EQ(effect->numPrograms, 128);
    EXPECT_EQ(effect->numInputs, 0);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_TRUE(effect->flags & effFlagsIsSynth);
    EXPECT_TRUE(effect->flags & effFlagsProgramChunks);
    EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
}

// The factory bank is RCDATA 133 of the module and becomes the programs;
// the built-in bitmaps are BITMAP 121 to 123 and 128, of the sizes the
// editor draws them at.
TEST_F(WindowsPluginTest, CarriesTheFactoryBankAndBuiltInBitmapsAsResources)
{
    HMODULE module = LoadLibraryA(dllPath().c_str());
    ASSERT_NE(module, nullptr);
    HRSRC bank = FindResourceA(module, MAKEINTRESOURCEA(133), RT_RCDATA);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(SizeofResource(module, bank), 128u * 4104u);
    struct Expected
    {
        int id, width, height;
    };
    for (const Expected& bitmap :
         {Expected{121, 7, 228}, Expected{122, 12, 24}, Expected{123, 12, 24}, Expected{128, 32, 32}})
    {
        SCOPED_TRACE(bitmap.id);
        HBITMAP handle = LoadBitmapA(module, MAKEINTRESOURCEA(bitmap.id));
        ASSERT_NE(handle, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(handle, sizeof info, &info), static_cast<int>(sizeof info));
        EXPECT_EQ(info.bmWidth, bitmap.width);
        EXPECT_EQ(info.bmHeight, bitmap.height);
        DeleteObject(handle);
    }
    FreeLibrary(module);

    load();
    host.setProgram(0);
    EXPECT_NE(host.programName(), "Initpatch");
    EXPECT_NE(host.programName(), "");
    host.setProgram(127);
    EXPECT_EQ(host.programName(), "Initpatch");
}

// What the registry holds before the plug-in starts, and what it finds.
struct RegistryCase
{
    const char* name;
    enum class Dir { None, Folder, FolderWithBackslash, TooLong, WrongType, NoKey } installDir;
    DWORD skinType; // 0: no "iCurSkin"
    const char* skinText;
    bool wavesFromDataDir; // InstallDir was taken
    const char* skinAfter; // "iCurSkin" as the plug-in left it
};

class RegistryTest : public WindowsPluginTest, public ::testing::WithParamInterface<RegistryCase>
{
};

TEST_P(RegistryTest, ReadsInstallDirAndWritesTheSkinBack)
{
    const RegistryCase& c = GetParam();
    using Dir = RegistryCase::Dir;
    const std::string folder = windowsPath(dataDir);
    std::string storedDir;
    switch (c.installDir)
    {
    case Dir::NoKey: break;
    case Dir::None: setText("Unrelated", "x"); break;
    case Dir::Folder: storedDir = folder; break;
    case Dir::FolderWithBackslash: storedDir = folder + "\\"; break;
    case Dir::TooLong: storedDir = folder + "\\" + std::string(300, 'x'); break;
    case Dir::WrongType: setText(kInstallDirValue, folder, REG_EXPAND_SZ); break;
    }
    if (!storedDir.empty()) setText(kInstallDirValue, storedDir);
    if (c.skinType == REG_DWORD)
    {
        const DWORD one = 1;
        setValue(kCurrentSkinValue, REG_DWORD, &one, sizeof one);
    }
    else if (c.skinType != 0)
        setText(kCurrentSkinValue, c.skinText, c.skinType);
    DWORD typeBefore = 0;
    std::string dirBefore;
    const bool hadDir = readValue(kInstallDirValue, typeBefore, dirBefore);

    load();
    EXPECT_EQ(storedSkin(), c.skinAfter);
    // InstallDir is only ever read.
    DWORD typeAfter = 0;
    std::string dirAfter;
    EXPECT_EQ(readValue(kInstallDirValue, typeAfter, dirAfter), hadDir);
    EXPECT_EQ(dirAfter, dirBefore);
    EXPECT_EQ(typeAfter, typeBefore);

    // The waves come from the install folder the registry names; else the
    // plug-in looks beside itself, where there are none.
    const double level = noteLevel();
    if (c.wavesFromDataDir)
        EXPECT_GT(level, 1e-3);
    else
        EXPECT_EQ(level, 0.0);
    // The full file is written where the compact one was read, and only
    // from waves read whole.
    host.close();
    EXPECT_EQ(fs::exists(dataDir / "QMWaveRom.dat"), c.wavesFromDataDir);
    EXPECT_FALSE(fs::exists(moduleDir / "QMWaveRom.dat"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryTest,
    ::testing::Values(
        RegistryCase{"FolderAndSkinOne", RegistryCase::Dir::Folder, REG_SZ, "1", true, "1"},
        RegistryCase{"FolderWithBackslash", RegistryCase::Dir::FolderWithBackslash, REG_SZ, "1",
                     true, "1"},
        RegistryCase{"SkinBeyondTheListBecomesZero", RegistryCase::Dir::Folder, REG_SZ, "5", true,
                     "0"},
        RegistryCase{"HexadecimalSkin", RegistryCase::Dir::Folder, REG_SZ, "0x1", true, "1"},
        RegistryCase{"SkinOfWrongTypeCountsAsMissing", RegistryCase::Dir::Folder, REG_DWORD, "",
                     true, "0"},
        RegistryCase{"SkinTooLongCountsAsMissing", RegistryCase::Dir::Folder, REG_SZ,
                     "1111111111111111111111111111111111111111111111111111111111111111111111111",
                     true, "0"},
        RegistryCase{"InstallDirTooLongCountsAsMissing", RegistryCase::Dir::TooLong, REG_SZ, "1",
                     false, "0"},
        RegistryCase{"InstallDirOfWrongTypeCountsAsMissing", RegistryCase::Dir::WrongType, REG_SZ,
                     "1", false, "0"},
        RegistryCase{"KeyWithoutInstallDir", RegistryCase::Dir::None, 0, "", false, "0"},
        RegistryCase{"NoKeyCreatesItWithTheSkinOnly", RegistryCase::Dir::NoKey, 0, "", false,
                     "0"}),
    [](const ::testing::TestParamInfo<RegistryCase>& info) { return std::string(info.param.name); });

// Two instances that both found no full wave ROM both write it at the end:
// the second write replaces the file the first one left.
TEST_F(WindowsPluginTest, WritesTheFullWaveRomOverAnExistingFile)
{
    setText(kInstallDirValue, windowsPath(dataDir));
    const fs::path full = dataDir / "QMWaveRom.dat";
    load();
    PluginHost second;
    ASSERT_TRUE(second.load(dllPath())) << second.error();
    host.close();
    ASSERT_TRUE(fs::exists(full));
    const auto size = fs::file_size(full);
    EXPECT_GT(size, fs::file_size(dataDir / "QMWaveRom._dt"));
    std::ofstream(full, std::ios::binary | std::ios::trunc) << "stale";
    second.close();
    EXPECT_EQ(fs::file_size(full), size);
    for (const auto& entry : fs::directory_iterator(dataDir))
        EXPECT_EQ(entry.path().extension().string() == ".tmp", false)
            << "left behind: " << entry.path().string();
}

// The same phrase through the Linux library (rendered by the Linux build)
// and through this DLL: the same code on the same CPU, apart from the
// C runtimes' maths functions.
TEST_F(WindowsPluginTest, RendersThePhraseAsTheLinuxLibraryDoes)
{
    std::vector<float> fromLinux;
    ASSERT_TRUE(readFloats(QM_LINUX_PHRASE, fromLinux)) << QM_LINUX_PHRASE;
    fs::copy_file(QM_BUNDLE_DIR "/QMWaveRom._dt", moduleDir / "QMWaveRom._dt");
    load();
    const std::vector<float> windows = renderPhrase(host);
    ASSERT_EQ(windows.size(), fromLinux.size());
    double peak = 0.0, largestDifference = 0.0;
    size_t worst = 0;
    for (size_t i = 0; i < windows.size(); ++i)
    {
        peak = std::max(peak, std::fabs(static_cast<double>(fromLinux[i])));
        const double difference = std::fabs(static_cast<double>(windows[i]) - fromLinux[i]);
        if (difference > largestDifference)
        {
            largestDifference = difference;
            worst = i;
        }
    }
    EXPECT_GT(peak, 0.01) << "the phrase is silent";
    const size_t perProgram = windows.size() / phrasePrograms().size();
    RecordProperty("LargestDifference", std::to_string(largestDifference));
    std::printf("phrase: peak %.6g, largest difference %.3g at sample %zu (program index %zu)\n",
                peak, largestDifference, worst / 2, worst / perProgram);
    EXPECT_LE(largestDifference, kPhraseTolerance * peak);
}
