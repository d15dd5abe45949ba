// The editor base of a VST 2 plug-in: the window operations the host
// reaches through the dispatcher (rectangle, open, close, idle, keys, knob
// mode). Constructing an editor registers it with its effect, which then
// owns it and deletes it in its own destructor.
#pragma once

#include "platform/vst2/Vst2Abi.h"

#include <cstdint>

class AudioEffect;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Hands the host the editor's size; the rectangle stays owned by the
    // editor. Returns 1 when *rect was set.
    virtual int32_t getRect(ERect** rect);
    // Opens the window inside the host's parent window (an X11 window id on
    // Linux). Returns 1 on success.
    virtual int32_t open(void* parentWindow);
    virtual void close();
    // Called by the host's idle loop; runs update() once after postUpdate().
    virtual void idle();
    virtual void update() {}
    virtual void postUpdate() { updateFlag = 1; }
    // Keyboard and mouse-wheel hooks; return true when handled.
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    virtual bool setKnobMode(int32_t mode);
    virtual bool onWheel(float distance);

    AudioEffect* getEffect() { return effect; }

protected:
    AudioEffect* effect;
    void* systemWindow = nullptr; // the parent window while open
    int32_t updateFlag = 0;
};
