// The voice filter bank's batch kernels built for SSE2: a lone voice in one
// scalar lane, or up to four voices side by side.
#define QM_VOICE_FILTER_LANES_KERNELS
#include "dsp/VoiceFilterLanes.h"

#include "dsp/Simd.h"

namespace
{
struct Sse2Build
{
};
} // namespace

void runFilterBatchSse2(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count,
                        float* outFirst, float* outSecond)
{
    if (bank.lanesFilled == 1)
        runLanes<OneLane<Sse2Build>>(bank, setup, count, outFirst, outSecond);
    else
        runLanes<FilterLanes4<Sse2Build>>(bank, setup, count, outFirst, outSecond);
}
