// The editor fixture: skin files, install folder, plug-in and host log.
#include "EditorFixture.h"

#include "editor/PageLayout.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
EditorTest* gCurrent = nullptr; // the host callback has no user pointer

void put16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xff));
    s.push_back(char((v >> 8) & 0xff));
}
void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}
} // namespace

void writeFlatBmp(const std::string& path, int width, int height, uint32_t colour)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    std::string bmp = "BM";
    put32(bmp, uint32_t(54 + rowBytes * height));
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, uint32_t(width));
    put32(bmp, uint32_t(height));
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);
    put32(bmp, uint32_t(rowBytes * height));
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            bmp.push_back(char(colour & 0xff));
            bmp.push_back(char((colour >> 8) & 0xff));
            bmp.push_back(char((colour >> 16) & 0xff));
        }
        bmp.append(size_t(rowBytes - width * 3), '\0');
    }
    writeText(path, bmp);
}

const std::map<std::string, SkinFile>& testSkinFiles()
{
    // Sizes near the real skin's; colours distinct, none pure white or green.
    static const std::map<std::string, SkinFile> files = {
        {"ui1.bmp", {750, 490, 0x303840}},      {"ui2.bmp", {750, 490, 0x403830}},
        {"knob.bmp", {30, 30, 0x808080}},       {"knob50.bmp", {34, 34, 0x707090}},
        {"knob75.bmp", {30, 30, 0x907070}},     {"knobtick.bmp", {6, 6, 0x101010}},
        {"scrollhandle.bmp", {16, 10, 0xc0c000}}, {"slider1.bmp", {60, 12, 0x204060}},
        {"slider2.bmp", {16, 80, 0x206040}},    {"modslider.bmp", {150, 12, 0x602040}},
        {"modhandle.bmp", {10, 12, 0xe0a000}},  {"onoff.bmp", {24, 32, 0x400000}},
        {"onoff2.bmp", {24, 32, 0x004000}},     {"checkbox.bmp", {14, 28, 0x000040}},
        {"modpagetab.bmp", {86, 44, 0x505050}}, {"mainpagetab.bmp", {86, 44, 0x606060}},
        {"serparswitch.bmp", {32, 32, 0x102030}}, {"sourceswitch.bmp", {40, 24, 0x302010}},
        {"XYPad1.bmp", {256, 256, 0x112233}},   {"XYPad2.bmp", {256, 256, 0x223344}},
        {"XYPad3.bmp", {256, 256, 0x334455}},   {"qxytick.bmp", {8, 8, 0x0000c0}},
        {"qXYPad2.bmp", {103, 112, 0x445566}},  {"qXYPadMask.bmp", {103, 112, 0x00ff00}},
    };
    return files;
}

void writeTestSkin(const std::string& folder, const std::vector<std::string>& leaveOut)
{
    std::filesystem::create_directories(folder);
    for (const auto& [name, f] : testSkinFiles())
    {
        if (std::find(leaveOut.begin(), leaveOut.end(), name) != leaveOut.end()) continue;
        writeFlatBmp(folder + "/" + name, f.width, f.height, f.colour);
    }
}

void EditorTest::SetUp()
{
    configHome.emplace("XDG_CONFIG_HOME", install / "config");
    std::filesystem::create_directories(install / "config/Fernlight");
    writeText(install / "config/Fernlight/Quillmont.conf",
              "InstallDir=" + install.path().string() + "/\n");
    gCurrent = this;
}

void EditorTest::TearDown()
{
    if (editor != nullptr) editor->close();
    plugin.reset();
    gCurrent = nullptr;
}

void EditorTest::installSkins(const std::vector<std::string>& lines)
{
    std::filesystem::create_directories(install / "QMSkins");
    std::string index;
    for (const std::string& line : lines)
        index += line + "\n";
    writeText(install / "QMSkins/skindex.txt", index);
}

void EditorTest::makePlugin()
{
    if (!std::filesystem::exists(install / "QMSkins/skindex.txt"))
    {
        installSkins({"204 255 84 Default"});
        writeTestSkin(install / "QMSkins/Default");
    }
    plugin = std::make_unique<SynthPlugin>(&EditorTest::hostCallback, &createSynthEditor);
    editor = static_cast<SynthEditor*>(static_cast<AEffGUIEditor*>(plugin->getEditor()));
}

void EditorTest::openEditor()
{
    if (!plugin) makePlugin();
    ASSERT_EQ(editor->open(&parentWindow), 1);
    idle();
}

int EditorTest::rowOf(int32_t page, int32_t tag, int cls) const
{
    const layout::ControlRow* rows = page == kModPage ? layout::kModPageRows : layout::kMainPageRows;
    const int count = page == kModPage ? kModPageControls : kMainPageControls;
    for (int r = 0; r < count; ++r)
    {
        if (rows[r].tag == tag && (cls < 0 || static_cast<int>(rows[r].cls) == cls)) return r;
    }
    return -1;
}

void EditorTest::showModPage()
{
    CControl* tab = controlOf(kMainPage, kTagModPageTab);
    ASSERT_NE(tab, nullptr);
    window().click(centreOf(tab));
    idle();
    ASSERT_EQ(editor->shownPage(), kModPage);
}

std::vector<HostCall> EditorTest::callsOf(int32_t opcode) const
{
    std::vector<HostCall> out;
    for (const HostCall& c : calls)
        if (c.opcode == opcode) out.push_back(c);
    return out;
}

std::string EditorTest::editLog() const
{
    std::ostringstream log;
    for (const HostCall& c : calls)
    {
        if (c.opcode == audioMasterBeginEdit) log << "b" << c.index << " ";
        if (c.opcode == audioMasterEndEdit) log << "e" << c.index << " ";
        if (c.opcode == audioMasterAutomate) log << "a" << c.index << " ";
    }
    std::string s = log.str();
    if (!s.empty()) s.pop_back();
    return s;
}

intptr_t EditorTest::hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*,
                                  float opt)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
        if (gCurrent != nullptr) gCurrent->calls.push_back({opcode, index, opt});
        return 1;
    default:
        return 0;
    }
}
