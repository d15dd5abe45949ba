// The heavy patch with every effect on and all voices held, behind two C
// functions, built as a loadable module against the engine of one revision.
// qm_paired_bench loads the modules of several revisions into one process
// and renders them in turn, so that the host's drift between runs falls on
// all of them alike. The module keeps every other symbol to itself, so that
// two revisions' engines in one process never bind to each other's code.
#include "HeavyPatch.h"
#include "engine/SynthEngine.h"

#include <memory>
#include <vector>

namespace
{
std::unique_ptr<SynthEngine> engine;
std::vector<float> out0(kBenchPiece), out1(kBenchPiece);
} // namespace

// Builds the engine with the wave ROM of the revision it was built in;
// false if that will not load.
extern "C" __attribute__((visibility("default"))) bool qmShimStart()
{
    engine = std::make_unique<SynthEngine>();
    return benchpatch::startEngine(*engine, QM_BUNDLE_DIR "/QMWaveRom._dt", benchpatch::heavyPatch,
                                   true, kNumVoices);
}

// Renders `blocks` pieces of the benchmarks' length and rate; returns one
// sample of the last, so that the work cannot be left out.
extern "C" __attribute__((visibility("default"))) float qmShimRender(int blocks)
{
    for (int b = 0; b < blocks; ++b)
        engine->render(kBenchPiece, out0.data(), out1.data());
    return out0[kBenchPiece - 1];
}
