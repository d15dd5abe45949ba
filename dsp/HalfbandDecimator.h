// Decimation by two of a stereo pair of buffers, in place: a fourth-order
// polyphase half-band IIR low-pass (two branches of two allpass sections)
// followed by keeping every second frame. Both channels of both branches run
// as one four-lane vector per pair of frames: lanes {first A, second A,
// first B, second B}, branch A on the even frame and branch B on the odd one,
// the only frames each branch gives the output. The engine chains two of them
// to go from four times the host rate to the host rate. History carries
// across calls, so that the stages see one unbroken signal, until the owner
// clears it.
#pragma once

#include "dsp/Buffers.h"
#include "dsp/Simd.h"

// Largest frame count one call takes (the work buffer holds this many).
constexpr int kHalfbandMaxFrames = 1028;

struct HalfbandDecimator
{
    struct Stage
    {
        AlignedBuffer coef; // allpass coefficient per lane
        // Last input and output of each lane's chain: branch A's of the last
        // even frame, branch B's of the last odd frame.
        AlignedBuffer x1, y1;

        Stage();
    };

    Stage stages[2];
    AlignedBuffer work;  // kHalfbandMaxFrames / 2 pairs of four lanes
    AlignedBuffer carry; // lanes 0, 1: branch B of the previous call's last frame
    AlignedBuffer gain;  // {0.5, 0.5, 0, 0}

    HalfbandDecimator();
    HalfbandDecimator(const HalfbandDecimator&) = delete;
    HalfbandDecimator& operator=(const HalfbandDecimator&) = delete;

    // Reads count frames from first and second and writes count / 2 frames
    // back to their starts. count is even, 2 .. kHalfbandMaxFrames.
    void process(int count, float* first, float* second);
    // first.process(count, a, b) and then second.process(count / 2, a, b),
    // exactly, in one pass over the frames, so that the two decimators'
    // chains overlap: four frames in, one frame out. count is a multiple of
    // four (otherwise the two calls run one after the other).
    static void processTwice(HalfbandDecimator& first, HalfbandDecimator& second, int count,
                             float* a, float* b);
    // Forgets the signal so far: the next call starts as after construction.
    void clear();

    class Sections;
    class Chain;
    class Twice;
};

// The two allpass sections (coef + z^-2) / (1 + coef z^-2) in series over
// every pair of frames, their states in registers while a run of pairs goes
// through them. In z^-2 a section runs the even and the odd frames as two
// separate chains, and only one of them reaches the output of each branch:
// branch A's on the even frames (lanes 0, 1 of a pair), branch B's on the
// odd frames (lanes 2, 3), so only those two run.
class HalfbandDecimator::Sections
{
public:
    explicit Sections(const Stage (&stages)[2])
        : coef0(load(stages[0].coef.data)), coef1(load(stages[1].coef.data)),
          x0(load(stages[0].x1.data)), y0(load(stages[0].y1.data)), x1(load(stages[1].x1.data)),
          y1(load(stages[1].y1.data))
    {
    }

    void keep(Stage (&stages)[2]) const
    {
        store(stages[0].x1.data, x0);
        store(stages[0].y1.data, y0);
        store(stages[1].x1.data, x1);
        store(stages[1].y1.data, y1);
    }

    // One pair of frames through both sections.
    Float4 run(Float4 x)
    {
        const Float4 u = (x - y0) * coef0 + x0;
        x0 = x;
        y0 = u;
        const Float4 y = (u - y1) * coef1 + x1;
        x1 = u;
        y1 = y;
        return y;
    }

private:
    Float4 coef0, coef1, x0, y0, x1, y1;
};

// One decimator's two stages and the last pair's branch B, in registers
// while a run of frames goes through them.
class HalfbandDecimator::Chain
{
public:
    explicit Chain(const HalfbandDecimator& d)
        : sections(d.stages),
          // Lanes 2, 3 hold branch B of the frame before.
          last{_mm_movelh_ps(_mm_setzero_ps(), _mm_load_ps(d.carry.data))}, gain(load(d.gain.data))
    {
    }

    void keep(HalfbandDecimator& d) const
    {
        sections.keep(d.stages);
        const Float4 carry = {_mm_movehl_ps(last.v, last.v)};
        d.carry.data[0] = lane(carry, 0);
        d.carry.data[1] = lane(carry, 1);
    }

    // One pair of frames through the two allpass sections; lanes 0, 1 of
    // the result are the output frame, (A(2j) + B(2j - 1)) / 2.
    Float4 run(Float4 x)
    {
        const Float4 y = sections.run(x);
        const Float4 out = (y + Float4{_mm_movehl_ps(last.v, last.v)}) * gain;
        last = y;
        return out;
    }

private:
    Sections sections;
    Float4 last, gain;
};

// processTwice's pass as a stream, for a caller that runs other work in
// the same loop: frame j of the output from frames 4j .. 4j + 3 of the input,
// j = 0, 1, ... in order. The decimators take their state back on keep().
class HalfbandDecimator::Twice
{
public:
    Twice(const HalfbandDecimator& first, const HalfbandDecimator& second)
        : high(first), low(second)
    {
    }
    void keep(HalfbandDecimator& first, HalfbandDecimator& second) const
    {
        high.keep(first);
        low.keep(second);
    }

    // Output frame j of a and b in lanes 0 and 1.
    Float4 next(const float* a, const float* b, int j)
    {
        const Float4 fromA = loadUnaligned(a + 4 * j), fromB = loadUnaligned(b + 4 * j);
        // Frames 4j, 4j + 1 and 4j + 2, 4j + 3 as pairs of the first decimator,
        // their two outputs a pair of the second.
        const Float4 even = high.run({_mm_unpacklo_ps(fromA.v, fromB.v)});
        const Float4 odd = high.run({_mm_unpackhi_ps(fromA.v, fromB.v)});
        return low.run({_mm_movelh_ps(even.v, odd.v)});
    }

private:
    Chain high, low;
};
