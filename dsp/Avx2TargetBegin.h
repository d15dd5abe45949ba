// Opens a stretch of code compiled for AVX2 in a file otherwise built for the
// x86-64 baseline; dsp/Avx2TargetEnd.h closes it. FMA stays off, so that
// every product is rounded before it is added, as in the baseline build.
// Only code that runs where activeSimdPath() says the CPU has AVX2 belongs
// between the two. Include the pair around the code, never once per file:
// there is deliberately no include guard.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,no-fma")
#endif
