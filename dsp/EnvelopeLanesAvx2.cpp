// The envelope lane kernel built for AVX2: sixteen envelopes side by side,
// four chains of four double lanes. Everything the kernel includes comes
// first, compiled for the baseline (an inline function built here for AVX2
// could stand in for the baseline copy elsewhere); only the code after the
// target switch uses AVX2, and no FMA, so that every product is rounded
// before it is added, as in the baseline.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "dsp/Envelope.h"
#include "dsp/Simd.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <limits>

#include "dsp/Avx2TargetBegin.h"

#define QM_ENVELOPE_LANES_KERNELS
#include "dsp/EnvelopeLanes.h"
#include "dsp/SimdAvx2.h"

void renderEnvelopeLanesAvx2(Envelope* const* envelopes, int count)
{
    renderEnvelopeGroup<DoubleLanesAvx2>(envelopes, count);
}

#include "dsp/Avx2TargetEnd.h"
