// A parameterised test whose parameter is a case and the SIMD path to run
// it on: each test runs at 44100 Hz on that path (skipped where the CPU
// lacks it), with the pitch table built, and gives the sample rate and the
// path back afterwards, so that the tests after it run as before.
#pragma once

#include "dsp/Globals.h"
#include "dsp/Simd.h"
#include "dsp/Tables.h"

#include <gtest/gtest.h>

#include <cstdint>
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
