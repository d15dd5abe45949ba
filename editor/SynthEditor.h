// The plug-in's window: a frame of 800 by 600 pixels (the host sees 750 by
// 490) showing the main page or the modulation page, built from the current
// skin's bitmaps and the rows of PageLayout. It keeps the controls and the
// parameters in step both ways: the plug-in tells it of every change
// (setParameter, refreshProgramDisplay), and every control reports to it
// (valueChanged), which sends the value by the tag's conversion or runs the
// tag's action (tabs, skin and program menus, program name, pads, MultiEnv
// presets with their file dialogs).
//
// Threads: the window thread is the one that calls open, idle and close.
// Other threads (the host's automation, the audio thread) only mark work,
// which the next idle does; on the window thread a parameter change shows at
// once. A program change is always shown after the event under way, never
// inside the program menu's own report.
#pragma once

#include "editor/ControlTags.h"
#include "editor/FileDialog.h"
#include "editor/PageLayout.h"
#include "editor/PendingUpdates.h"
#include "platform/gui/AEffGUIEditor.h"
#include "platform/gui/CView.h"
#include "plugin/EditorLink.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class CBitmap;
class CCycleSwitch;
class CHorizontalSlider;
class CHorizontalSwitch;
class CMultiEnvView;
class COptionMenu;
class CTextEdit;
class CTextLabel;
class CVectorPad;
class CXYPad;
class SynthPlugin;
struct MultiEnvPlayer;

inline constexpr int32_t kMainPage = 0;
inline constexpr int32_t kModPage = 1;
inline constexpr int kMainPageControls = 69;
inline constexpr int kModPageControls = 71;

class SynthEditor : public AEffGUIEditor, public CControlListener, public EditorLink
{
public:
    explicit SynthEditor(SynthPlugin* plugin);
    ~SynthEditor() override;

    int32_t open(void* parent) override;
    void close() override;
    void idle() override;

    // From the plug-in, on any thread.
    void setParameter(int32_t index, float value) override;
    void refreshProgramDisplay(const ProgramRecord& record) override;

    void valueChanged(CDrawContext* context, CControl* control) override;
    // Begin and end of an edit name the parameter the control's value goes
    // to, and only for controls whose changes the host is told of.
    int32_t editIndexFor(CControl* control) override;

    bool isWindowOpen() const { return isOpen.load(std::memory_order_acquire); }
    int32_t shownPage() const { return page; }
    // The control of `row` of a page, null until built.
    CControl* pageControl(int32_t whichPage, int row) const;
    bool dialogRunning() const { return fileDialogOpen; }
    const FileDialog* runningDialog() const { return dialog.get(); }

    // Controls other operations reach by name; null while not built.
    CTextEdit* programNameField = nullptr;
    COptionMenu* programMenu = nullptr;
    COptionMenu* skinMenu = nullptr;
    CVectorPad* vectorPad = nullptr;
    CXYPad* xyPad = nullptr;
    CMultiEnvView* envView1 = nullptr;
    CMultiEnvView* envView2 = nullptr;
    CTextLabel* envLengthLabel1 = nullptr;
    CTextLabel* envLengthLabel2 = nullptr;
    CCycleSwitch* env1LoopedSwitch = nullptr;
    CCycleSwitch* env1ReleasesSwitch = nullptr;
    CCycleSwitch* env1SyncSwitch = nullptr;
    CCycleSwitch* env2LoopedSwitch = nullptr;
    CCycleSwitch* env2ReleasesSwitch = nullptr;
    CCycleSwitch* env2SyncSwitch = nullptr;
    COptionMenu* env1PresetMenu = nullptr;
    COptionMenu* env2PresetMenu = nullptr;
    CHorizontalSwitch* bankSwitch = nullptr;
    COptionMenu* modRowSource[4] = {};
    COptionMenu* modRowDest[4] = {};
    CHorizontalSlider* modRowAmount[4] = {};
    COptionMenu* xyModeMenu = nullptr;

private:
    struct PresetTarget
    {
        MultiEnvPlayer* player;
        CMultiEnvView* view;
        CCycleSwitch* sync;
        CCycleSwitch* looped;
        CCycleSwitch* releases;
        COptionMenu* menu;
    };

    void clearControls();
    // Releases what the frame does not hold: the hidden page's controls and
    // every spin box (with its detached parts).
    void releaseUnheldControls();
    void buildPage(int32_t which);
    CControl* createControl(const layout::ControlRow& row, CBitmap* const* bitmaps,
                            const layout::BitmapSizes& sizes, const char* skinFolder,
                            const CColor& colour);
    void setNamedPointer(const layout::ControlRow& row, CControl* control);
    void giveValue(const layout::ControlRow& row, CControl* control);
    void fillMenu(const layout::ControlRow& row, COptionMenu* menu);
    void fillProgramMenu();
    void switchPage(int32_t which);
    void changeSkin(int32_t skin);
    void showProgram();
    void showParameter(int32_t index);
    void showLength(CTextLabel* label, const MultiEnvPlayer& player);
    void sendSwitch(CDrawContext* context, CCycleSwitch* control, uint8_t flag);
    PresetTarget presetTarget(ControlTag tag);
    void presetOperation(CDrawContext* context, ControlTag tag, float w);
    void sendPresetFlags(CDrawContext* context, const PresetTarget& target, int item);
    void startDialog(FileDialogKind kind);
    void finishDialog();
    // A dialog drawn in the frame ends before the frame's views change.
    void endDialogInFrame();
    bool onWindowThread() const;

    SynthPlugin& plugin;
    int32_t page = kMainPage;
    CBitmap* mainBackground = nullptr;
    CBitmap* modBackground = nullptr;
    CControl* mainControls[kMainPageControls] = {};
    CControl* modControls[kModPageControls] = {};
    bool fileDialogOpen = false;
    std::atomic<bool> isOpen{false};
    std::atomic<std::thread::id> windowThread{};

    PendingUpdates pending;
    bool inIdle = false;

    // The preset dialog under way: the menu it came from and what it does.
    std::unique_ptr<FileDialog> dialog;
    ControlTag dialogTag = 0;
    FileDialogKind dialogKind = FileDialogKind::Open;
};
