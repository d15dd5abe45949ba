// The audio path: MIDI events into the queue, and each block rendered in
// pieces of at most kMaxRenderChunk samples that end exactly at the events'
// sample offsets. Events beyond the block run at its last sample.
#include "plugin/SynthPlugin.h"

#include "dsp/Globals.h"
#include "plugin/MidiDispatch.h"

#include <algorithm>
#include <cmath>

namespace
{
// Tempos a host may report; others (0 from hosts without a transport) are
// ignored. Below one beat per minute, lengths timed in beats would outgrow
// the float counters of the arpeggiator and the delay.
constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 10000.0;
} // namespace

int32_t SynthPlugin::processEvents(VstEvents* list)
{
    events.store(*list);
    return 1;
}

void SynthPlugin::process(float** inputs, float** outputs, int32_t sampleFrames)
{
    processReplacing(inputs, outputs, sampleFrames);
}

void SynthPlugin::followHostTempo()
{
    const VstTimeInfo* time = getTimeInfo(kVstTempoValid);
    if (time == nullptr || !(time->tempo >= kMinTempo && time->tempo <= kMaxTempo)) return;
    if (std::fabs(time->tempo - static_cast<double>(gTempo)) > 0.001)
    {
        gTempo = static_cast<float>(time->tempo);
        const double position = time->ppqPos;
        gSongPosition = std::isfinite(position) && std::fabs(position) < 1e30
                            ? static_cast<float>(position)
                            : 0.0f;
        engine.tempoChanged();
    }
}

void SynthPlugin::renderPiece(int count, float* out0, float* out1)
{
    engine.render(count, out0, out1);
}

void SynthPlugin::processReplacing(float** /*inputs*/, float** outputs, int32_t sampleFrames)
{
    if (outputs == nullptr || outputs[0] == nullptr || outputs[1] == nullptr || sampleFrames < 0)
        return;
    float* o0 = outputs[0];
    float* o1 = outputs[1];

    followHostTempo();
    const int32_t hostBlockSize = updateBlockSize();
    if (hostBlockSize > 0 && hostBlockSize <= kMaxHostBlockSize) engine.setBlockSize(hostBlockSize);
    std::fill(o0, o0 + sampleFrames, 0.0f);
    std::fill(o1, o1 + sampleFrames, 0.0f);
    // A recording the engine ended on its own switches the parameter off.
    if (engine.vectorRecordOn == 0 && currentRecord().params[VectorRecord] > 0.0f)
        setParameter(VectorRecord, 0.0f);

    events.placeInsideBlock(sampleFrames);
    int rest = sampleFrames;
    const auto play = [&](int m)
    {
        renderPiece(m, o0, o1);
        o0 += m;
        o1 += m;
        rest -= m;
    };
    for (;;)
    {
        const int next = events.nextEvent();
        if (next < 0)
        {
            while (rest > 0)
                play(std::min(rest, kMaxRenderChunk));
            return;
        }
        if (rest <= 0) return;
        const int32_t offset = events.eventQueue[next].deltaFrames;
        if (offset > rest)
        {
            const int m = std::min(rest, kMaxRenderChunk);
            events.advance(m);
            play(m);
            continue;
        }
        const int m = offset < 1 ? 0 : std::min(static_cast<int>(offset), kMaxRenderChunk);
        if (m > 0) play(m);
        events.advance(m);
        events.runDue([this](const VstMidiEvent& event) { applyMidiEvent(engine, event); });
    }
}
