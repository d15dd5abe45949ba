// The heavy patch with every effect on and all voices held, behind two C
// functions, built as a loadable module against the engine of one revision.
// qm_paired_bench loads the modules of several revisions into one process
// and renders them in turn, so that the host's drift between runs falls on
// all of them alike. The module keeps every other symbol to itself, so that
// two revisions' engines in one process never bind to each other's code.
#include "bench/HeavyPatch.h"
#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "engine/SynthEngine.h"

#include <memory>
#include <vector>

namespace
{
constexpr int kPiece = 256;
constexpr int kRate = 44100;
// Blocks rendered before the timing: the voices' first blocks set up
// their buffers and the reverb and delay fill.
constexpr int kWarmBlocks = 64;

std::unique_ptr<SynthEngine> engine;
std::vector<float> out0(kPiece), out1(kPiece);
} // namespace

// Builds the engine with the wave ROM of the revision it was built in;
// false if that will not load.
extern "C" __attribute__((visibility("default"))) bool qmShimStart()
{
    gSampleRate = kRate;
    buildExp2Table();
    engine = std::make_unique<SynthEngine>();
    if (!benchpatch::loadWaveRom(*engine, QM_BUNDLE_DIR "/QMWaveRom._dt")) return false;
    engine->attachVectorData();
    engine->setBlockSize(kPiece);
    benchpatch::heavyPatch(*engine);
    benchpatch::allEffects(*engine);
    for (int k = 0; k < kNumVoices; ++k)
        engine->noteOn(static_cast<uint8_t>(36 + 2 * k), 100, 0, 1, 0);
    for (int i = 0; i < kWarmBlocks; ++i)
        engine->render(kPiece, out0.data(), out1.data());
    return true;
}

// Renders `blocks` blocks of 256 samples at 44100 Hz; returns one sample of
// the last, so that the work cannot be left out.
extern "C" __attribute__((visibility("default"))) float qmShimRender(int blocks)
{
    for (int b = 0; b < blocks; ++b)
        engine->render(kPiece, out0.data(), out1.data());
    return out0[kPiece - 1];
}
