// A parameterised test whose parameter is a case and the SIMD path to run
// it on: each test runs at 44100 Hz on that path (skipped where the CPU
// lacks it), with the pitch table built, and gives the sample rate and the
// path back afterwards, so that the tests after it run as before. Its
// cases are named after the case and the path, by the functions below.
#pragma once

#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

template <class Case>
class SimdPathTest : public ::testing::TestWithParam<std::tuple<Case, SimdPath>>
{
protected:
    void SetUp() override
    {
        buildExp2Table();
        gSampleRate = 44100;
        if (!setSimdPath(std::get<1>(this->GetParam()))) GTEST_SKIP() << "this CPU lacks the path";
    }
    void TearDown() override
    {
        gSampleRate = savedRate;
        setSimdPath(savedPath);
    }

private:
    int32_t savedRate = gSampleRate;
    SimdPath savedPath = activeSimdPath();
};

// A path as test names spell it: "Avx2" or "Sse2".
inline const char* simdPathName(SimdPath path)
{
    return path == SimdPath::Avx2 ? "Avx2" : "Sse2";
}

// A case's test name on a path: the case's name, then `separator` (which
// may be empty), then the path's name: "Chord" and "_" give "Chord_Avx2".
inline std::string nameOnPath(const std::string& caseName, SimdPath path, const char* separator)
{
    return caseName + separator + simdPathName(path);
}

// The name generator for INSTANTIATE_TEST_SUITE_P over (case, path) pairs
// whose case has a `name`: nameOnPath of the two.
inline auto casePathNames(const char* separator)
{
    return [separator](const auto& info)
    { return nameOnPath(std::get<0>(info.param).name, std::get<1>(info.param), separator); };
}
