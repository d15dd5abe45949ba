// The lane operations of Lanes8 for the lane tests, built for AVX2 the way
// the AVX2 kernels of the library are: every header first, for the
// baseline, then the target switch (AVX2 without FMA), then the lane type and the
// operations on it.
#include "dsp/Simd.h"

#include <cstdint>
#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#endif

#define QM_SIMD_LANE_KERNELS
#include "SimdLaneKernels.h"
#include "dsp/SimdAvx2.h"

LaneKernels lanes8Kernels()
{
    return LaneKernelsOf<Lanes8, DoubleLanesAvx2>::table();
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
