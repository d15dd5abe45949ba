// The one-pass scaled write with an offset against the two steps it
// stands for, writeScaled and then the offset added to every sample: bit
// for bit, as the first write of a destination and on top of an earlier
// one, for a scale of exactly 1 (a plain copy in writeScaled) and others,
// over samples with signed zeros, denormals and large values; for a
// destination read at every sample and for one the filter bank reads only
// at its control steps, where only those samples count. And the writes of
// held values (constants, held sources), which the writer keeps as one
// value and finds in its buffers from earlier renders, against the same
// writes from whole buffers.
#include "dsp/VoiceFilterBank.h"
#include "engine/ModMatrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
struct OffsetCase
{
    const char* name;
    ModDestination target;
    bool onTopOfAnEarlierWrite;
    float scale;
    float offset;
};

void PrintTo(const OffsetCase& c, std::ostream* os)
{
    *os << c.name;
}

struct ScaledWithOffset : ::testing::TestWithParam<OffsetCase>
{
};

TEST_P(ScaledWithOffset, AsTheScaledWriteThenTheOffset)
{
    const OffsetCase& c = GetParam();
    const std::vector<float> source = {0.0f,  -0.0f,  1e-40f, -1e-40f, 0.3f,  -0.7f, 1.0f,
                                       3e38f, -3e38f, 0.1f,   0.5f,    1e-7f, 42.0f};
    const std::vector<float> earlier = {0.25f, 1e-40f, -0.0f, 0.0f, 7.0f, -3e38f, 0.1f,
                                        3e38f, 0.2f,   -1.0f, 0.5f, 1e8f, -0.3f};
    const int n = static_cast<int>(source.size());
    ModBuffer fusedBuffers[kNumModDestinations], stepBuffers[kNumModDestinations];
    ModDestinationWriter fused(fusedBuffers, n), steps(stepBuffers, n);
    const ModDestination kTarget = c.target;
    const bool sparse = kTarget == ModDestination::Cutoff;
    if (c.onTopOfAnEarlierWrite)
    {
        fused.writeScaled(kTarget, earlier.data(), 1.0f);
        steps.writeScaled(kTarget, earlier.data(), 1.0f);
    }
    fused.writeScaledWithOffset(kTarget, source.data(), c.scale, c.offset);
    steps.writeScaled(kTarget, source.data(), c.scale);
    float* stepped = steps.buffer(kTarget);
    for (int i = 0; i < n; ++i)
        stepped[i] += c.offset;

    ASSERT_TRUE(fused.isWritten(kTarget));
    for (int i = 0; i < n; i += sparse ? kFilterBankControlStep : 1)
        EXPECT_EQ(std::bit_cast<uint32_t>(fused.buffer(kTarget)[i]),
                  std::bit_cast<uint32_t>(stepped[i]))
            << "sample " << i << ": " << fused.buffer(kTarget)[i] << " vs " << stepped[i];
}

const OffsetCase kOffsetCases[] = {
    {"FirstWriteScaleOne", ModDestination::Clone2, false, 1.0f, -0.5f},
    {"FirstWriteScaled", ModDestination::Clone2, false, 0.3f, -0.15f},
    {"FirstWriteNegativeScale", ModDestination::Clone2, false, -2.0f, 1.0f},
    {"OnTopScaleOne", ModDestination::Clone2, true, 1.0f, -0.5f},
    {"OnTopScaled", ModDestination::Clone2, true, 0.7f, -0.35f},
    {"OnTopZeroOffset", ModDestination::Clone2, true, 0.5f, -0.0f},
    {"ControlStepsFirstWrite", ModDestination::Cutoff, false, 0.3f, -0.15f},
    {"ControlStepsOnTop", ModDestination::Cutoff, true, 1.0f, -0.5f},
};

