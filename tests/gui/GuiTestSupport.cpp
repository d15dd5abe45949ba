// The shared pieces of the toolkit tests.
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

void putU32(std::vector<uint8_t>& d, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

void putU16(std::vector<uint8_t>& d, size_t at, uint16_t v)
{
    d[at] = uint8_t(v);
    d[at + 1] = uint8_t(v >> 8);
}

std::vector<uint8_t> buildBmp(const BmpSpec& s)
{
    const bool paletted = s.bits <= 8;
    const size_t headerSize = s.coreHeader ? 12 : 40;
    const size_t masksSize = s.bitFields ? 12 : 0;
    const size_t entries = paletted ? (s.coloursUsed ? s.coloursUsed : (1u << s.bits)) : 0;
    const size_t entrySize = s.coreHeader ? 3 : 4;
    const size_t offset = 14 + headerSize + masksSize + entries * entrySize;
    const size_t stride = ((size_t(s.width) * size_t(s.bits) + 31) / 32) * 4;
    std::vector<uint8_t> d(offset + stride * size_t(s.height), 0);
    d[0] = 'B';
    d[1] = 'M';
    putU32(d, 2, uint32_t(d.size()));
    putU32(d, 10, uint32_t(offset));
    putU32(d, 14, uint32_t(headerSize));
    if (s.coreHeader)
    {
        putU16(d, 18, uint16_t(s.width));
        putU16(d, 20, uint16_t(s.topDown ? -s.height : s.height));
        putU16(d, 22, 1);
        putU16(d, 24, uint16_t(s.bits));
    }
    else
    {
        putU32(d, 18, uint32_t(s.width));
        putU32(d, 22, uint32_t(s.topDown ? -s.height : s.height));
        putU16(d, 26, 1);
        putU16(d, 28, uint16_t(s.bits));
        putU32(d, 30, s.bitFields ? 3 : 0);
        putU32(d, 46, s.coloursUsed);
    }
    if (s.bitFields)
    {
        bool wide = s.bits == 32;
        putU32(d, 54, wide ? 0x00FF0000 : 0xF800);
        putU32(d, 58, wide ? 0x0000FF00 : 0x07E0);
        putU32(d, 62, wide ? 0x000000FF : 0x001F);
    }
    size_t pal = 14 + headerSize + masksSize;
    for (size_t i = 0; i < entries; ++i)
    {
        uint32_t c = i < s.palette.size() ? s.palette[i] : 0;
        d[pal + i * entrySize] = uint8_t(c);
        d[pal + i * entrySize + 1] = uint8_t(c >> 8);
        d[pal + i * entrySize + 2] = uint8_t(c >> 16);
    }
    for (int32_t y = 0; y < s.height; ++y)
    {
        size_t row = offset + stride * size_t(s.topDown ? y : s.height - 1 - y);
        for (int32_t x = 0; x < s.width; ++x)
        {
            uint32_t p = s.pixel(x, y);
            switch (s.bits)
            {
            case 1:
                d[row + size_t(x / 8)] |= uint8_t((p & 1) << (7 - x % 8));
                break;
            case 4:
                d[row + size_t(x / 2)] |= uint8_t((p & 15) << (x % 2 ? 0 : 4));
                break;
            case 8:
                d[row + size_t(x)] = uint8_t(p);
                break;
            case 16:
            {
                uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                uint16_t v = s.bitFields ? uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3))
                                         : uint16_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
                putU16(d, row + size_t(x) * 2, v);
                break;
            }
            case 24:
                d[row + size_t(x) * 3] = uint8_t(p);
                d[row + size_t(x) * 3 + 1] = uint8_t(p >> 8);
                d[row + size_t(x) * 3 + 2] = uint8_t(p >> 16);
                break;
            default:
                putU32(d, row + size_t(x) * 4, p);
                break;
            }
        }
    }
    return d;
}

TempDir::TempDir()
{
    char pattern[] = "/tmp/qm-gui-XXXXXX";
    const char* made = mkdtemp(pattern);
    path = made ? made : "/tmp";
}

TempDir::~TempDir()
{
    std::error_code ignored;
    if (path != "/tmp") std::filesystem::remove_all(path, ignored);
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

std::vector<HostEvent>& hostLog()
{
    static std::vector<HostEvent> log;
    return log;
}

intptr_t recordingHost(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    if (opcode == audioMasterVersion) return 2400;
    if (opcode == audioMasterAutomate || opcode == audioMasterBeginEdit ||
        opcode == audioMasterEndEdit)
        hostLog().push_back({opcode, index, opcode == audioMasterAutomate ? opt : 0.0f});
    return 0;
}

std::string colourName(uint32_t pixel)
{
    char text[16];
    std::snprintf(text, sizeof(text), "#%06X", pixel & 0xFFFFFF);
    return text;
}

TestEditor::TestEditor(TestEffect* effect) : AEffGUIEditor(effect), owner(effect)
{
    rect = ERect{0, 0, 490, 750};
}

int32_t TestEditor::open(void* parent)
{
    AEffGUIEditor::open(parent);
    setKnobMode(kLinearMode);
    frame = new CFrame(CRect(0, 0, 800, 600), parent, this);
    if (!frame->hasWindow())
    {
        delete frame;
        frame = nullptr;
        return 0;
    }
    if (build) build(frame);
    doIdleStuff();
    return 1;
}

void TestEditor::close()
{
    AEffGUIEditor::close();
}

void TestEditor::valueChanged(CDrawContext* context, CControl* control)
{
    reports.emplace_back(control->getTag(), control->getValue());
    if (control->getTag() >= 0 && control->getTag() < TestEffect::kParams)
        owner->setParameterAutomated(control->getTag(), control->getValue());
    if (onValue) onValue(context, control);
}

int32_t TestEditor::editIndexFor(CControl* control)
{
    return mapEdit ? mapEdit(control) : AEffGUIEditor::editIndexFor(control);
}

TestEffect::TestEffect() : AudioEffectX(recordingHost, 1, kParams)
{
    new TestEditor(this);
}

void TestEffect::setParameter(int32_t index, float value)
{
    if (index >= 0 && index < kParams) params[index] = value;
}

float TestEffect::getParameter(int32_t index)
{
    return index >= 0 && index < kParams ? params[index] : 0.0f;
}

// Any non-null parent: the offscreen backend does not look at it.
static int gParentStandIn;

OpenEditor::OpenEditor(std::function<void(CFrame*)> build)
{
    hostLog().clear();
    effect.gui()->build = std::move(build);
    EXPECT_EQ(effect.gui()->open(&gParentStandIn), 1);
}

OpenEditor::~OpenEditor()
{
    effect.gui()->close();
}

std::string artefactPath(const std::string& name)
{
    std::string dir = std::string(QM_BINARY_DIR) + "/gui-artefacts";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

CBitmap* stripBitmap(CCoord width, CCoord imageHeight, std::vector<uint32_t> colours)
{
    CSurface s(width, imageHeight * CCoord(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i)
        s.fill(CRect(0, CCoord(i) * imageHeight, width, CCoord(i + 1) * imageHeight), colours[i]);
    return new CBitmap(std::move(s));
}
