// Closes the AVX2 stretch opened by dsp/Avx2TargetBegin.h.
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