INSTANTIATE_TEST_SUITE_P(Writer, ScaledWithOffset, ::testing::ValuesIn(kOffsetCases),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace
{
// One write of a render: a held value (a constant, or a source holding one
// value) or a source that moves.
struct HeldWrite
{
    enum Kind
    {
        Constant,
        Scaled,
        ScaledWithOffset,
    } kind;
    bool moving; // the source differs from sample to sample
    float value; // the held source value or constant (moving: its first sample)
    float scale = 1.0f;
    float offset = 0.0f;
};

struct HeldCase
{
    const char* name;
    ModDestination target;
    std::vector<std::vector<HeldWrite>> renders; // the writes of each render, in order
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

struct HeldValues : ::testing::TestWithParam<HeldCase>
{
};

// The source a write reads: its held value at every sample, or a ramp.
std::vector<float> sourceOf(const HeldWrite& w, int n)
{
    std::vector<float> s(n, w.value);
    if (w.moving)
        for (int i = 0; i < n; ++i)
            s[i] = w.value + 0.01f * i;
    return s;
}

// The write through the held forms where the source holds, or as a plain
// buffer write (the writer of today's reference).
void apply(ModDestinationWriter& w, ModDestination d, const HeldWrite& h,
           const std::vector<float>& source, bool heldForms)
{
    if (h.kind == HeldWrite::Constant)
        w.writeConstant(d, h.value);
    else if (heldForms && !h.moving && h.kind == HeldWrite::Scaled)
        w.writeScaledHeld(d, h.value, h.scale);
    else if (heldForms && !h.moving)
        w.writeScaledWithOffsetHeld(d, h.value, h.scale, h.offset);
    else if (h.kind == HeldWrite::Scaled)
        w.writeScaled(d, source.data(), h.scale);
    else
        w.writeScaledWithOffset(d, source.data(), h.scale, h.offset);
}
} // namespace

// Render after render, the writer that keeps held values (and finds them
// in its buffers from earlier renders) against one that writes every
// source as a buffer into freshly poisoned buffers: every read sample bit
// for bit.
TEST_P(HeldValues, ReadSamplesAsWrittenFromBuffers)
{
    const HeldCase& c = GetParam();
    constexpr int kSamples = 64;
    ModBuffer keptBuffers[kNumModDestinations], freshBuffers[kNumModDestinations];
    HeldDestination held[kNumModDestinations];
    const bool sparse = readAtControlStepsOnly(c.target);
    int render = 0;
    for (const std::vector<HeldWrite>& writes : c.renders)
    {
        for (ModBuffer& b : freshBuffers)
        {
            b.grow(kSamples);
            std::fill(b.out, b.out + kSamples, -777.0f);
        }
        ModDestinationWriter kept(keptBuffers, kSamples, held), fresh(freshBuffers, kSamples);
        for (const HeldWrite& h : writes)
        {
            const std::vector<float> source = sourceOf(h, kSamples);
            apply(kept, c.target, h, source, true);
            apply(fresh, c.target, h, source, false);
        }
        kept.finish();
        fresh.finish();
        ASSERT_EQ(kept.isWritten(c.target), fresh.isWritten(c.target));
        if (!kept.isWritten(c.target)) continue;
        for (int i = 0; i < kSamples; i += sparse ? kFilterBankControlStep : 1)
            ASSERT_EQ(std::bit_cast<uint32_t>(kept.buffer(c.target)[i]),
                      std::bit_cast<uint32_t>(fresh.buffer(c.target)[i]))
                << "render " << render << ", sample " << i;
        ++render;
    }
}

namespace
{
using W = HeldWrite;
const W kHalf{W::Scaled, false, 0.5f, 0.3f};
const W kHalfAgain{W::Scaled, false, 0.5f, 0.3f};
const W kOther{W::Scaled, false, 0.25f, 0.3f};
const W kMoving{W::Scaled, true, 0.1f, 0.7f};
const W kConstant{W::Constant, false, 0.2f};
const W kOffset{W::ScaledWithOffset, false, 0.6f, 0.4f, -0.2f};
const W kMovingOffset{W::ScaledWithOffset, true, 0.6f, 0.4f, -0.2f};
const W kNegativeZero{W::Constant, false, -0.0f};
const W kZero{W::Constant, false, 0.0f};
const W kOne{W::Scaled, false, 0.9f, 1.0f};

const HeldCase kHeldCases[] = {
    {"SameValueRenderAfterRender", ModDestination::Clone2, {{kHalf}, {kHalf}, {kHalf}, {kHalf}}},
    {"ValueChangesAndComesBack",
     ModDestination::Clone2,
     {{kHalf}, {kHalf}, {kOther}, {kHalf}, {kHalf}, {kHalf}, {kOther}, {kOther}, {kHalf}}},
    {"HeldSums",
     ModDestination::PitchOsc2,
     {{kHalf, kConstant, kOne}, {kHalf, kConstant, kOne}, {kHalf, kConstant, kOne}}},
    {"MovingOnTopOfHeld",
     ModDestination::PitchOsc2,
     {{kHalf, kHalfAgain},
      {kHalf, kMoving},
      {kHalf, kHalfAgain},
      {kHalf, kHalfAgain},
      {kHalf, kMoving},
      {kHalf, kHalfAgain}}},
    {"HeldOnTopOfMoving",
     ModDestination::PitchOsc2,
     {{kHalf}, {kHalf}, {kMoving, kHalf}, {kHalf}, {kMoving, kConstant}, {kHalf}}},
    {"WithOffsets",
     ModDestination::Clone3,
     {{kOffset},
      {kOffset},
      {kOffset, kOffset},
      {kMovingOffset},
      {kOffset},
      {kOffset},
      {kHalf, kMovingOffset}}},
    {"SignedZeros",
     ModDestination::Clone1,
     {{kZero}, {kZero}, {kNegativeZero}, {kNegativeZero}, {kZero}, {kZero}}},
    {"NotWrittenBetween",
     ModDestination::FMLevel,
     {{kHalf}, {kHalf}, {}, {kHalf}, {}, {kOther}, {kOther}}},
    {"ControlSteps",
     ModDestination::Resonance,
     {{kHalf}, {kHalf}, {kHalf}, {kOther}, {kMoving}, {kHalf}, {kHalf}}},
};
} // namespace

INSTANTIATE_TEST_SUITE_P(Writer, HeldValues, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

namespace
{
// One render of the reused-writer test: the destinations it names read
// lists for, and its writes.
struct ReusedRender
{
    std::vector<std::pair<ModDestination, const ReadList*>> listed;
    std::vector<std::pair<ModDestination, HeldWrite>> writes;
};
} // namespace

// The engine keeps one writer per voice and resets it for every render:
// render after render, several destinations at once (held, moving, listed
// and not), the reused writer against a fresh one for each render over
// freshly poisoned buffers: the same destinations written, every read
// sample bit for bit. A list, a held value or a write left over from an
// earlier render, or one destination's state reaching another's, fails it.
TEST(ReusedWriter, RendersAsAFreshWriterEachRender)
{
    constexpr int kSamples = 64;
    ReadList everyFourth, odd;
    everyFourth.setSteps(0, 4, kSamples);
    odd.setSteps(1, 2, kSamples);
    const ModDestination kTargets[] = {ModDestination::Pitch, ModDestination::Clone1,
                                       ModDestination::Clone2, ModDestination::Cutoff,
                                       ModDestination::FMLevel};
    using W = HeldWrite;
    const W half{W::Scaled, false, 0.5f, 0.3f}, moving{W::Scaled, true, 0.1f, 0.7f};
    const W constant{W::Constant, false, 0.2f},
        offset{W::ScaledWithOffset, false, 0.6f, 0.4f, -0.2f};
    const ReusedRender renders[] = {
        {{{ModDestination::Pitch, &everyFourth}, {ModDestination::FMLevel, &odd}},
         {{ModDestination::Pitch, moving},
          {ModDestination::Clone1, offset},
          {ModDestination::Clone2, half},
          {ModDestination::FMLevel, half}}},
        {{},
         {{ModDestination::Pitch, half},
          {ModDestination::Clone2, half},
          {ModDestination::Cutoff, moving}}},
        {{{ModDestination::FMLevel, &everyFourth}},
         {{ModDestination::Clone1, offset},
          {ModDestination::Clone2, half},
          {ModDestination::Clone2, constant},
          {ModDestination::FMLevel, moving}}},
        {{{ModDestination::Pitch, &odd}},
         {{ModDestination::Pitch, constant},
          {ModDestination::Cutoff, half},
          {ModDestination::Clone1, offset}}},
        {{}, {}},
        {{{ModDestination::Pitch, &everyFourth}, {ModDestination::FMLevel, &everyFourth}},
         {{ModDestination::Pitch, half},
          {ModDestination::FMLevel, constant},
          {ModDestination::Clone2, half},
          {ModDestination::Cutoff, half}}},
    };
    ModBuffer keptBuffers[kNumModDestinations], freshBuffers[kNumModDestinations];
    HeldDestination held[kNumModDestinations];
    ModDestinationWriter kept(keptBuffers, 0, held);
    int render = 0;
    for (const ReusedRender& r : renders)
    {
        for (ModBuffer& b : freshBuffers)
        {
            b.grow(kSamples);
            std::fill(b.out, b.out + kSamples, -777.0f);
        }
        ModDestinationWriter fresh(freshBuffers, kSamples);
        kept.reset(kSamples);
        for (const auto& [d, list] : r.listed)
        {
            kept.readOnlyAt(d, list);
            fresh.readOnlyAt(d, list);
        }
        for (const auto& [d, h] : r.writes)
        {
            const std::vector<float> source = sourceOf(h, kSamples);
            apply(kept, d, h, source, true);
            apply(fresh, d, h, source, false);
        }
        kept.finish();
        fresh.finish();
        for (ModDestination d : kTargets)
        {
            ASSERT_EQ(kept.isWritten(d), fresh.isWritten(d))
                << "render " << render << ", destination " << modIndex(d);
            if (!fresh.isWritten(d)) continue;
            const ReadList* list = nullptr;
            for (const auto& [named, l] : r.listed)
                if (named == d) list = l;
            std::vector<int> read;
            if (list != nullptr)
                read.assign(list->at, list->at + list->count);
            else
                for (int i = 0; i < kSamples;
                     i += readAtControlStepsOnly(d) ? kFilterBankControlStep : 1)
                    read.push_back(i);
            for (int i : read)
                ASSERT_EQ(std::bit_cast<uint32_t>(kept.buffer(d)[i]),
                          std::bit_cast<uint32_t>(fresh.buffer(d)[i]))
                    << "render " << render << ", destination " << modIndex(d) << ", sample " << i;
        }
        ++render;
    }
}

namespace
{
struct PackedCase
{
    const char* name;
    ModDestination target;
    bool named;              // the list given to readOnlyAt (else the filter bank's steps)
    const HeldWrite* before; // an earlier write of the render, or null
    bool offset;             // the write with an offset
};

void PrintTo(const PackedCase& c, std::ostream* os)
{
    *os << c.name;
}

struct PackedWrites : ::testing::TestWithParam<PackedCase>
{
};

const HeldWrite kHeldBefore{HeldWrite::Scaled, false, 0.5f, 0.3f};
const HeldWrite kMovingBefore{HeldWrite::Scaled, true, 0.1f, 0.7f};
} // namespace

// A packed source (its values at the read samples, in the list's order)
// against the same source written from its whole buffer: every read
// sample bit for bit, as the first write, on top of a held value and on
// top of a moving one, with and without the offset, for a destination
// given its list and one read at the filter bank's steps.
TEST_P(PackedWrites, AsTheWriteFromTheWholeBuffer)
{
    const PackedCase& c = GetParam();
    constexpr int kSamples = 64;
    ReadList list;
    if (c.named)
        list.setSteps(3, 7, kSamples);
    else
        listFilterBankReads(kSamples, list);
    std::vector<float> source(kSamples);
    for (int i = 0; i < kSamples; ++i)
        source[i] = i % 5 == 0 ? -0.0f : 0.37f - 0.021f * i;
    std::vector<float> values;
    for (int k = 0; k < list.count; ++k)
        values.push_back(source[list.at[k]]);
    ModBuffer packedBuffers[kNumModDestinations], wholeBuffers[kNumModDestinations];
    ModDestinationWriter packed(packedBuffers, kSamples), whole(wholeBuffers, kSamples);
    if (c.named)
    {
        packed.readOnlyAt(c.target, &list);
        whole.readOnlyAt(c.target, &list);
    }
    if (c.before != nullptr)
    {
        const std::vector<float> earlier = sourceOf(*c.before, kSamples);
        apply(packed, c.target, *c.before, earlier, true);
        apply(whole, c.target, *c.before, earlier, false);
    }
    constexpr float kScale = 0.8f, kOffset = -0.4f;
    if (c.offset)
    {
        packed.writeScaledWithOffsetListed(c.target, values.data(), list, kScale, kOffset);
        whole.writeScaledWithOffset(c.target, source.data(), kScale, kOffset);
    }
    else
    {
        packed.writeScaledListed(c.target, values.data(), list, kScale);
        whole.writeScaled(c.target, source.data(), kScale);
    }
    packed.finish();
    whole.finish();
    ASSERT_TRUE(packed.isWritten(c.target));
    for (int k = 0; k < list.count; ++k)
        ASSERT_EQ(std::bit_cast<uint32_t>(packed.buffer(c.target)[list.at[k]]),
                  std::bit_cast<uint32_t>(whole.buffer(c.target)[list.at[k]]))
            << "sample " << list.at[k];
}

const PackedCase kPackedCases[] = {
    {"FirstWrite", ModDestination::PitchOsc3, true, nullptr, false},
    {"OnTopOfHeld", ModDestination::PitchOsc3, true, &kHeldBefore, false},
    {"OnTopOfMoving", ModDestination::PitchOsc3, true, &kMovingBefore, false},
    {"FirstWriteWithOffset", ModDestination::Clone1, true, nullptr, true},
    {"OnTopOfHeldWithOffset", ModDestination::Clone1, true, &kHeldBefore, true},
    {"OnTopOfMovingWithOffset", ModDestination::Clone1, true, &kMovingBefore, true},
    {"ControlStepsFirstWrite", ModDestination::Cutoff, false, nullptr, false},
    {"ControlStepsOnTopOfHeld", ModDestination::Cutoff, false, &kHeldBefore, false},
    {"ControlStepsOnTopOfMoving", ModDestination::Resonance, false, &kMovingBefore, false},
};

INSTANTIATE_TEST_SUITE_P(Writer, PackedWrites, ::testing::ValuesIn(kPackedCases),
                         [](const auto& info) { return std::string(info.param.name); });
