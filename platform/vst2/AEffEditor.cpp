// Default editor behaviour: no window, a one-shot update after postUpdate.
#include "platform/vst2/AEffEditor.h"

#include "platform/vst2/AudioEffect.h"

AEffEditor::AEffEditor(AudioEffect* effect) : effect(effect)
{
    if (effect) effect->setEditor(this);
}

int32_t AEffEditor::getRect(ERect** rect)
{
    if (rect) *rect = nullptr;
    return 0;
}

int32_t AEffEditor::open(void* parentWindow)
{
    systemWindow = parentWindow;
    return 0;
}

void AEffEditor::close()
{
    systemWindow = nullptr;
}

void AEffEditor::idle()
{
    if (updateFlag)
    {
        updateFlag = 0;
        update();
    }
}

bool AEffEditor::onKeyDown(VstKeyCode&)
{
    return false;
}
bool AEffEditor::onKeyUp(VstKeyCode&)
{
    return false;
}
bool AEffEditor::setKnobMode(int32_t)
{
    return false;
}
bool AEffEditor::onWheel(float)
{
    return false;
}
