// The lane types the voice filter bank's sample loops are written for, inside
// the bank only. Float4 runs four voices side by side, sample t of lane L at
// 4t + L of the bank's interleaved arrays; Float1 runs lane 0 of the same
// arrays alone, for a batch of one voice. Float1's operations are the scalar
// meanings of the Float4 helpers in dsp/Simd.h, so a voice comes out the same
// on either path.
#pragma once

#include "dsp/Simd.h"
#include "dsp/VoiceFilterBank.h"

struct Float1
{
    float v;
};

inline Float1 operator+(Float1 a, Float1 b)
{
    return {a.v + b.v};
}
inline Float1 operator-(Float1 a, Float1 b)
{
    return {a.v - b.v};
}
inline Float1 operator*(Float1 a, Float1 b)
{
    return {a.v * b.v};
}
inline Float1& operator+=(Float1& a, Float1 b)
{
    return a = a + b;
}
inline Float1 min4(Float1 a, Float1 b)
{
    return {a.v < b.v ? a.v : b.v};
}
inline Float1 max4(Float1 a, Float1 b)
{
    return {a.v > b.v ? a.v : b.v};
}

// Loads, stores and constants of either lane type on the interleaved arrays.
template <class V> struct Lanes;

template <> struct Lanes<Float4>
{
    static constexpr int count = kFilterBankLanes;
    static Float4 at(const float* p) { return load(p); }
    static void put(float* p, Float4 a) { store(p, a); }
    static Float4 all(float x) { return splat(x); }
    // Through copies, so that the loops' own variables never have their
    // address taken and can stay in registers.
    static void loadSection(const VoiceFilterBank& bank, int section, Float4& low, Float4& band)
    {
        Float4 l, b;
        bank.loadSection(section, l, b);
        low = l;
        band = b;
    }
    static void storeSection(VoiceFilterBank& bank, int section, Float4 low, Float4 band)
    {
        bank.storeSection(section, low, band);
    }
    static void mix(VoiceFilterBank& bank, int count, float* outFirst, float* outSecond)
    {
        bank.mixIntoOutputs(count, outFirst, outSecond);
    }
};

template <> struct Lanes<Float1>
{
    static constexpr int count = 1;
    static Float1 at(const float* p) { return {p[0]}; }
    static void put(float* p, Float1 a) { p[0] = a.v; }
    static Float1 all(float x) { return {x}; }
    static void loadSection(const VoiceFilterBank& bank, int section, Float1& low, Float1& band)
    {
        const VoiceFilterState* s = bank.laneState[0];
        low.v = s != nullptr ? s->section[section].low : 0.0f;
        band.v = s != nullptr ? s->section[section].band : 0.0f;
    }
    static void storeSection(VoiceFilterBank& bank, int section, Float1 low, Float1 band)
    {
        VoiceFilterState* s = bank.laneState[0];
        if (s == nullptr) return;
        s->section[section].low = low.v;
        s->section[section].band = band.v;
    }
    static void mix(VoiceFilterBank& bank, int count, float* outFirst, float* outSecond)
    {
        bank.mixFirstLane(count, outFirst, outSecond);
    }
};
