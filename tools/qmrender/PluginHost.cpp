// Loading, the host callback and block processing of the small host.
#include "tools/qmrender/PluginHost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The library calls of the platform: dlopen(3) on Linux, LoadLibraryA on
// Windows.
namespace
{
#ifdef _WIN32
void* openLibrary(const std::string& path, std::string& reason)
{
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) reason = "Windows error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(module);
}
void* librarySymbol(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void closeLibrary(void* library)
{
    FreeLibrary(static_cast<HMODULE>(library));
}
#else
void* openLibrary(const std::string& path, std::string& reason)
{
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* text = dlerror();
        reason = text ? text : "unknown error";
    }
    return library;
}
void* librarySymbol(void* library, const char* name)
{
    return dlsym(library, name);
}
void closeLibrary(void* library)
{
    dlclose(library);
}
#endif
} // namespace

namespace
{

// The plug-in may call back from inside its entry point, before the host
// knows the record; that call finds the host here.
thread_local PluginHost* loadingHost = nullptr;

constexpr unsigned char kUntouched = 0xA5;
constexpr size_t kMaxTextBuffer = 1024;

// The record handed to effProcessEvents is built as words: the count, a
// reserved word, then one pointer per event.
static_assert(offsetof(VstEvents, events) == 2 * sizeof(intptr_t));

} // namespace

extern "C" intptr_t qmPluginHostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                         intptr_t value, void* ptr, float opt)
{
    PluginHost* host =
        effect && effect->user ? static_cast<PluginHost*>(effect->user) : loadingHost;
    if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

PluginHost::~PluginHost()
{
    close();
}

bool PluginHost::load(const std::string& path)
{
    close();
    lastError.clear();
    std::string reason;
    library = openLibrary(path, reason);
    if (!library)
    {
        lastError = "cannot load " + path + ": " + reason;
        return false;
    }
    auto entry = reinterpret_cast<VstPluginMainProc>(librarySymbol(library, "VSTPluginMain"));
    if (!entry) entry = reinterpret_cast<VstPluginMainProc>(librarySymbol(library, "main"));
    if (!entry)
    {
        lastError = path + " is not a VST 2 plug-in: it exports neither VSTPluginMain nor main";
        close();
        return false;
    }
    loadingHost = this;
    AEffect* created = entry(qmPluginHostCallback);
    loadingHost = nullptr;
    if (!created)
    {
        lastError = path + ": the plug-in's entry point gave no effect";
        close();
        return false;
    }
    if (created->magic != kEffectMagic || !created->dispatcher)
    {
        lastError = path + " is not a VST 2 plug-in: its entry point gave no effect record";
        close();
        return false;
    }
    plugin = created;
    plugin->user = this;
    dispatch(effOpen);
    return true;
}

bool PluginHost::start(double sampleRate, int32_t blockSize)
{
    if (!plugin || !(sampleRate > 0.0) || blockSize <= 0) return false;
    stop();
    rate = sampleRate;
    maxFrames = blockSize;
    time = VstTimeInfo{};
    time.sampleRate = rate;
    time.tempo = 120.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    time.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    dispatch(effSetBlockSize, 0, blockSize);

    auto sizeChannels = [blockSize](std::vector<std::vector<float>>& channels,
                                    std::vector<float*>& pointers, int32_t count)
    {
        channels.assign(static_cast<size_t>(std::max(count, 0)),
                        std::vector<float>(static_cast<size_t>(blockSize), 0.0f));
        pointers.clear();
        for (auto& channel : channels)
            pointers.push_back(channel.data());
    };
    sizeChannels(inputs, inputPointers, plugin->numInputs);
    sizeChannels(outputs, outputPointers, plugin->numOutputs);
    queued.reserve(kMaxEventsPerBlock);
    sending.reserve(kMaxEventsPerBlock);
    eventList.reserve(2 + kMaxEventsPerBlock);

    dispatch(effMainsChanged, 0, 1);
    dispatch(effStartProcess);
    running = true;
    return true;
}

void PluginHost::stop()
{
    if (plugin && running)
    {
        dispatch(effStopProcess);
        dispatch(effMainsChanged, 0, 0);
    }
    running = false;
}

void PluginHost::close()
{
    closeEditor();
    stop();
    if (plugin)
    {
        plugin->dispatcher(plugin, effClose, 0, 0, nullptr, 0.0f);
        plugin = nullptr;
    }
    if (library)
    {
        closeLibrary(library);
        library = nullptr;
    }
    queued.clear();
}

intptr_t PluginHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return plugin ? plugin->dispatcher(plugin, opcode, index, value, ptr, opt) : 0;
}

