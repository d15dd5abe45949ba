// The library's entry points: the host calls VSTPluginMain (Linux hosts look
// for it first) or main with its callback and receives the new instance's
// effect record, or null when the host does not answer the version query or
// the instance cannot be built. Each instance gets its editor window.
#include "plugin/SynthPlugin.h"

#include <new>

namespace
{
AEffect* createPlugin(audioMasterCallback host)
{
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    auto* plugin = new (std::nothrow) SynthPlugin(host, &createSynthEditor);
    if (plugin == nullptr) return nullptr;
    if (plugin->programs == nullptr)
    {
        delete plugin;
        return nullptr;
    }
    return plugin->getAeffect();
}
} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    return createPlugin(host);
}

// A C++ function may not be called main unless it is the program's; the
// assembler name gives the export its traditional name.
extern "C" __attribute__((visibility("default"))) AEffect*
qmLegacyMain(audioMasterCallback host) __asm__("main");
extern "C" AEffect* qmLegacyMain(audioMasterCallback host)
{
    return createPlugin(host);
}
