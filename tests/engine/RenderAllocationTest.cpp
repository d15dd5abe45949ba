// The render allocates nothing once the first block has sized its buffers.
// The test executable counts every malloc, calloc and realloc (operator new
// goes through malloc) by interposing them over the C library's; the
// sanitizers own the allocator, so the count is only kept without them.
#include "EngineTestSupport.h"

#include <atomic>
#include <cstdlib>

// GCC names the address sanitizer by a macro, clang by a feature test.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QM_UNDER_ASAN)
#define QM_COUNT_ALLOCATIONS 0
#else
#define QM_COUNT_ALLOCATIONS 1
#endif

namespace
{
std::atomic<long> allocations{0};
} // namespace

#if QM_COUNT_ALLOCATIONS
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);

    void* malloc(size_t size)
    {
        allocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        allocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_calloc(count, size);
    }

    void* realloc(void* block, size_t size)
    {
        allocations.fetch_add(1, std::memory_order_relaxed);
        return __libc_realloc(block, size);
    }
}
#endif

using namespace enginetest;

TEST_F(EngineTest, RenderAllocatesNothingAfterTheFirstBlock)
{
    if (!QM_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under the sanitizers";
    SynthEngine& e = *engine;
    // Everything on: three oscillators with FM, sync and ring modulation,
    // formant filter, modulation slots, arpeggio and every effect.
    e.osc2Vol = e.osc3Vol = 1.0f;
    e.osc2FM = 0.3f;
    e.osc2Sync = e.osc3Sync = 1;
    e.osc3Ringmod = 1;
    e.filterSelect = 7;
    e.modSource[0] = modIndex(ModSource::MultiEnv1);
    e.modDest[0] = modIndex(ModDestination::ChorusTime);
    e.modSource[1] = modIndex(ModSource::Env1);
    e.modDest[1] = modIndex(ModDestination::PhaserFreq);
    e.modSource[2] = modIndex(ModSource::VPad1);
    e.modDest[2] = modIndex(ModDestination::Clone2);
    e.modAmount[0] = e.modAmount[1] = e.modAmount[2] = 0.5f;
    e.distOnOff = e.phaserOnOff = e.chorusOnOff = e.delayOnOff = e.eqOnOff = e.reverbOnOff = 1;
    e.delayMix = 0.5f;
    e.unisonVoices = 2;
    e.arpEnabled = 1;
    e.cutoffSmoother.target = 0.3f;
    e.xyPadX.target = 1.0f;

    std::vector<float> a(kPiece), b(kPiece);
    play(60);
    e.render(kPiece, a.data(), b.data());

    const long before = allocations.load();
    for (int block = 0; block < 200; ++block)
    {
        if (block % 20 == 0) play(48 + block / 20);
        if (block % 30 == 29) e.noteOff(48 + block / 30);
        if (block == 100) e.arpEnabled = 0;
        e.render(kPiece, a.data(), b.data());
    }
    EXPECT_EQ(allocations.load() - before, 0);
}
