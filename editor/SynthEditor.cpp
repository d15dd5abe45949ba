// Opening, closing, page building, page switching, skin change, program
// display and the control dispatch of the editor.
#include "editor/SynthEditor.h"

#include "editor/CMultiEnvView.h"
#include "editor/ControlSync.h"
#include "editor/PadControls.h"
#include "editor/PresetFiles.h"
#include "editor/SkinFiles.h"
#include "editor/SmallControls.h"
#include "engine/ModNames.h"
#include "platform/gui/CBitmap.h"
#include "platform/gui/CFrame.h"
#include "platform/gui/Controls.h"
#include "plugin/SynthPlugin.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
using layout::ControlClass;
using layout::ControlRow;
using layout::MenuSource;
using layout::NamedPointer;
using layout::SkinBitmap;
using layout::ValueWhen;

// Wave menus list the first 66 slots; the rest are the ROM's own.
constexpr int kListedWaves = 66;

const ControlRow* rowsOf(int32_t page, int& count)
{
    if (page == kModPage)
    {
        count = kModPageControls;
        return layout::kModPageRows;
    }
    count = kMainPageControls;
    return layout::kMainPageRows;
}

// Where the one control (and the spin box) of a parameter sits.
struct TagPlaces
{
    int8_t page[kNumParameters];
    int16_t row[kNumParameters];
    int16_t spinRow[kNumParameters]; // main page spin boxes
    TagPlaces()
    {
        for (int i = 0; i < kNumParameters; ++i)
        {
            page[i] = -1;
            row[i] = -1;
            spinRow[i] = -1;
        }
        for (int32_t p : {kMainPage, kModPage})
        {
            int count = 0;
            const ControlRow* rows = rowsOf(p, count);
            for (int r = 0; r < count; ++r)
            {
                const int tag = rows[r].tag;
                if (tag < 0 || tag >= kNumParameters) continue;
                if (rows[r].cls == ControlClass::SpinBox)
                {
                    spinRow[tag] = static_cast<int16_t>(r);
                }
                else if (row[tag] < 0)
                {
                    page[tag] = static_cast<int8_t>(p);
                    row[tag] = static_cast<int16_t>(r);
                }
            }
        }
    }
};
const TagPlaces kTagPlaces;

CColor rgb(uint8_t r, uint8_t g, uint8_t b)
{
    return CColor{r, g, b, 0};
}
} // namespace

EditorLink* createSynthEditor(SynthPlugin& plugin)
{
    return new (std::nothrow) SynthEditor(&plugin);
}

SynthEditor::SynthEditor(SynthPlugin* plugin) : AEffGUIEditor(plugin), plugin(*plugin)
{
    rect.top = 0;
    rect.left = 0;
    rect.bottom = layout::kEditorHeight;
    rect.right = layout::kEditorWidth;
    clearControls();
}

SynthEditor::~SynthEditor()
{
    close();
    if (mainBackground != nullptr) mainBackground->forget();
    if (modBackground != nullptr) modBackground->forget();
    mainBackground = nullptr;
    modBackground = nullptr;
}

