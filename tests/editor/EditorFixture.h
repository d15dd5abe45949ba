// A real SynthPlugin in the test process with its editor, on the toolkit's
// offscreen backend: a temporary install folder with a skin of our own
// (flat-coloured bitmaps whose sizes the tests know), a temporary user
// configuration, and a host callback that logs what the plug-in tells the
// host (automation, begin and end of edits, display updates).
#pragma once

#include "EditorTestSupport.h"
#include "editor/SynthEditor.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/offscreen/OffscreenWindow.h"
#include "plugin/SynthPlugin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct HostCall
{
    int32_t opcode;
    int32_t index;
    float value;
};

// A flat 24-bit BMP file of one colour (0x00RRGGBB).
void writeFlatBmp(const std::string& path, int width, int height, uint32_t colour);

// The skin the fixture writes: file name -> width, height, colour.
struct SkinFile
{
    int width;
    int height;
    uint32_t colour;
};
const std::map<std::string, SkinFile>& testSkinFiles();
void writeTestSkin(const std::string& folder, const std::vector<std::string>& leaveOut = {});

class EditorTest : public ::testing::Test
{
protected:
    TempDir install;
    std::optional<ScopedEnv> configHome;
    std::unique_ptr<SynthPlugin> plugin;
    SynthEditor* editor = nullptr;
    std::vector<HostCall> calls;
    int parentWindow = 0; // the offscreen backend takes any parent

    void SetUp() override;
    void TearDown() override;

    // Writes the skin list (one "r g b name" line each) and the skins.
    void installSkins(const std::vector<std::string>& lines);
    // Makes the plug-in (and so its editor) from the install folder.
    void makePlugin();
    void openEditor();

    OffscreenWindow& window() { return *OffscreenWindow::of(editor->getFrame()); }
    CControl* control(int32_t page, int row) { return editor->pageControl(page, row); }
    // The first row of a page with this tag (and, when given, class).
    int rowOf(int32_t page, int32_t tag, int cls = -1) const;
    CControl* controlOf(int32_t page, int32_t tag, int cls = -1)
    {
        return control(page, rowOf(page, tag, cls));
    }
    CPoint centreOf(const CControl* c) const
    {
        const CRect& r = c->getViewSize();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void showModPage();
    // Runs the editor's idle as a host does.
    void idle() { editor->idle(); }

    // The calls of one opcode, in order.
    std::vector<HostCall> callsOf(int32_t opcode) const;
    // A compact log of the edit traffic: "b43 a43=0.5 e43" style.
    std::string editLog() const;
    void clearCalls() { calls.clear(); }

    static intptr_t hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                 void* ptr, float opt);
};
