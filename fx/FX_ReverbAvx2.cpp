// The reverb's feedback matrix built for AVX2: eight samples of a row at a
// time instead of four. Each lane adds and multiplies exactly as the four-
// lane pass in FX_Reverb.cpp does, and there is no FMA, so every product is
// rounded before it is added. Only raw intrinsics follow the target switch:
// an inline function built here for AVX2 could otherwise stand in for its
// baseline copy elsewhere.
// This code runs only where activeSimdPath() says the CPU has AVX2.
#include "fx/FX_ReverbMatrix.h"

#include <immintrin.h>

#include "dsp/Avx2TargetBegin.h"

void reverbFeedbackAvx2(const float* rows, int rowStride, const float* matrix, int matrixStride,
                        float gain, float* feedback, int count)
{
    const __m256 g = _mm256_set1_ps(gain);
    for (int i = 0; i < count; i += 8)
    {
        __m256 outs[kReverbMatrixRows];
        for (int c = 0; c < kReverbMatrixRows; ++c)
            outs[c] = _mm256_loadu_ps(rows + rowStride * c + i);
        for (int group = 0; group < 3; ++group)
        {
            __m256 sums[4];
            for (int j = 0; j < 4; ++j)
            {
                const int r = 4 * group + j;
                if (r >= kReverbMatrixLines)
                {
                    sums[j] = _mm256_setzero_ps();
                    continue;
                }
                const float* m = matrix + matrixStride * r;
                __m256 lanes[4];
                for (int k = 0; k < 4; ++k)
                {
                    const __m256 first = _mm256_mul_ps(_mm256_broadcast_ss(m + k), outs[k]);
                    const __m256 second =
                        _mm256_mul_ps(_mm256_broadcast_ss(m + k + 4), outs[k + 4]);
                    const __m256 third = _mm256_mul_ps(_mm256_broadcast_ss(m + k + 8), outs[k + 8]);
                    lanes[k] = _mm256_mul_ps(_mm256_add_ps(_mm256_add_ps(first, second), third), g);
                }
                sums[j] = _mm256_add_ps(_mm256_add_ps(lanes[0], lanes[1]),
                                        _mm256_add_ps(lanes[2], lanes[3]));
            }
            // The four rows' transpose in each 128-bit half: half 0 holds
            // samples i .. i + 3, half 1 samples i + 4 .. i + 7.
            const __m256 t0 = _mm256_unpacklo_ps(sums[0], sums[1]);
            const __m256 t1 = _mm256_unpacklo_ps(sums[2], sums[3]);
            const __m256 t2 = _mm256_unpackhi_ps(sums[0], sums[1]);
            const __m256 t3 = _mm256_unpackhi_ps(sums[2], sums[3]);
            const __m256 samples[4] = {
                _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0)),
                _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2)),
                _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0)),
                _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2)),
            };
            for (int s = 0; s < 4; ++s)
            {
                _mm_store_ps(feedback + kReverbMatrixRows * (i + s) + 4 * group,
                             _mm256_castps256_ps128(samples[s]));
                _mm_store_ps(feedback + kReverbMatrixRows * (i + 4 + s) + 4 * group,
                             _mm256_extractf128_ps(samples[s], 1));
            }
        }
    }
}

#include "dsp/Avx2TargetEnd.h"
