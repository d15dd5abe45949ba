// The editor base of a plug-in whose window is built on this toolkit. It
// keeps the rectangle it reports to the host and the frame while the
// window is open. A subclass opens like this:
//
//     int32_t MyEditor::open(void* parent)
//     {
//         AEffGUIEditor::open(parent);
//         frame = new CFrame(CRect(0, 0, 800, 600), parent, this);
//         if (!frame->hasWindow()) { delete frame; frame = nullptr; return 0; }
//         ... add views ...
//         return 1;
//     }
//
// and its close deletes the frame and sets it to null (the base destructor
// deletes a frame still set). The host's idle runs the frame: its events,
// its pass clock and its drawing; a call that comes while one runs (hosts
// answer audioMasterIdle by calling idle again) returns at once.
// doIdleStuff only redraws dirty views: it never calls the host.
#pragma once

#include "platform/gui/CFrame.h"
#include "platform/gui/GuiTypes.h"
#include "platform/vst2/AEffEditor.h"

#include <cstdint>

class CControl;

class AEffGUIEditor : public AEffEditor
{
public:
    explicit AEffGUIEditor(AudioEffect* effect);
    ~AEffGUIEditor() override; // deletes a frame still open

    int32_t getRect(ERect** rect) override; // always `rect`, returns 1
    // Keeps the parent window; returns 1. The subclass makes the frame.
    int32_t open(void* parent) override;
    void close() override;
    void idle() override;
    // Redraws what changed (the SDK's update after postUpdate).
    void update() override;
    bool onKeyDown(VstKeyCode& keyCode) override;
    bool onKeyUp(VstKeyCode& keyCode) override;
    bool setKnobMode(int32_t mode) override; // kCircularMode .. kLinearMode
    bool onWheel(float distance) override;

    // Redraws all (the host asks for a full redraw).
    virtual void draw(ERect* area);
    // Redraws the dirty views of the frame; nothing else.
    virtual void doIdleStuff();

    // Edit gestures of controls. editIndexFor says which host parameter a
    // control's gesture belongs to, -1 to drop it; the default takes the
    // tag when it is a parameter of the effect (0 .. numParams - 1).
    // beginEdit / endEdit tell the host (audioMasterBeginEdit / EndEdit).
    virtual int32_t editIndexFor(CControl* control);
    virtual void beginEdit(int32_t index);
    virtual void endEdit(int32_t index);

    static int32_t getKnobMode() { return knobMode; }
    CFrame* getFrame() const { return frame; }
    // Milliseconds of a steady clock, for controls that time themselves.
    static int64_t getTicks();

protected:
    ERect rect{0, 0, 0, 0};
    CFrame* frame = nullptr;

private:
    static inline int32_t knobMode = kCircularMode;
    bool inIdle = false;
};