bool SynthEditor::onWindowThread() const
{
    return windowThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

CControl* SynthEditor::pageControl(int32_t whichPage, int row) const
{
    if (whichPage == kMainPage && row >= 0 && row < kMainPageControls) return mainControls[row];
    if (whichPage == kModPage && row >= 0 && row < kModPageControls) return modControls[row];
    return nullptr;
}

// Opening and closing --------------------------------------------------------

int32_t SynthEditor::open(void* parent)
{
    if (isWindowOpen()) return 1;
    AEffGUIEditor::open(parent);
    setKnobMode(kLinearMode);
    windowThread.store(std::this_thread::get_id(), std::memory_order_release);
    frame = new CFrame(CRect(0, 0, layout::kFrameWidth, layout::kFrameHeight), parent, this);
    if (!frame->hasWindow())
    {
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
        return 0;
    }
    pending.clear();
    buildPage(page);
    doIdleStuff();
    frame->setDirty(true);
    isOpen.store(true, std::memory_order_release);
    return 1;
}

void SynthEditor::close()
{
    if (!isWindowOpen() && frame == nullptr) return;
    isOpen.store(false, std::memory_order_release);
    if (dialog) dialog->cancel(); // ends and reaps a dialog program
    dialog.reset();
    fileDialogOpen = false;
    releaseUnheldControls();
    clearControls();
    delete frame; // releases the attached controls
    frame = nullptr;
    if (mainBackground != nullptr) mainBackground->forget();
    if (modBackground != nullptr) modBackground->forget();
    mainBackground = nullptr;
    modBackground = nullptr;
    pending.clear();
    AEffGUIEditor::close();
}

void SynthEditor::clearControls()
{
    programNameField = nullptr;
    programMenu = nullptr;
    skinMenu = nullptr;
    vectorPad = nullptr;
    xyPad = nullptr;
    envView1 = envView2 = nullptr;
    envLengthLabel1 = envLengthLabel2 = nullptr;
    env1LoopedSwitch = env1ReleasesSwitch = env1SyncSwitch = nullptr;
    env2LoopedSwitch = env2ReleasesSwitch = env2SyncSwitch = nullptr;
    env1PresetMenu = env2PresetMenu = nullptr;
    bankSwitch = nullptr;
    xyModeMenu = nullptr;
    for (int k = 0; k < 4; ++k)
    {
        modRowSource[k] = nullptr;
        modRowDest[k] = nullptr;
        modRowAmount[k] = nullptr;
    }
    for (CControl*& c : mainControls)
        c = nullptr;
    for (CControl*& c : modControls)
        c = nullptr;
}

void SynthEditor::releaseUnheldControls()
{
    for (int32_t p : {kMainPage, kModPage})
    {
        int count = 0;
        const ControlRow* rows = rowsOf(p, count);
        CControl** controls = p == kMainPage ? mainControls : modControls;
        for (int r = 0; r < count; ++r)
        {
            CControl* c = controls[r];
            if (c == nullptr) continue;
            // A spin box is never attached; its destructor releases those of
            // its parts a page switch detached.
            if (rows[r].cls == ControlClass::SpinBox || !c->isAttached()) c->forget();
            controls[r] = nullptr;
        }
    }
}

// Building -------------------------------------------------------------------

void SynthEditor::buildPage(int32_t which)
{
    if (frame == nullptr) return;
    char skinFolder[kSkinPathSize];
    composeSkinFolder(plugin.settings, skinFolder);
    const CColor colour = skinColourOf(plugin.settings);

    // A fresh bitmap of every file of the page's list, for this build only.
    CBitmap* bitmaps[layout::kNumSkinBitmaps] = {};
    layout::BitmapSizes sizes{};
    auto loadList = [&](const SkinBitmap* list, size_t n) {
        for (size_t i = 0; i < n; ++i)
        {
            const int b = static_cast<int>(list[i]);
            bitmaps[b] = loadSkinBitmap(skinFolder, layout::kSkinBitmapFiles[b]);
            sizes[b] = {bitmaps[b]->getWidth(), bitmaps[b]->getHeight()};
        }
    };
    if (which == kModPage)
        loadList(layout::kModPageBitmaps, std::size(layout::kModPageBitmaps));
    else
        loadList(layout::kMainPageBitmaps, std::size(layout::kMainPageBitmaps));

    CBitmap*& background = which == kModPage ? modBackground : mainBackground;
    if (background == nullptr)
    {
        background = loadSkinBitmap(
            skinFolder, layout::skinBitmapFile(which == kModPage ? layout::kModPageBackground
                                                                 : layout::kMainPageBackground));
    }
    frame->setBackground(background);

    int count = 0;
    const ControlRow* rows = rowsOf(which, count);
    CControl** controls = which == kModPage ? modControls : mainControls;
    for (int r = 0; r < count; ++r)
    {
        const ControlRow& row = rows[r];
        const bool created = controls[r] == nullptr;
        if (created)
        {
            controls[r] = createControl(row, bitmaps, sizes, skinFolder, colour);
            setNamedPointer(row, controls[r]);
        }
        CControl* c = controls[r];
        switch (row.cls)
        {
        case ControlClass::Knob:
            static_cast<CKnob*>(c)->setInsetValue(row.inset);
            frame->addView(c);
            giveValue(row, c);
            c->setTransparency(true);
            break;
        case ControlClass::VerticalSlider:
        case ControlClass::CycleSwitch:
            giveValue(row, c);
            frame->addView(c);
            break;
        case ControlClass::HorizontalSlider:
            if (row.matrixSlider)
            {
                auto* slider = static_cast<CHorizontalSlider*>(c);
                slider->setOffsetHandle(CPoint(0, 0));
                slider->setFreeClick(true);
                frame->addView(c);
                giveValue(row, c);
            }
            else
            {
                giveValue(row, c);
                frame->addView(c);
            }
            break;
        case ControlClass::OptionMenu:
            if (row.value == ValueWhen::EveryBuild) giveValue(row, c);
            frame->addView(c);
            break;
        case ControlClass::SpinBox:
        {
            auto* spin = static_cast<CSpinBox*>(c);
            if (!created) spin->attachViews(frame);
            giveValue(row, c);
            if (row.minBeforeMax)
            {
                spin->setMin(static_cast<float>(row.spinMin));
                spin->setMax(static_cast<float>(row.spinMax));
            }
            else
            {
                spin->setMax(static_cast<float>(row.spinMax));
                spin->setMin(static_cast<float>(row.spinMin));
            }
            break;
        }
        case ControlClass::XYPad:
            static_cast<CXYPad*>(c)->mapping =
                truncateClamped(32.0f * plugin.getParameter(XYPadMode), -1, 3);
            frame->addView(c);
            break;
        case ControlClass::TextLabel:
        {
            auto* label = static_cast<CTextLabel*>(c);
            frame->addView(c);
            label->setFont(kNormalFontVerySmall);
            showLength(label, row.player == 2 ? plugin.engine.multiEnv2 : plugin.engine.multiEnv1);
            break;
        }
        case ControlClass::OnOffButton:
        case ControlClass::HorizontalSwitch:
            frame->addView(c);
            giveValue(row, c);
            break;
        case ControlClass::KickButton:
        case ControlClass::TextEdit:
        case ControlClass::VectorPad:
        case ControlClass::MultiEnvView:
            frame->addView(c);
            break;
        }
    }

    for (CBitmap* b : bitmaps)
    {
        if (b != nullptr) b->forget(); // controls hold their own references
    }
}

CControl* SynthEditor::createControl(const ControlRow& row, CBitmap* const* bitmaps,
                                     const layout::BitmapSizes& sizes, const char* skinFolder,
                                     const CColor& colour)
{
    const layout::Rect lr = layout::controlRect(row, sizes);
    const CRect r(lr.left, lr.top, lr.right, lr.bottom);
    CBitmap* background = bitmaps[static_cast<int>(row.background)];
    CBitmap* handle = bitmaps[static_cast<int>(row.handle)];
    const CCoord half = sizes[static_cast<int>(row.sizeBitmap)].height / 2;
    const int32_t tag = row.tag;

    switch (row.cls)
    {
    case ControlClass::VectorPad:
    {
        char prefix[kSkinPathSize];
        std::snprintf(prefix, sizeof prefix, "%s", layout::kVectorPadPrefix);
        makeSkinFilePath(skinFolder, prefix);
        return new CVectorPad(r, this, tag, prefix, plugin.engine.vectorPathX,
                              plugin.engine.vectorPathY, &plugin.engine.vectorPathLength);
    }
    case ControlClass::XYPad:
        return new CXYPad(r, this, tag, skinFolder);
    case ControlClass::MultiEnvView:
        return new CMultiEnvView(r, this, kTagEnvView,
                                 row.player == 2 ? &plugin.engine.multiEnv2
                                                 : &plugin.engine.multiEnv1,
                                 colour);
    case ControlClass::Knob:
        return new CKnob(r, this, tag, background, handle, CPoint(0, 0));
    case ControlClass::OnOffButton:
        return new COnOffButton(r, this, tag, background);
    case ControlClass::CycleSwitch:
        return new CCycleSwitch(r, this, tag, half, 2, background);
    case ControlClass::HorizontalSwitch:
        return new CHorizontalSwitch(r, this, tag, 2, half, 2, background, CPoint(0, 0));
    case ControlClass::KickButton:
        return new CKickButton(r, this, tag, half, background, CPoint(0, 0));
    case ControlClass::VerticalSlider:
    {
        const layout::HandleSpan span = layout::handleSpan(row, sizes);
        return new CVerticalSlider(r, this, tag, span.from, span.to, handle, background,
                                   CPoint(0, 0), kBottom);
    }
    case ControlClass::HorizontalSlider:
    {
        const layout::HandleSpan span = layout::handleSpan(row, sizes);
        return new CHorizontalSlider(r, this, tag, span.from, span.to, handle, background,
                                     CPoint(0, 0), kLeft);
    }
    case ControlClass::OptionMenu:
    {
        auto* menu = new COptionMenu(r, this, tag, nullptr, nullptr, kShadowText);
        menu->setFont(static_cast<CFont>(row.font));
        menu->setFontColor(kBlackCColor);
        menu->setBackColor(colour);
        menu->setShadowColor(rgb(127, 127, 127));
        menu->setFrameColor(kBlackCColor);
        menu->setHoriAlign(row.horiAlign);
        if (row.itemsPerColumn > 0) menu->setNbItemsPerColumn(row.itemsPerColumn);
        fillMenu(row, menu);
        if (row.value == ValueWhen::AtCreation) giveValue(row, menu);
        return menu;
    }
    case ControlClass::SpinBox:
        return new CSpinBox(frame, r, this, tag, kSpinUpBitmap, kSpinDownBitmap);
    case ControlClass::TextEdit:
    {
        char name[kVstMaxProgNameLen + 1] = {};
        plugin.getProgramName(name);
        return new CTextEdit(r, this, tag, name, nullptr, 0);
    }
    case ControlClass::TextLabel:
        return new CTextLabel(r, "None");
    }
    return nullptr;
}

void SynthEditor::fillMenu(const ControlRow& row, COptionMenu* menu)
{
    switch (row.menu)
    {
    case MenuSource::Fixed:
        for (int i = 0; i < row.entryCount; ++i)
            menu->addEntry(row.entries[i]);
        break;
    case MenuSource::WaveNames:
        for (int i = 0; i < kListedWaves; ++i)
        {
            const char* stored = plugin.engine.waveRom[i].name;
            char name[sizeof plugin.engine.waveRom[i].name + 1] = {};
            std::memcpy(name, stored, sizeof name - 1); // a full field has no NUL of its own
            menu->addEntry(name);
        }
        break;
    case MenuSource::ProgramNames:
        programMenu = menu;
        fillProgramMenu();
        break;
    case MenuSource::SkinNames:
        for (int i = 0; i < plugin.settings.skinCount && i < kMaxSkins; ++i)
        {
            char name[kSkinNameSize + 1] = {};
            std::memcpy(name, plugin.settings.skinNames[i], kSkinNameSize);
            menu->addEntry(name);
        }
        break;
    case MenuSource::ModSources:
        for (const char* name : modSourceNames)
            menu->addEntry(name);
        break;
    case MenuSource::ModDestinations:
        for (const char* name : modDestinationNames)
            menu->addEntry(name);
        break;
    case MenuSource::None:
        break;
    }
}

void SynthEditor::fillProgramMenu()
{
    if (programMenu == nullptr) return;
    programMenu->removeAllEntry();
    for (int32_t i = 0; i < kNumPrograms; ++i)
    {
        char name[kVstMaxProgNameLen + 1] = {};
        plugin.getProgramNameIndexed(0, i, name);
        programMenu->addEntry(name);
    }
    programMenu->setValue(static_cast<float>(plugin.currentProgramClamped()));
}

void SynthEditor::giveValue(const ControlRow& row, CControl* control)
{
    switch (row.menu)
    {
    case MenuSource::ProgramNames:
        control->setValue(static_cast<float>(plugin.currentProgramClamped()));
        return;
    case MenuSource::SkinNames:
        control->setValue(static_cast<float>(plugin.settings.currentSkin));
        return;
    default:
        break;
    }
    if (row.tag < 0 || row.tag >= kNumParameters) return;
    control->setValue(controlValueFor(plugin, row.tag));
}

void SynthEditor::setNamedPointer(const ControlRow& row, CControl* c)
{
    const int k = row.pointerIndex;
    switch (row.pointer)
    {
    case NamedPointer::None:
        break;
    case NamedPointer::VectorPad:
        vectorPad = static_cast<CVectorPad*>(c);
        break;
    case NamedPointer::ProgramNameField:
        programNameField = static_cast<CTextEdit*>(c);
        break;
    case NamedPointer::ProgramMenu:
        programMenu = static_cast<COptionMenu*>(c);
        break;
    case NamedPointer::SkinMenu:
        skinMenu = static_cast<COptionMenu*>(c);
        break;
    case NamedPointer::XYPad:
        xyPad = static_cast<CXYPad*>(c);
        break;
    case NamedPointer::XYModeMenu:
        xyModeMenu = static_cast<COptionMenu*>(c);
        break;
    case NamedPointer::EnvView1:
        envView1 = static_cast<CMultiEnvView*>(c);
        break;
    case NamedPointer::EnvView2:
        envView2 = static_cast<CMultiEnvView*>(c);
        break;
    case NamedPointer::EnvLengthLabel1:
        envLengthLabel1 = static_cast<CTextLabel*>(c);
        break;
    case NamedPointer::EnvLengthLabel2:
        envLengthLabel2 = static_cast<CTextLabel*>(c);
        break;
    case NamedPointer::Env1LoopedSwitch:
        env1LoopedSwitch = static_cast<CCycleSwitch*>(c);
        break;
    case NamedPointer::Env1ReleasesSwitch:
        env1ReleasesSwitch = static_cast<CCycleSwitch*>(c);
        break;
    case NamedPointer::Env1SyncSwitch:
        env1SyncSwitch = static_cast<CCycleSwitch*>(c);
        break;
    case NamedPointer::Env2LoopedSwitch:
        env2LoopedSwitch = static_cast<CCycleSwitch*>(c);
        break;
    case NamedPointer::Env2ReleasesSwitch:
        env2ReleasesSwitch = static_cast<CCycleSwitch*>(c);
        break;
    case NamedPointer::Env2SyncSwitch:
        env2SyncSwitch = static_cast<CCycleSwitch*>(c);
        break;
    case NamedPointer::Env1PresetMenu:
        env1PresetMenu = static_cast<COptionMenu*>(c);
        break;
    case NamedPointer::Env2PresetMenu:
        env2PresetMenu = static_cast<COptionMenu*>(c);
        break;
    case NamedPointer::BankSwitch:
        bankSwitch = static_cast<CHorizontalSwitch*>(c);
        break;
    case NamedPointer::ModRowSource:
        if (k >= 0 && k < 4) modRowSource[k] = static_cast<COptionMenu*>(c);
        break;
    case NamedPointer::ModRowDest:
        if (k >= 0 && k < 4) modRowDest[k] = static_cast<COptionMenu*>(c);
        break;
    case NamedPointer::ModRowAmount:
        if (k >= 0 && k < 4) modRowAmount[k] = static_cast<CHorizontalSlider*>(c);
        break;
    }
}

// Pages and skins ------------------------------------------------------------

void SynthEditor::switchPage(int32_t which)
{
    if (which == page || frame == nullptr) return;
    endDialogInFrame();
    page = which;
    frame->removeAll(false); // the old page's controls stay alive, held by their pointers
    buildPage(page);
    doIdleStuff();
    frame->setDirty(true);
}

void SynthEditor::changeSkin(int32_t skin)
{
    if (frame == nullptr || !isWindowOpen()) return;
    endDialogInFrame();
    if (skinMenu != nullptr) plugin.settings.setSkin(skin);
    releaseUnheldControls();
    clearControls();
    frame->removeAll(true);
    if (mainBackground != nullptr) mainBackground->forget();
    if (modBackground != nullptr) modBackground->forget();
    mainBackground = nullptr;
    modBackground = nullptr;
    buildPage(page);
    doIdleStuff();
    frame->setDirty(true);
}

// From the plug-in -----------------------------------------------------------

void SynthEditor::setParameter(int32_t index, float /*value*/)
{
    if (!isWindowOpen()) return;
    if (!onWindowThread())
    {
        pending.markParameter(index);
        return;
    }
    showParameter(index);
}

void SynthEditor::refreshProgramDisplay(const ProgramRecord& /*record*/)
{
    if (!isWindowOpen()) return;
    pending.markProgram();
    // On the window thread the refresh runs when the event under way (the
    // program menu's own report, say) is over; from elsewhere at the next idle.
    if (onWindowThread() && frame != nullptr)
    {
        frame->postEvent([this] {
            if (isWindowOpen() && pending.takeProgram()) showProgram();
        });
    }
}

void SynthEditor::showProgram()
{
    if (vectorPad != nullptr) vectorPad->setDirty(true);
    if (envView1 != nullptr) envView1->setDirty(true);
    if (envView2 != nullptr) envView2->setDirty(true);
    if (programNameField != nullptr)
    {
        char name[kVstMaxProgNameLen + 1] = {};
        plugin.getProgramName(name);
        programNameField->setText(name);
    }
    fillProgramMenu();
    postUpdate();
}

void SynthEditor::showLength(CTextLabel* label, const MultiEnvPlayer& player)
{
    if (label == nullptr) return;
    char text[64];
    player.lengthText(text, sizeof text);
    label->setText(text);
}

void SynthEditor::showParameter(int32_t index)
{
    const int bank = currentBank(plugin);
    const float v = plugin.getParameter(index);
    const SyncAction action = syncActionFor(index, v, bank);
    auto controlOf = [&](int32_t tag) -> CControl* {
        if (tag < 0 || tag >= kNumParameters) return nullptr;
        return pageControl(kTagPlaces.page[tag], kTagPlaces.row[tag]);
    };
    auto spinOf = [&](int32_t tag) -> CControl* {
        if (tag < 0 || tag >= kNumParameters) return nullptr;
        return pageControl(kMainPage, kTagPlaces.spinRow[tag]);
    };
    auto set = [](CControl* c, float value) {
        if (c != nullptr) c->setValue(value);
    };

    switch (action.target)
    {
    case SyncTarget::None:
        return; // nothing on screen changes, so no update either
    case SyncTarget::WaveMenuAndSpin:
        set(controlOf(index), action.value);
        set(spinOf(index), action.value);
        break;
    case SyncTarget::SpinWhole:
    case SyncTarget::Spin:
        set(spinOf(index), action.value);
        break;
    case SyncTarget::Choice:
    case SyncTarget::Single:
        set(controlOf(index), action.value);
        break;
    case SyncTarget::Bank:
    {
        set(bankSwitch, action.value);
        int32_t shown[kBankParameterCount];
        bankParameters(currentBank(plugin), shown);
        for (int32_t i : shown)
            plugin.setParameter(i, plugin.getParameter(i));
        break;
    }
    case SyncTarget::RowSource:
        set(modRowSource[action.row], action.value);
        break;
    case SyncTarget::RowDest:
        set(modRowDest[action.row], action.value);
        break;
    case SyncTarget::RowAmount:
        set(modRowAmount[action.row], action.value);
        break;
    case SyncTarget::XYMode:
        set(xyModeMenu, action.value);
        if (xyPad != nullptr)
        {
            xyPad->mapping = truncateClamped(action.value, -1, 3);
            xyPad->setDirty(true);
        }
        break;
    case SyncTarget::Env1Length:
        set(controlOf(index), action.value);
        showLength(envLengthLabel1, plugin.engine.multiEnv1);
        break;
    case SyncTarget::Env2Length:
        set(controlOf(index), action.value);
        showLength(envLengthLabel2, plugin.engine.multiEnv2);
        break;
    }
    postUpdate();
}

void SynthEditor::idle()
{
    if (inIdle || !onWindowThread()) return;
    inIdle = true;
    if (isWindowOpen())
    {
        pending.takeParameters([this](int32_t index) { showParameter(index); });
        if (pending.takeProgram()) showProgram();
        if (fileDialogOpen) finishDialog();
    }
    inIdle = false;
    AEffGUIEditor::idle();
}

// From the controls ----------------------------------------------------------

int32_t SynthEditor::editIndexFor(CControl* control)
{
    if (control == nullptr || control->getListener() != this) return -1;
    return editedParameter(plugin, control->getTag());
}

void SynthEditor::valueChanged(CDrawContext* context, CControl* control)
{
    if (control == nullptr) return;
    const ControlTag tag = control->getTag();
    const float w = control->getValue();
    switch (tag)
    {
    case kTagSkinMenu:
    {
        // The menu is released by the rebuild: run it once its report is over.
        const int32_t skin = truncateClamped(w, -1, kMaxSkins);
        if (frame != nullptr) frame->postEvent([this, skin] { changeSkin(skin); });
        return;
    }
    case kTagEnv1Presets:
    case kTagEnv2Presets:
        presetOperation(context, tag, w);
        return;
    case kTagModPageTab:
        if (w > 0.5f && page != kModPage) switchPage(kModPage);
        return;
    case kTagMainPageTab:
        if (w > 0.5f && page != kMainPage) switchPage(kMainPage);
        return;
    case kTagXYPad:
        if (xyPad != nullptr)
        {
            plugin.setParameter(XYPadX, xyPad->x);
            plugin.setParameter(XYPadY, xyPad->y);
        }
        return;
    case kTagVectorPad:
        if (vectorPad == nullptr) return;
        if (vectorPad->x == -1.0f && vectorPad->y == -1.0f)
        {
            plugin.engine.resetVector();
            vectorPad->setDirty(true);
        }
        else
        {
            plugin.setParameterAutomated(PadX, vectorPad->x);
            plugin.setParameterAutomated(PadY, vectorPad->y);
        }
        return;
    case kTagProgramName:
        if (programNameField != nullptr)
        {
            char name[CTextEdit::kMaxTextLength + 1] = {};
            programNameField->getText(name);
            plugin.setProgramName(name);
            plugin.updateDisplay();
            fillProgramMenu();
        }
        return;
    case kTagProgramMenu:
        plugin.setProgram(truncateClamped(w, -1, kNumPrograms));
        plugin.updateDisplay();
        return;
    case XYPadMode:
        if (xyPad != nullptr)
        {
            xyPad->mapping = truncateClamped(w, -1, 3);
            xyPad->setDirty(true);
        }
        plugin.setParameter(XYPadMode, w / 32.0f);
        if (control->isAttached()) control->update(context);
        return;
    default:
        break;
    }
    if (tag < 0 || tag >= kNumParameters) return;
    sendControlValue(plugin, tag, w);
    if (control->isAttached()) control->update(context);
}

// MultiEnv presets -----------------------------------------------------------

SynthEditor::PresetTarget SynthEditor::presetTarget(ControlTag tag)
{
    if (tag == kTagEnv2Presets)
        return {&plugin.engine.multiEnv2, envView2, env2SyncSwitch, env2LoopedSwitch,
                env2ReleasesSwitch, env2PresetMenu};
    return {&plugin.engine.multiEnv1, envView1, env1SyncSwitch, env1LoopedSwitch,
            env1ReleasesSwitch, env1PresetMenu};
}

void SynthEditor::sendSwitch(CDrawContext* context, CCycleSwitch* control, uint8_t flag)
{
    if (control == nullptr) return;
    control->setValue(flag == 1 ? 1.0f : 0.0f);
    valueChanged(context, control);
}

void SynthEditor::sendPresetFlags(CDrawContext* context, const PresetTarget& target, int item)
{
    const PresetFlags flags = presetFlags(*target.player, static_cast<PresetItem>(item));
    sendSwitch(context, target.sync, target.player->sync);
    sendSwitch(context, target.looped, flags.looped);
    sendSwitch(context, target.releases, flags.releases);
    if (target.view != nullptr) target.view->setDirty(true);
    if (target.menu != nullptr)
    {
        target.menu->setValue(0.0f);
        if (target.menu->isAttached()) target.menu->update(context);
    }
}

void SynthEditor::presetOperation(CDrawContext* context, ControlTag tag, float w)
{
    const PresetTarget target = presetTarget(tag);
    if (target.view == nullptr) return;
    const PresetItem item = presetItemOf(w);
    applyPresetShape(*target.player, item);
    if ((item == PresetItem::OpenFile || item == PresetItem::SaveFile) && !fileDialogOpen)
    {
        dialogTag = tag;
        startDialog(item == PresetItem::OpenFile ? FileDialogKind::Open : FileDialogKind::Save);
    }
    sendPresetFlags(context, target, static_cast<int>(item));
}

void SynthEditor::startDialog(FileDialogKind kind)
{
    dialogKind = kind;
    const unsigned long parent = reinterpret_cast<uintptr_t>(systemWindow);
    const FileDialogBackend backend = chooseFileDialogBackend();
    dialog.reset();
    if (backend != FileDialogBackend::Builtin)
    {
        dialog = std::make_unique<ProgramFileDialog>(backend);
        if (!dialog->start(kind, gEnvFileName, parent)) dialog.reset();
    }
    if (!dialog)
    {
        dialog = makeBuiltinFileDialog(frame);
        if (dialog && !dialog->start(kind, gEnvFileName, parent)) dialog.reset();
    }
    fileDialogOpen = dialog != nullptr;
}

void SynthEditor::endDialogInFrame()
{
    if (dialog && dialog->livesInFrame())
    {
        dialog.reset();
        fileDialogOpen = false;
    }
}

void SynthEditor::finishDialog()
{
    if (!dialog) return;
    const FileDialogState state = dialog->poll();
    if (state == FileDialogState::Running) return;
    const std::string chosen = dialog->path();
    dialog.reset();
    fileDialogOpen = false;
    if (state != FileDialogState::Chosen) return;

    // The window, the view, its switches and the menu must still be there
    // for the answer to be applied.
    const PresetTarget target = presetTarget(dialogTag);
    if (!isWindowOpen() || target.view == nullptr || target.menu == nullptr) return;
    CDrawContext* context = frame != nullptr ? frame->getDrawContext() : nullptr;
    if (dialogKind == FileDialogKind::Open)
    {
        if (openPresetFile(*target.player, chosen) == PresetFileOutcome::Done)
            sendPresetFlags(context, target, static_cast<int>(PresetItem::OpenFile));
        return;
    }
    if (savePresetFile(*target.player, chosen) == PresetFileOutcome::ConfirmReplace)
        startDialog(FileDialogKind::Save); // asks about the full name first
}
