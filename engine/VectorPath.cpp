// The engine's side of the vector path: pointing every voice's pad at the
// shared path and pad position, resetting the path, and switching the path
// recorder on and off.
#include "engine/SynthEngine.h"

void SynthEngine::attachVectorData()
{
    for (Voice& v : voices)
    {
        VectorPad& pad = v.vectorPad;
        pad.pathXPtr = vectorPathX;
        pad.pathYPtr = vectorPathY;
        pad.padXPtr = &padX;
        pad.padYPtr = &padY;
        pad.pathLengthPtr = &vectorPathLength;
        pad.playRatePtr = &vectorPlayRate;
    }
}

void SynthEngine::resetVector()
{
    vectorPathLength = 1;
    for (int i = 0; i < 2; ++i)
    {
        vectorPathX[i] = kVectorPadRest.x;
        vectorPathY[i] = kVectorPadRest.y;
    }
}

void SynthEngine::setVectorRecord(uint8_t on)
{
    if (!on)
    {
        for (Voice& v : voices)
            if (v.active) v.vectorPad.recording = 0;
        vectorRecordOn = 0;
        vectorRecordArmed = 0;
        return;
    }
    vectorRecordOn = 1;
    vectorRecordArmed = 1;
    for (Voice& v : voices)
        if (v.active)
        {
            v.vectorPad.recording = 1;
            v.vectorPad.pointIndex = 0;
            padX = -1.0f;
            padY = -1.0f;
            vectorRecordArmed = 0;
            return;
        }
}
