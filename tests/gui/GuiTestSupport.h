// Shared pieces of the toolkit tests: a BMP writer for the corpus, a host
// callback that records what the editor tells the host, and a tiny
// effect with an editor on the offscreen backend.
#pragma once

#include "platform/gui/offscreen/OffscreenWindow.h"
#include "platform/gui/vstgui.h"
#include "platform/vst2/AudioEffectX.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A Windows bitmap file built field by field, so that a test can damage
// any one of them. Pixels are given as 0x00RRGGBB; the writer packs them
// for the bit depth (palette index = pixel value for 1, 4 and 8 bits).
struct BmpSpec
{
    int32_t width = 4;
    int32_t height = 3;
    int32_t bits = 24;
    bool topDown = false;
    bool bitFields = false;  // 16 bits: 5-6-5 masks; 32 bits: 0xFF0000.. masks
    bool coreHeader = false; // the 12-byte header of old files
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette; // for 1, 4 and 8 bits
    std::function<uint32_t(int32_t x, int32_t y)> pixel = [](int32_t x, int32_t y)
    { return uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x20; };
};
std::vector<uint8_t> buildBmp(const BmpSpec& spec);
// Byte offsets of fields in the files buildBmp writes (40-byte header).
constexpr size_t kBmpPixelOffsetField = 10;
constexpr size_t kBmpWidthField = 18;
constexpr size_t kBmpHeightField = 22;
constexpr size_t kBmpPlanesField = 26;
constexpr size_t kBmpBitsField = 28;
constexpr size_t kBmpCompressionField = 30;
void putU32(std::vector<uint8_t>& data, size_t at, uint32_t value);
void putU16(std::vector<uint8_t>& data, size_t at, uint16_t value);

// A folder under /tmp removed with its contents when destroyed.
struct TempDir
{
    std::string path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return path + "/" + name; }
};
void writeBytes(const std::string& path, const std::vector<uint8_t>& data);

// What the effect told its host, in order.
struct HostEvent
{
    int32_t opcode;
    int32_t index;
    float value;
    bool operator==(const HostEvent&) const = default;
};
std::vector<HostEvent>& hostLog();
intptr_t recordingHost(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt);

// A surface pixel as text, for readable failures.
std::string colourName(uint32_t pixel);

// An effect with kParams parameters; its editor opens an 800 by 600 frame
// and lets each test add views through `build`.
class TestEffect;
class TestEditor : public AEffGUIEditor, public CControlListener
{
public:
    explicit TestEditor(TestEffect* effect);
    int32_t open(void* parent) override;
    void close() override;
    void valueChanged(CDrawContext* context, CControl* control) override;
    int32_t editIndexFor(CControl* control) override;

    std::function<void(CFrame*)> build;
    std::function<void(CDrawContext*, CControl*)> onValue;
    std::function<int32_t(CControl*)> mapEdit;      // unset: the base rule
    std::vector<std::pair<int32_t, float>> reports; // tag and value of each report
    TestEffect* owner;
};

class TestEffect : public AudioEffectX
{
public:
    static constexpr int32_t kParams = 8;
    TestEffect();
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    TestEditor* gui() { return static_cast<TestEditor*>(editor); }
    float params[kParams] = {};
};

// Opens the test editor with `build` and gives access to its offscreen
// window; closes it again at the end.
struct OpenEditor
{
    explicit OpenEditor(std::function<void(CFrame*)> build);
    ~OpenEditor();
    CFrame* frame() { return effect.gui()->getFrame(); }
    OffscreenWindow& window() { return *OffscreenWindow::of(frame()); }
    TestEditor& editor() { return *effect.gui(); }
    TestEffect effect;
};

// Where tests put their pictures: build/gui-artefacts/.
std::string artefactPath(const std::string& name);

// A bitmap of stacked solid images, `width` by `imageHeight` each, in the
// given colours from the top.
CBitmap* stripBitmap(CCoord width, CCoord imageHeight, std::vector<uint32_t> colours);
