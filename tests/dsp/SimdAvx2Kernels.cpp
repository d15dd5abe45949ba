// The lane operations of Lanes8 for the lane tests, built for AVX2 the way
// the AVX2 kernels of the library are: every header first, for the
// baseline, then the target switch (AVX2 without FMA), then the lane type and the
// operations on it.
#include "dsp/Simd.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "dsp/Avx2TargetBegin.h"

#define QM_SIMD_LANE_KERNELS
#include "SimdLaneKernels.h"
#include "dsp/SimdAvx2.h"

LaneKernels lanes8Kernels()
{
    return LaneKernelsOf<Lanes8, DoubleLanesAvx2>::table();
}

#include "dsp/Avx2TargetEnd.h"
