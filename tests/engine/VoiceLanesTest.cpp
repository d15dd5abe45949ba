// The engine's voices rendered side by side on the SSE2 path (four lanes)
// and on the AVX2 path (eight lanes) must give the same output bit for bit,
// for patches that run every oscillator reader (FM, hard sync with the
// clone, plain at half rate with an inverted clone, ring modulation), a
// unison stack with random phases, modulation of pitch, clone and FM depth,
// and notes that start at different points of the control period.
#include "EngineTestSupport.h"

#include "dsp/Simd.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

using namespace enginetest;

namespace
{
struct LanePatch
{
    const char* name;
    void (*apply)(SynthEngine&);
};

void PrintTo(const LanePatch& p, std::ostream* os)
{
    *os << p.name;
}

void route(SynthEngine& e, int slot, ModSource source, ModDestination dest, float amount)
{
    e.modSource[slot] = modIndex(source);
    e.modDest[slot] = modIndex(dest);
    e.modAmount[slot] = amount;
}

void threeOscillators(SynthEngine& e)
{
    e.osc2Vol = e.osc3Vol = 0.7f;
    e.osc1Wave = 0;
    e.osc2Wave = 1;
    e.osc3Wave = 1;
    e.osc2Semi = 7.0f;
    e.osc3Semi = -12.0f;
    e.osc3Detune = 13.0f;
}

void fmSyncedClones(SynthEngine& e)
{
    threeOscillators(e);
    e.clone1 = e.clone2 = e.clone3 = 0.3f;
    e.osc2FM = e.fmSmoother.current = e.fmSmoother.target = 0.4f;
    e.osc2Sync = e.osc3Sync = 1;
    e.multiEnv1Free = e.multiEnv2Free = 0;
    e.multiEnv1.setLength(0.05f);
    e.multiEnv2.setLength(0.02f);
    route(e, 0, ModSource::MultiEnv2, ModDestination::PitchOsc3, 0.2f);
    route(e, 1, ModSource::Env1, ModDestination::FMLevel, 0.3f);
    route(e, 2, ModSource::MultiEnv1, ModDestination::Clone2, 0.5f);
    route(e, 3, ModSource::Velocity, ModDestination::Pitch, 0.05f);
}

void halfRateInvertedClones(SynthEngine& e)
{
    threeOscillators(e);
    e.clone2 = 0.2f;
    e.clone3 = -0.15f;
    e.osc2Invert = e.osc3Invert = 1;
    e.multiEnv1Free = 0;
    e.multiEnv1.setLength(0.03f);
    route(e, 0, ModSource::MultiEnv1, ModDestination::Clone3, 0.4f);
    route(e, 1, ModSource::MultiEnv1, ModDestination::Pitch, 0.1f);
}

void ringModulated(SynthEngine& e)
{
    threeOscillators(e);
    e.osc3Ringmod = 1;
    e.osc3Sync = 1;
    e.clone3 = 0.1f;
}

void unisonStack(SynthEngine& e)
{
    threeOscillators(e);
    e.unisonVoices = 3;
    e.unisonDetune = 30;
    e.clone1 = 0.25f;
    e.osc2Sync = 1;
}

const LanePatch kPatches[] = {
    {"FmAndSyncedClones", fmSyncedClones},
    {"HalfRateInvertedClones", halfRateInvertedClones},
    {"RingModulated", ringModulated},
    {"UnisonStack", unisonStack},
};

class VoiceLanesTest : public EngineTest, public ::testing::WithParamInterface<LanePatch>
{
protected:
    void TearDown() override
    {
        setSimdPath(bestSimdPath());
        EngineTest::TearDown();
    }

    // Eleven notes, started between pieces of odd lengths, held, then released.
    Stereo playOn(SimdPath path)
    {
        EXPECT_TRUE(setSimdPath(path));
        SetUp();
        GetParam().apply(*engine);
        std::srand(12345);
        Stereo s;
        for (int k = 0; k < 11; ++k)
        {
            play(40 + 3 * k, 60 + 5 * k);
            render(s, 37 + 11 * k, 100);
        }
        render(s, 4096, 211);
        for (int k = 0; k < 11; ++k)
            engine->noteOff(static_cast<uint8_t>(40 + 3 * k));
        render(s, 4096);
        return s;
    }
};
} // namespace

TEST_P(VoiceLanesTest, BothPathsRenderTheSameSamples)
{
    if (bestSimdPath() != SimdPath::Avx2) GTEST_SKIP() << "this CPU has no AVX2 path";
    const Stereo narrow = playOn(SimdPath::Sse2);
    const Stereo wide = playOn(SimdPath::Avx2);
    ASSERT_EQ(narrow.out0.size(), wide.out0.size());
    ASSERT_GT(rms(narrow.out0, 0, narrow.out0.size()), 0.01);
    size_t differing = 0;
    for (size_t i = 0; i < narrow.out0.size(); ++i)
        differing += std::memcmp(&narrow.out0[i], &wide.out0[i], sizeof(float)) != 0 ||
                     std::memcmp(&narrow.out1[i], &wide.out1[i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Patches, VoiceLanesTest, ::testing::ValuesIn(kPatches),
                         [](const auto& info) { return std::string(info.param.name); });
