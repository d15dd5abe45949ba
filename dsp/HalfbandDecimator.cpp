#include "dsp/HalfbandDecimator.h"

#include "dsp/Simd.h"

#include <initializer_list>

namespace
{
constexpr int kLanes = 4;
constexpr int kVectorFloats = 16; // one four-lane vector, padded

// Branch A (lanes 0, 1) and branch B (lanes 2, 3) of each stage.
constexpr float kStageCoefficients[2][2] = {{0.12073212f, 0.39036217f}, {0.66320205f, 0.89078683f}};

void setLanes(AlignedBuffer& buffer, float a, float b, float c, float d)
{
    buffer.data[0] = a;
    buffer.data[1] = b;
    buffer.data[2] = c;
    buffer.data[3] = d;
}

// Every pair of frames through the two sections, in one loop so that their
// chains overlap.
void runStages(HalfbandDecimator::Stage (&stages)[2], float* pairs, int count)
{
    HalfbandDecimator::Sections sections(stages);
    for (int k = 0; k < count; ++k)
        store(pairs + kLanes * k, sections.run(load(pairs + kLanes * k)));
    sections.keep(stages);
}
} // namespace

HalfbandDecimator::Stage::Stage()
{
    for (AlignedBuffer* b : {&coef, &x1, &y1})
        b->allocate(kVectorFloats);
}

HalfbandDecimator::HalfbandDecimator()
{
    for (int s = 0; s < 2; ++s)
    {
        const float a = kStageCoefficients[s][0], b = kStageCoefficients[s][1];
        setLanes(stages[s].coef, a, a, b, b);
    }
    work.allocate(kLanes * kHalfbandMaxFrames);
    carry.allocate(kVectorFloats);
    gain.allocate(kVectorFloats);
    setLanes(gain, 0.5f, 0.5f, 0.0f, 0.0f);
}

void HalfbandDecimator::process(int count, float* first, float* second)
{
    // Outside the contract: nothing that fits the work buffer and keeps the
    // decimation phase, so leave the buffers and the history alone.
    if (count < 2 || count > kHalfbandMaxFrames || count % 2 != 0) return;

    // Pair j: the even frame 2j in lanes 0, 1 and the odd frame 2j + 1 in
    // lanes 2, 3.
    float* pairs = work.alias;
    const int half = count / 2;
    for (int j = 0; j < half; ++j)
        store(pairs + kLanes * j,
              make4(first[2 * j], second[2 * j], first[2 * j + 1], second[2 * j + 1]));

    runStages(stages, pairs, half);

    // out[j] = (A(2j) + B(2j - 1)) / 2, with B(-1) from the previous call.
    float previousB[2] = {carry.data[0], carry.data[1]};
    for (int j = 0; j < half; ++j)
    {
        const float* pair = pairs + kLanes * j;
        first[j] = (pair[0] + previousB[0]) * gain.data[0];
        second[j] = (pair[1] + previousB[1]) * gain.data[1];
        previousB[0] = pair[2];
        previousB[1] = pair[3];
    }
    carry.data[0] = previousB[0];
    carry.data[1] = previousB[1];
}

void HalfbandDecimator::processTwice(HalfbandDecimator& first, HalfbandDecimator& second, int count,
                                     float* a, float* b)
{
    if (count < 4 || count > kHalfbandMaxFrames || count % 4 != 0)
    {
        first.process(count, a, b);
        second.process(count / 2, a, b);
        return;
    }
    Twice stream(first, second);
    for (int j = 0; j < count / 4; ++j)
    {
        const Float4 out = stream.next(a, b, j);
        a[j] = lane(out, 0);
        b[j] = lane(out, 1);
    }
    stream.keep(first, second);
}

void HalfbandDecimator::clear()
{
    for (Stage& stage : stages)
        for (AlignedBuffer* history : {&stage.x1, &stage.y1})
            setLanes(*history, 0.0f, 0.0f, 0.0f, 0.0f);
    setLanes(carry, 0.0f, 0.0f, 0.0f, 0.0f);
}
