// What the plug-in tells its editor: every parameter change (so that the
// controls follow) and every program change. The plug-in holds the editor
// through this interface only, so the shell builds and tests without any
// window code; the library's entry hands the plug-in a factory that makes
// the real editor.
#pragma once

#include "plugin/Program.h"

#include <cstdint>

class SynthPlugin;

class EditorLink
{
public:
    // Any thread, also while the window is closed. value is the value after
    // quantisation; the editor shows the plug-in's stored value.
    virtual void setParameter(int32_t index, float value) = 0;
    // After a program change, with the new current record.
    virtual void refreshProgramDisplay(const ProgramRecord& record) = 0;

protected:
    ~EditorLink() = default; // the VST base deletes the editor
};

// Makes the editor of a plug-in under construction, or null; the editor
// registers itself as the plug-in's AEffEditor.
using EditorFactory = EditorLink* (*)(SynthPlugin& plugin);

// The window's factory, defined by the editor library, which the shared
// library links; the library's entry hands it to every instance.
EditorLink* createSynthEditor(SynthPlugin& plugin);
