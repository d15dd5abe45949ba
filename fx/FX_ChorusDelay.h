// The chorus of one output: a short modulated delay built as a tape loop. A
// ring of N cells stands for the loop; one head runs along it at N / D cells
// per input sample, so it completes a revolution every D samples. The head
// reads what lies just ahead of it (written D samples earlier) by quadratic
// interpolation and writes the new input into the cells it has passed, over
// their old content scaled by the feedback, with a quadratic through the last
// three inputs. Changing D changes the head's speed, so a modulated delay
// bends the pitch smoothly.
#pragma once

#include "dsp/Buffers.h"

#include <cstdint>

struct ChorusPlan;

constexpr int kChorusDefaultCells = 22050;
constexpr float kChorusReadAhead = 0.75f; // the read point lies this far beyond the head

class FX_ChorusDelay
{
public:
    int length = 0; // N
    AlignedBuffer ring;
    uint8_t busy = 0; // set while setLength replaces the ring
    float headPos = 0.0f;
    int prevHeadIndex = 0;
    float prevHeadPos = 0.0f;
    float prevInput = 0.0f;  // x1
    float prevInput2 = 0.0f; // x2
    float speed = 0.0f;
    float prevSpeed = 1.0f;

    FX_ChorusDelay() : FX_ChorusDelay(kChorusDefaultCells) {}
    explicit FX_ChorusDelay(int n);

    // A silent ring of n cells with every position reset; n <= 50 is ignored.
    void setLength(int n);
    // in and out may be the same buffer. base and modulation * depth + base
    // are delays as fractions of N; modulation (or null) holds count values.
    void process(const float* in, float* out, int count, float base, float depth,
                 const float* modulation, float feedback, float mix);
    // a.process(first, first, ...) with firstMod and b.process(second,
    // second, ...) with secondMod, exactly, with the two heads' walks side
    // by side so that their chains overlap.
    static void processPair(FX_ChorusDelay& a, FX_ChorusDelay& b, float* first, float* second,
                            int count, float base, float depth, const float* firstMod,
                            const float* secondMod, float feedback, float mix);

private:
    // process() for Channels choruses (none of them busy) at once, plan by plan.
    template <int Channels>
    static void run(FX_ChorusDelay* const* choruses, const float* const* ins, float* const* outs,
                    int count, float base, float depth, const float* const* modulations,
                    float feedback, float mix);
    // The rest of a plan of m samples, at of the block, whose speeds and
    // heads are in: the head cells, the quadratics and the ring.
    void runPlan(ChorusPlan& plan, int at, int m, const float* in, float* out, float feedback,
                 float mix);
};
