// The oscillator lane kernels built for SSE2: four oscillators side by side.
#define QM_OSCILLATOR_LANES_KERNELS
#include "dsp/OscillatorLanes.h"

#include "dsp/Simd.h"

void renderOscillatorLanesSse2(Oscillator* const* oscillators,
                               const VoiceBlockParams* const* params, Oscillator::BlockPlan* plans,
                               int used)
{
    renderLanes<Lanes4>(oscillators, params, plans, used);
}
