// One program as the plug-in keeps, saves and restores it: a raw 4104-byte
// little-endian record (name, two MultiEnv curves, parameter values, recorded
// vector path). The program chunk is one record; the bank chunk and the
// factory bank are 128 records back to back. Needs only the parameter table,
// so build-time tools can write bank images with it.
#pragma once

#include "plugin/ParameterTable.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int kProgramNameBytes = 28;    // 27 characters and the NUL
inline constexpr int kProgramCurvePoints = 256; // points of each MultiEnv curve
inline constexpr int kProgramParamSlots = 250;  // slots 0..154 are parameters
inline constexpr int kProgramPathPoints = 128;  // points of the vector path
inline constexpr int kNumPrograms = 128;

struct ProgramRecord
{
    char name[kProgramNameBytes];
    float multiEnv1Curve[kProgramCurvePoints];
    float multiEnv2Curve[kProgramCurvePoints];
    float params[kProgramParamSlots];
    float vectorPathX[kProgramPathPoints];
    float vectorPathY[kProgramPathPoints];
    int32_t vectorPathLength; // one more than the recorded points; 0 and 1: no path

    // The default program "Initpatch": raised-cosine curves, every parameter
    // at its default, a centred path of no points.
    ProgramRecord()
    {
        std::memset(name, 0, sizeof name);
        std::memcpy(name, "Initpatch", 9);
        for (int i = 0; i < kProgramCurvePoints; ++i)
        {
            const double pi = 3.14159265358979323846;
            const float v = static_cast<float>((1.0 - std::cos(2.0 * pi * i / 256.0)) / 2.0);
            multiEnv1Curve[i] = v;
            multiEnv2Curve[i] = v;
        }
        for (float& p : params)
            p = 0.0f;
        for (int k = 0; k < kNumParameters; ++k)
            params[k] = kParameterTable[k].defaultValue;
        for (int i = 0; i < kProgramPathPoints; ++i)
        {
            vectorPathX[i] = 0.5f;
            vectorPathY[i] = 0.5f;
        }
        vectorPathLength = 0;
    }
};

inline constexpr size_t kProgramRecordBytes = 4104;
inline constexpr size_t kProgramBankBytes = kProgramRecordBytes * kNumPrograms; // 525,312

static_assert(sizeof(ProgramRecord) == kProgramRecordBytes);
static_assert(offsetof(ProgramRecord, multiEnv1Curve) == 28);
static_assert(offsetof(ProgramRecord, multiEnv2Curve) == 1052);
static_assert(offsetof(ProgramRecord, params) == 2076);
static_assert(offsetof(ProgramRecord, vectorPathX) == 3076);
static_assert(offsetof(ProgramRecord, vectorPathY) == 3588);
static_assert(offsetof(ProgramRecord, vectorPathLength) == 4100);

// The bank: program k starts at byte 4104 k.
struct ProgramBank
{
    ProgramRecord programs[kNumPrograms];
};
static_assert(sizeof(ProgramBank) == kProgramBankBytes);
