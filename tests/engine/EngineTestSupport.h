// Shared fixture of the engine tests: an engine on the heap with a sine wave
// in wave slot 0 and a plain patch (oscillator 1 only, filter open, no
// envelope modulation, sustain at full level), plus helpers that render a
// stretch of audio and measure it.
#pragma once

#include "dsp/Globals.h"
#include "dsp/Tables.h"
#include "engine/SynthEngine.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace enginetest
{
constexpr int kPiece = 256;
constexpr int kSineLength = 256;

// Loads one cycle of a wave into a slot through the compact record form.
template <typename Shape> inline void loadWave(WaveSlot& slot, int n, Shape shape)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    char name[24] = "test";
    char comment[128] = {};
    const uint8_t flag = 0;
    // A cycle of n stored samples at 44100 per second.
    const float baseFrequency = 44100.0f / static_cast<float>(n);
    std::fwrite(name, 1, sizeof name, file);
    std::fwrite(&flag, 1, 1, file);
    std::fwrite(comment, 1, sizeof comment, file);
    std::fwrite(&baseFrequency, sizeof baseFrequency, 1, file);
    std::fwrite(&n, sizeof n, 1, file);
    std::vector<float> level(n + 3);
    for (int i = 0; i < n; ++i)
        level[i + 1] = shape(static_cast<double>(i) / n);
    level[0] = level[n];
    level[n + 1] = level[1];
    level[n + 2] = level[2];
    std::fwrite(level.data(), sizeof(float), level.size(), file);
    std::rewind(file);
    EXPECT_TRUE(slot.load(file, true));
    std::fclose(file);
}

inline float sineShape(double x)
{
    return static_cast<float>(std::sin(2.0 * M_PI * x));
}

inline float sawShape(double x)
{
    return static_cast<float>(2.0 * x - 1.0);
}

struct Stereo
{
    std::vector<float> out0;
    std::vector<float> out1;
};

// Frequency in Hz from the rising zero crossings of samples [begin, end).
inline double measureFrequency(const std::vector<float>& x, size_t begin, size_t end)
{
    return measure::crossingsPerSample(x, begin, end) * gSampleRate;
}

using measure::rms;

// Equal temperament at concert pitch: note 69 is A at 440 Hz.
inline double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

class EngineTest : public ::testing::Test
{
protected:
    std::unique_ptr<SynthEngine> engine;

    void SetUp() override
    {
        gSampleRate = 44100;
        gTempo = 120.0f;
        gSongPosition = 0.0f;
        buildExp2Table(); // the plug-in builds it before the engine plays
        engine = std::make_unique<SynthEngine>();
        SynthEngine& e = *engine;
        loadWave(e.waveRom[0], kSineLength, sineShape);
        loadWave(e.waveRom[1], kSineLength, sawShape);
        e.attachVectorData();
        e.setBlockSize(kPiece);
        e.osc1Vol = 1.0f;
        e.clone1 = e.clone2 = e.clone3 = 0.0f;
        e.masterVol = 1.0f;
        e.ampAttack = 0.0f;
        e.ampDecay = 0.0f;
        e.ampSustain = 1.0f;
        e.ampRelease = 0.1f;
        e.ampVelocity = 0.0f;
        e.env1Sustain = 1.0f;
        e.envMod = 0.5f;
        e.filterDrive = 0.5f;
        e.portamento = 0.0f;
        e.swing = 0.0f;
        setSmoothed(e.cutoffSmoother, e.cutoff, 1.0f);
        setSmoothed(e.cutoff2Smoother, e.cutoff2, 1.0f);
        setSmoothed(e.filterMixSmoother, e.filterMix, 0.0f);
    }

    void TearDown() override
    {
        gSampleRate = 44100;
        gTempo = 120.0f;
        gSongPosition = 0.0f;
    }

    static void setSmoothed(Interpolator& smoother, float& field, float value)
    {
        field = value;
        smoother.current = value;
        smoother.target = value;
    }

    // Renders count samples in pieces of at most `piece`, appending to `into`.
    void render(Stereo& into, int count, int piece = kPiece)
    {
        std::vector<float> a(piece), b(piece);
        for (int done = 0; done < count; done += piece)
        {
            const int n = std::min(piece, count - done);
            std::fill(a.begin(), a.end(), 0.0f);
            std::fill(b.begin(), b.end(), 0.0f);
            engine->render(n, a.data(), b.data());
            into.out0.insert(into.out0.end(), a.begin(), a.begin() + n);
            into.out1.insert(into.out1.end(), b.begin(), b.begin() + n);
        }
    }

    Stereo render(int count, int piece = kPiece)
    {
        Stereo s;
        render(s, count, piece);
        return s;
    }

    int activeVoices() const
    {
        int n = 0;
        for (const Voice& v : engine->voices)
            n += v.active;
        return n;
    }

    void play(int note, int velocity = 127) { engine->noteOn(note, velocity, 0, 1, 0); }
};
} // namespace enginetest
