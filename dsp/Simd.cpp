// The choice of the voice-lane path: made once when the library loads, from
// what the CPU reports, and switchable only to a path the CPU runs.
#include "dsp/Simd.h"

namespace
{
SimdPath chosenPath = bestSimdPath();
} // namespace

SimdPath bestSimdPath()
{
    __builtin_cpu_init(); // may run from a static initialiser, before the runtime's own
    return __builtin_cpu_supports("avx2") ? SimdPath::Avx2 : SimdPath::Sse2;
}

SimdPath activeSimdPath()
{
    return chosenPath;
}

bool setSimdPath(SimdPath path)
{
    if (path == SimdPath::Avx2 && bestSimdPath() != SimdPath::Avx2) return false;
    chosenPath = path;
    return true;
}
