// The voice filter bank's batch kernels built for SSE2: a lone voice in one
// scalar lane, or up to four voices side by side.
#define QM_VOICE_FILTER_LANES_KERNELS
#include "dsp/VoiceFilterLanes.h"

#include "dsp/Simd.h"

namespace
{
// One voice: the scalar meaning of each four-lane operation.
struct OneLane
{
    static constexpr int width = 1;
    using V = float;

    static V set(float x) { return x; }
    static V load(const float* p) { return p[0]; }
    static V loadUnaligned(const float* p) { return p[0]; }
    static void store(float* p, V a) { p[0] = a; }
    static void storeUnaligned(float* p, V a) { p[0] = a; }
    static V min(V a, V b) { return a < b ? a : b; }
    static V max(V a, V b) { return a > b ? a : b; }
    static void transpose(V*) {}
    // The amplitude of the piece's sample, from the host-rate row.
    static V ampAt(const float* p) { return p[0]; }
};

struct FilterLanes4 : Lanes4
{
    static V min(V a, V b) { return _mm_min_ps(a, b); } // a < b ? a : b
    // The four samples of a piece share one host sample's amplitude.
    static V ampAt(const float* p) { return _mm_set1_ps(p[0]); }
};
} // namespace

void runFilterBatchSse2(VoiceFilterBank& bank, const FilterBatchSetup& setup, int count,
                        float* outFirst, float* outSecond)
{
    if (bank.lanesFilled == 1)
        runLanes<OneLane>(bank, setup, count, outFirst, outSecond);
    else
        runLanes<FilterLanes4>(bank, setup, count, outFirst, outSecond);
}
