// The editor base: rectangle, frame lifetime, the guarded idle, and the
// edit gestures sent to the host.
#include "platform/gui/AEffGUIEditor.h"

#include "platform/gui/CView.h"
#include "platform/vst2/AudioEffectX.h"

#include <chrono>

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor()
{
    delete frame;
    frame = nullptr;
}

int32_t AEffGUIEditor::getRect(ERect** result)
{
    if (!result) return 0;
    *result = &rect;
    return 1;
}

int32_t AEffGUIEditor::open(void* parent)
{
    AEffEditor::open(parent);
    return 1;
}

void AEffGUIEditor::close()
{
    delete frame;
    frame = nullptr;
    AEffEditor::close();
}

void AEffGUIEditor::idle()
{
    // A host may call idle again from inside it (Ardour answers
    // audioMasterIdle so); the inner call has nothing to add.
    if (inIdle) return;
    inIdle = true;
    AEffEditor::idle();
    if (frame) frame->idle();
    inIdle = false;
}

void AEffGUIEditor::update()
{
    if (frame) frame->doIdleStuff();
}

bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode)
{
    return frame && frame->onKeyDown(keyCode);
}

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode)
{
    return frame && frame->onKeyUp(keyCode);
}

bool AEffGUIEditor::setKnobMode(int32_t mode)
{
    if (mode < kCircularMode || mode > kLinearMode) return false;
    knobMode = mode;
    return true;
}

bool AEffGUIEditor::onWheel(float distance)
{
    return frame && frame->onWheel(frame->getMousePosition(), distance, frame->getMouseButtons());
}

void AEffGUIEditor::draw(ERect*)
{
    if (!frame) return;
    frame->setDirty(true);
    frame->doIdleStuff();
}

void AEffGUIEditor::doIdleStuff()
{
    if (frame) frame->doIdleStuff();
}

int32_t AEffGUIEditor::editIndexFor(CControl* control)
{
    if (!control || !effect) return -1;
    int32_t tag = control->getTag();
    return tag >= 0 && tag < effect->getAeffect()->numParams ? tag : -1;
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    if (auto* host = dynamic_cast<AudioEffectX*>(effect)) host->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    if (auto* host = dynamic_cast<AudioEffectX*>(effect)) host->endEdit(index);
}

int64_t AEffGUIEditor::getTicks()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
