#include "fx/FX_Phaser.h"

#include "dsp/SafeMath.h"

void FX_Phaser::process(float* buffer, int count, const float* modulation, float mix)
{
    for (int i = 0; i < count; ++i)
    {
        // The offset keeps the stages away from denormal values.
        const float x = buffer[i] + 1e-11f;
        // Not-a-number counts as 0: it would otherwise stay in the stages for good.
        const float p = modulation ? clampOrLow(modulation[i], 0.0f, 1.0f) : 0.0f;
        const float w = minW + (maxW - minW) * p;
        const float a = (1.0f - w) / (1.0f + w);
        float v = x + lastOutput * feedback;
        for (float& s : stageState)
        {
            const float y = s - a * v;
            s = v + a * y;
            v = y;
        }
        lastOutput = v;
        buffer[i] = x + v * mix;
    }
}
