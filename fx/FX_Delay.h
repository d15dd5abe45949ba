// One mono echo line: a ring of samples read at a delay given as a fraction
// of the ring, a wet/dry mix and a feedback path low-passed twice and softly
// saturated, so that repeats darken and cannot run away. Each block also
// estimates how long the echoes stay audible once the input stops (ringOut),
// which lets the owner skip a line that has gone silent.
#pragma once

#include "dsp/Buffers.h"

class FX_Delay
{
public:
    int ringOut = 0;      // samples the echoes last after the input stops
    AlignedBuffer buffer; // the ring, buffer.data[0 .. length-1]
    int length = 0;
    int writeIndex = 0;
    float lowpass1 = 0.0f;
    float lowpass2 = 0.0f;
    int currentDelay = -1; // the delay the read position glides toward target

    FX_Delay();

    // A new silent ring of n samples (n < 1 counts as 1).
    void setLength(int n);
    // Silences the ring; position, delay and feedback filters are kept.
    void clear();
    // in and out may be the same buffer. time is the delay as a fraction of
    // the ring; feedback lies strictly between -1 and 1; mix 0 dry, 1 wet.
    void process(const float* in, float* out, int count, float time, float feedback, float mix);
    // The stereo echo in one loop: first through line in place (mix as
    // given); other through pre (no feedback, all wet) and then second (all
    // wet) into wet. Each line comes out exactly as its own process() call
    // gives it; only the three chains overlap.
    static void processStereo(FX_Delay& line, FX_Delay& pre, FX_Delay& second, float* first,
                              const float* other, float* wet, int count, float time, float feedback,
                              float mix);

    // How long the echoes last at an output fed through `first` and then
    // `second` (a feedback-free pre-delay and an echo line): the sum of both
    // ring-outs, saturating instead of overflowing.
    static int seriesRingOut(const FX_Delay& first, const FX_Delay& second);

private:
    // The delay in samples that time asks for.
    int targetFor(float time) const;
    // ringOut after a buffer with this target and feedback.
    void updateRingOut(int target, float feedback);
    void workOutRingOut(int target, float feedback);

    // What ringOut was last worked out from, so that it is worked out only
    // when they change (a logarithm each block for each line otherwise). A
    // negative target (no target is negative): ringOut holds no estimate,
    // none worked out yet or setLength's since.
    struct RingOutFrom
    {
        int target = -1;
        float feedback = 0.0f;
    } ringOutFrom;
};
