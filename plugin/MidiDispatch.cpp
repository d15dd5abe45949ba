#include "plugin/MidiDispatch.h"

#include "engine/SynthEngine.h"

#include <cstdint>

void applyMidiEvent(SynthEngine& engine, const VstMidiEvent& event)
{
    const auto byte0 = static_cast<uint8_t>(event.midiData[0]);
    const auto byte1 = static_cast<uint8_t>(event.midiData[1]);
    const uint8_t d1 = byte1 & 0x7F;
    const uint8_t d2 = static_cast<uint8_t>(event.midiData[2]) & 0x7F;
    switch (byte0 & 0xF0)
    {
    case 0x90:
        if (d2 != 0)
            engine.noteOn(d1, d2, 0, 1, 0);
        else
            engine.noteOff(d1);
        break;
    case 0x80:
        engine.noteOff(d1);
        break;
    case 0xA0:
        engine.polyPressure(d1, d2);
        break;
    case 0xB0:
        // All notes off and mono mode are matched on the whole byte.
        if (byte1 == 123 || byte1 == 126)
            engine.allNotesOff();
        else if (d1 == 1)
            engine.modWheel = static_cast<float>(d2 / 127.0);
        else if (d1 >= 2 && d1 <= 6)
        {
            float* const controllers[] = {&engine.cc2, &engine.cc3, &engine.cc4, &engine.cc5,
                                          &engine.cc6};
            *controllers[d1 - 2] = static_cast<float>(d2 / 127.0);
        }
        else if (d1 == 64 || d1 == 66 || d1 == 69)
            engine.setSustain(d2 > 64 ? 1 : 0);
        break;
    case 0xD0:
        engine.channelPressure = static_cast<float>(d1 / 127.0);
        break;
    case 0xE0:
        engine.pitchBend = static_cast<float>(((d1 + 128.0 * d2) / 16384.0 - 0.5) * 2.0);
        break;
    default:
        break;
    }
}