TextAnswer PluginHost::askText(int32_t opcode, int32_t index, intptr_t value, size_t capacity)
{
    char buffer[kMaxTextBuffer];
    capacity = std::clamp<size_t>(capacity, 1, kMaxTextBuffer);
    std::memset(buffer, kUntouched, sizeof(buffer));
    TextAnswer answer{dispatch(opcode, index, value, buffer), {}, 0};
    size_t touched = sizeof(buffer);
    while (touched > 0 && static_cast<unsigned char>(buffer[touched - 1]) == kUntouched)
        --touched;
    answer.bytesWritten = touched;
    if (touched > 0) answer.text.assign(buffer, strnlen(buffer, capacity));
    return answer;
}

int32_t PluginHost::canDo(const char* text)
{
    char copy[256];
    std::snprintf(copy, sizeof(copy), "%s", text);
    return static_cast<int32_t>(dispatch(effCanDo, 0, 0, copy));
}

bool PluginHost::outputProperties(int32_t index, VstPinProperties& properties)
{
    std::memset(&properties, 0, sizeof(properties));
    return dispatch(effGetOutputProperties, index, 0, &properties) != 0;
}

void PluginHost::setParameter(int32_t index, float value)
{
    if (plugin && plugin->setParameter) plugin->setParameter(plugin, index, value);
}

float PluginHost::getParameter(int32_t index)
{
    return plugin && plugin->getParameter ? plugin->getParameter(plugin, index) : 0.0f;
}

