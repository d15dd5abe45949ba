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

// One allpass section (coef + z^-2) / (1 + coef z^-2) over every frame.
void runStage(HalfbandDecimator::Stage& stage, float* frames, int count)
{
    const Float4 coef = load(stage.coef.data);
    Float4 x1 = load(stage.x1.data), x2 = load(stage.x2.data);
    Float4 y1 = load(stage.y1.data), y2 = load(stage.y2.data);
    for (int k = 0; k < count; ++k)
    {
        const Float4 x = load(frames + kLanes * k);
        const Float4 y = (x - y2) * coef + x2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        store(frames + kLanes * k, y);
    }
    store(stage.x1.data, x1);
    store(stage.x2.data, x2);
    store(stage.y1.data, y1);
    store(stage.y2.data, y2);
}
} // namespace

HalfbandDecimator::Stage::Stage()
{
    for (AlignedBuffer* b : {&coef, &x1, &x2, &y1, &y2})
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

    float* frames = work.alias;
    for (int k = 0; k < count; ++k)
        store(frames + kLanes * k, make4(first[k], second[k], first[k], second[k]));

    runStage(stages[0], frames, count);
    runStage(stages[1], frames, count);

    // out[j] = (A(2j) + B(2j - 1)) / 2, with B(-1) from the previous call.
    float previousB[2] = {carry.data[0], carry.data[1]};
    for (int j = 0; j < count / 2; ++j)
    {
        const float* even = frames + kLanes * (2 * j);
        const float* odd = even + kLanes;
        first[j] = (even[0] + previousB[0]) * gain.data[0];
        second[j] = (even[1] + previousB[1]) * gain.data[1];
        previousB[0] = odd[2];
        previousB[1] = odd[3];
    }
    carry.data[0] = previousB[0];
    carry.data[1] = previousB[1];
}

void HalfbandDecimator::clear()
{
    for (Stage& stage : stages)
        for (AlignedBuffer* history : {&stage.x1, &stage.x2, &stage.y1, &stage.y2})
            setLanes(*history, 0.0f, 0.0f, 0.0f, 0.0f);
    setLanes(carry, 0.0f, 0.0f, 0.0f, 0.0f);
}
