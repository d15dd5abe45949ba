// The reverb's feedback pass, which multiplies every sample's line outputs
// by the matrix, in the widths the CPU offers: the four-lane pass lives in
// FX_Reverb.cpp, the eight-lane one in FX_ReverbAvx2.cpp.
#pragma once

constexpr int kReverbMatrixLines = 11;
constexpr int kReverbMatrixRows = 12; // the lines and a zero padding row

// feedback[12 i + r] for the samples i of a piece (count a multiple of four,
// up to eight past it written): line r's feedback from the outputs of the
// sample before, rows[rowStride c + i] for line c (row 11 zero). matrix row r
// lies at matrixStride r. Lane k of a row sums columns k, k + 4 and k + 8,
// times gain; the four lane sums add pairwise. Only where the CPU has AVX2.
void reverbFeedbackAvx2(const float* rows, int rowStride, const float* matrix, int matrixStride,
                        float gain, float* feedback, int count);