std::vector<uint8_t> PluginHost::getChunk(bool isPreset)
{
    void* data = nullptr;
    intptr_t size = dispatch(effGetChunk, isPreset ? 1 : 0, 0, &data);
    if (!data || size <= 0) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

bool PluginHost::setChunk(const void* data, size_t size, bool isPreset)
{
    // The plug-in gets a host-owned copy, as from a host's project file.
    std::vector<uint8_t> copy(static_cast<const uint8_t*>(data),
                              static_cast<const uint8_t*>(data) + size);
    return dispatch(effSetChunk, isPreset ? 1 : 0, static_cast<intptr_t>(size),
                    copy.empty() ? nullptr : copy.data()) != 0;
}

bool PluginHost::editorRect(ERect& rect)
{
    ERect* given = nullptr;
    dispatch(effEditGetRect, 0, 0, &given);
    if (!given) return false;
    rect = *given;
    return true;
}

intptr_t PluginHost::openEditor(uintptr_t parentWindow, void* hostDisplay)
{
    if (!plugin || editorOpen) return 0;
    intptr_t opened = dispatch(effEditOpen, 0, reinterpret_cast<intptr_t>(hostDisplay),
                               reinterpret_cast<void*>(parentWindow));
    editorOpen = opened != 0;
    return opened;
}

void PluginHost::idleEditor()
{
    if (!editorOpen) return;
    ++idleDepth;
    dispatch(effEditIdle);
    --idleDepth;
}

void PluginHost::closeEditor()
{
    if (!editorOpen) return;
    editorOpen = false;
    dispatch(effEditClose);
}

void PluginHost::queueMidi(int32_t deltaFrames, uint8_t status, uint8_t data1, uint8_t data2)
{
    VstMidiEvent event{};
    event.type = kVstMidiType;
    event.byteSize = sizeof(VstMidiEvent);
    event.deltaFrames = deltaFrames;
    event.flags = kVstMidiEventIsRealtime;
    event.midiData[0] = static_cast<char>(status);
    event.midiData[1] = static_cast<char>(data1);
    event.midiData[2] = static_cast<char>(data2);
    queueEvent(event);
}

void PluginHost::queueEvent(const VstMidiEvent& event)
{
    if (queued.size() < kMaxEventsPerBlock)
        queued.push_back(event);
    else
        ++dropped;
}

intptr_t PluginHost::sendEvents(const VstMidiEvent* events, size_t count)
{
    if (count == 0) return 0;
    count = std::min(count, kMaxEventsPerBlock);
    sending.assign(events, events + count);
    // A VstEvents record: the count, a reserved word, then the pointers.
    eventList.assign(2 + count, 0);
    int32_t numEvents = static_cast<int32_t>(count);
    std::memcpy(eventList.data(), &numEvents, sizeof(numEvents));
    for (size_t i = 0; i < count; ++i)
    {
        VstEvent* event = reinterpret_cast<VstEvent*>(&sending[i]);
        std::memcpy(&eventList[2 + i], &event, sizeof(event));
    }
    return dispatch(effProcessEvents, 0, 0, eventList.data());
}

void PluginHost::setPosition(double samplePos, double ppqPos)
{
    time.samplePos = samplePos;
    time.ppqPos = ppqPos;
}

void PluginHost::setPlaying(bool playing)
{
    time.flags =
        playing ? (time.flags | kVstTransportPlaying) : (time.flags & ~kVstTransportPlaying);
}

bool PluginHost::process(int32_t frames, bool accumulate)
{
    if (!plugin || !running || frames < 0 || frames > maxFrames || outputPointers.empty())
        return false;
    if (!queued.empty())
    {
        sendEvents(queued.data(), queued.size());
        queued.clear();
    }
    // A plug-in without replacing processing only adds to cleared outputs.
    bool replacing = !accumulate && (plugin->flags & effFlagsCanReplacing);
    AEffectProcessProc call = replacing ? plugin->processReplacing : plugin->process;
    if (!accumulate && !replacing)
        for (auto& channel : outputs)
            std::fill(channel.begin(), channel.begin() + frames, 0.0f);
    if (call) call(plugin, inputPointers.data(), outputPointers.data(), frames);
    if (time.flags & kVstTransportPlaying)
    {
        time.samplePos += frames;
        time.ppqPos += frames / rate * time.tempo / 60.0;
    }
    return call != nullptr;
}

intptr_t PluginHost::answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterGetTime:
        ++timeQueryCount;
        return answers.timeInfo ? reinterpret_cast<intptr_t>(&time) : 0;
    case audioMasterGetSampleRate:
        return static_cast<intptr_t>(rate);
    case audioMasterGetBlockSize:
        return maxFrames > 0 ? maxFrames : 0;
    default:
        break;
    }
    callLog.push_back({opcode, index, value, opt});
    switch (opcode)
    {
    case audioMasterVersion:
        return answers.version;
    case audioMasterIdle:
        // Ardour runs its editor idle again from inside the plug-in's idle;
        // one level deep, so that a plug-in that asks again cannot recurse.
        if (editorOpen && idleDepth == 1)
        {
            ++nestedIdleCount;
            idleEditor();
        }
        return 1;
    case audioMasterWantMidi:
    case audioMasterAutomate:
    case audioMasterBeginEdit:
    case audioMasterEndEdit:
    case audioMasterUpdateDisplay:
        return 1;
    case audioMasterGetAutomationState:
        return 1; // automation off
    case audioMasterGetLanguage:
        return 1; // English
    case audioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr) std::snprintf(static_cast<char*>(ptr), kVstMaxVendorStrLen, "qmrender");
        return ptr ? 1 : 0;
    case audioMasterGetVendorVersion:
        return 1000;
    case audioMasterCanDo:
    {
        const char* text = static_cast<const char*>(ptr);
        if (!text) return 0;
        for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo"})
            if (std::strcmp(text, yes) == 0) return 1;
        return 0;
    }
    default:
        return 0;
    }
}
