// The arpeggiator: plays the held keys one after another in a pattern of
// eight steps at a step length tied to the host tempo, walking up, down, up
// and down, in chords or at random across an octave range. The render asks
// it before every sub-block how long it may run until the next step or gate
// end, so that both fall on exact samples.
#include "engine/SynthEngine.h"

#include "dsp/Globals.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace
{
constexpr int kLowestArpKey = 1;
constexpr int kHighestArpKey = 127;

// Sixteenths (arpeggiator) or quarter-note beats (echo sync) by index.
constexpr float kBeatTable[] = {0.25f, 0.5f, 1.0f, 1.5f,  2.0f, 3.0f,
                                4.0f,  6.0f, 8.0f, 16.0f, 24.0f};
constexpr float kBeatTableBeyond = 32.0f;

float beatsAt(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kBeatTable)) ? kBeatTable[index]
                                                                         : kBeatTableBeyond;
}

struct StepCell
{
    float length; // 0: the step is off
    float velocity;
};

// The built-in patterns, step 1 to 8; a length of 0 marks a step that is off.
constexpr StepCell kPatterns[kArpPatterns][kArpSteps] = {
    {{0.95f, 1},
     {0.95f, 1},
     {0.95f, 1},
     {0.95f, 1},
     {0.95f, 1},
     {0.95f, 1},
     {0.95f, 1},
     {0.95f, 1}},
    {{0.75f, 0.6f},
     {0.75f, 0.5f},
     {1.95f, 0.8f},
     {0, 0},
     {0.75f, 0.7f},
     {0.75f, 0.6f},
     {1.85f, 0.8f},
     {0, 0}},
    {{0.55f, 1}, {0.55f, 0.8f}, {1.88f, 1}, {0, 0}, {1.95f, 1}, {0, 0}, {1.95f, 1}, {0, 0}},
    {{0.95f, 1}, {1.95f, 0.5f}, {0, 0}, {0.95f, 1}, {1.95f, 0.5f}, {0, 0}, {1.95f, 1}, {1.95f, 1}},
    {{0.95f, 0.6f},
     {0.95f, 0.7f},
     {0.95f, 0.8f},
     {0.95f, 0.9f},
     {4.95f, 1},
     {0, 0},
     {0, 0},
     {0, 0}},
    {{0.95f, 0.9f},
     {0.95f, 0.4f},
     {0.95f, 0.8f},
     {0.95f, 0.2f},
     {0.95f, 0.7f},
     {0.95f, 1},
     {0.95f, 0.2f},
     {0, 0}},
    {{0.4f, 1}, {0, 0}, {1.98f, 1}, {0, 0}, {0.4f, 1}, {0, 0}, {1.98f, 1}, {0, 0}},
    {{1.95f, 0.8f},
     {0, 0},
     {0.75f, 0.6f},
     {0.75f, 0.5f},
     {1.85f, 0.8f},
     {0, 0},
     {0.75f, 0.7f},
     {0.75f, 0.6f}},
    {{2.95f, 1}, {0, 0}, {0, 0}, {2.95f, 1}, {0, 0}, {0, 0}, {0.75f, 0.9f}, {0.75f, 0.8f}},
    {{1.98f, 1}, {0, 0}, {1.98f, 1}, {0, 0}, {1.98f, 1}, {0, 0}, {1, 1}, {1, 1}},
    {{0.9f, 1}, {0, 0}, {0.9f, 0.9f}, {0, 0}, {1.98f, 1}, {0, 0}, {0.5f, 1}, {1, 1}},
    {{0.95f, 1},
     {0.95f, 0.25f},
     {0.95f, 0.76f},
     {0.95f, 1.65f},
     {0.95f, 0.13f},
     {0.95f, 0.83f},
     {0.95f, 0.34f},
     {0.95f, 0.54f}},
    {{0.95f, 0.1f},
     {0.95f, 0.2f},
     {0.95f, 0.3f},
     {0.95f, 0.4f},
     {0.95f, 0.5f},
     {0.95f, 0.6f},
     {0.95f, 0.7f},
     {0.95f, 0.8f}},
    {{0.95f, 1}, {0, 0}, {0.95f, 0.1f}, {0.95f, 1}, {0, 0}, {0.95f, 0.1f}, {0.95f, 1}, {0, 0}},
};

// A sixteenth note in samples at the current rate and tempo.
double sixteenthSamples()
{
    return static_cast<double>(gSampleRate) * 15.0 / static_cast<double>(effectiveTempo());
}
} // namespace

float arpRateBeats(int index)
{
    return beatsAt(index);
}

float delaySyncBeats(int index)
{
    return beatsAt(index);
}

void SynthEngine::loadArpDefaults()
{
    for (int p = 0; p < kArpPatterns; ++p)
        for (int s = 0; s < kArpSteps; ++s)
        {
            const StepCell& cell = kPatterns[p][s];
            arpSteps[p][s] = cell.length > 0.0f ? ArpStep{1, cell.length, cell.velocity}
                                                : ArpStep{0, 0.0f, 0.0f};
        }
}

void SynthEngine::startArpeggio(int key)
{
    arpRunning = 1;
    arpKey = key;
    arpStepIndex = 0;
    arpOctave = arpMode == kArpDown ? arpOctaves - 1 : 0;
    arpDescending = 0;
    arpOctaveDescending = 0;
    if (arpMode == kArpDown)
        for (int k = kHighestArpKey; k >= kLowestArpKey; --k)
            if (keyDown[k] != kKeyUp)
            {
                arpKey = k;
                break;
            }
    arpStepCountdown = 0.0f;
    arpGateCountdown = 1.0f;
    arpAdvance(1, 1);

    // Align the step clock with the host position: the next step comes as
    // far into its step as the song position is into its beat.
    double position = static_cast<double>(gSongPosition);
    if (!std::isfinite(position)) position = 0.0;
    const double beatFraction = position - std::floor(position);
    const double s16 = sixteenthSamples();
    const double beats = arpRateBeats(arpRate);
    const double t = std::trunc(arpStepCountdown - s16 * (1.0 - beatFraction));
    const double shift = std::trunc(t - s16 * (beats - 1.0));
    arpStepCountdown = static_cast<float>(std::max(arpStepCountdown - shift, 0.0));
    if (arpGateCountdown != kNoGate)
        arpGateCountdown = static_cast<float>(std::max(arpGateCountdown - shift, 0.0));
}

int SynthEngine::arpAdvance(int max, uint8_t start)
{
    if (!arpRunning) return max;
    if (arpGateCountdown <= 0.0f && arpGateCountdown != kNoGate)
    {
        releaseActiveVoices();
        if (keysHeld <= 0)
        {
            keysHeld = 0;
            arpRunning = 0;
            return max;
        }
        arpGateCountdown = kNoGate;
    }
    if (arpStepCountdown <= 0.0f)
    {
        const double beats = arpRateBeats(arpRate);
        const double swingFactor = arpStepIndex % 2 == 1 ? 1.0 + swing / 2.0 : 1.0 - swing / 2.0;
        double length = sixteenthSamples() * beats * swingFactor;
        if (!(length > 0.0)) length = 1.0;
        const int pattern = std::clamp(arpPattern, 0, kArpPatterns - 1);
        const int index = std::clamp(arpStepIndex, 0, kArpSteps - 1);
        const ArpStep& step = arpSteps[pattern][index];
        if (step.on)
        {
            playArpStep(start);
            arpGateCountdown =
                static_cast<float>(std::min(arpNoteLen + 0.001, 1.0) * length * step.length * 0.99);
        }
        arpStepIndex = (index + 1) % kArpSteps;
        arpStepCountdown = static_cast<float>(arpStepCountdown + length);
    }

    // The due event happens at the start of the following call.
    float& gate = arpGateCountdown;
    float& next = arpStepCountdown;
    const float span = static_cast<float>(max);
    if (gate > 0.0f && gate < next)
    {
        if (span < gate)
        {
            gate -= span;
            next -= span;
            return max;
        }
        const float r = std::max(std::ceil(gate), 1.0f);
        gate -= r;
        next -= r;
        return static_cast<int>(r);
    }
    if (next > span)
    {
        next -= span;
        if (gate != kNoGate) gate -= span;
        return max;
    }
    const float r = std::max(std::ceil(next), 1.0f);
    next -= r;
    if (gate != kNoGate) gate -= r;
    return static_cast<int>(r);
}

void SynthEngine::playArpKey(int key)
{
    const int pattern = std::clamp(arpPattern, 0, kArpPatterns - 1);
    const int index = std::clamp(arpStepIndex, 0, kArpSteps - 1);
    const float factor = arpSteps[pattern][index].velocity;
    const int velocity = static_cast<int>(factor * 127.0f * keyVelocity[key & (kKeys - 1)]);
    const int note = ((key + 12 * arpOctave) % kKeys + kKeys) % kKeys;
    noteOn(static_cast<uint8_t>(note), velocity, 0, 1, 1);
}

void SynthEngine::playArpStep(uint8_t start)
{
    const auto wrapOctave = [this]
    {
        if (arpOctave < 0)
            arpOctave = arpOctaves - 1;
        else if (arpOctave >= arpOctaves)
            arpOctave = 0;
    };
    if (arpMode == kArpChord)
    {
        for (int k = 0; k < kKeys; ++k)
            if (keyDown[k] != kKeyUp) playArpKey(k);
        arpOctave += 1;
        wrapOctave();
        return;
    }
    if (start)
    {
        playArpKey(arpKey);
        return;
    }
    if (arpMode < kArpUp || arpMode > kArpRandom)
    {
        playArpKey(arpKey);
        arpOctave += 1;
        wrapOctave();
        return;
    }

    int dir = 1;
    int wrapStart = 0;
    const bool downward = arpMode == kArpDown || (arpMode == kArpUpDown && arpDescending) ||
                          (arpMode == kArpRandom && std::rand() % 100 < 50);
    if (downward)
    {
        dir = -1;
        wrapStart = kHighestArpKey;
    }
    int found = -1;
    for (int k = arpKey + dir; k >= kLowestArpKey && k <= kHighestArpKey; k += dir)
        if (keyDown[k] != kKeyUp)
        {
            found = k;
            break;
        }
    if (arpMode == kArpRandom) arpOctave = arpOctaves > 0 ? std::rand() % arpOctaves : 0;
    if (found >= 0)
    {
        arpKey = found;
        playArpKey(arpKey);
        return;
    }

    // The run has reached its end and turns over.
    if (arpMode == kArpUpDown)
    {
        arpDescending = !arpDescending;
        dir = arpDescending ? -1 : 1;
        wrapStart = arpKey + dir;
        arpOctave += arpOctaveDescending ? -1 : 1;
        if (arpOctave < 0)
        {
            arpOctave = 0;
            arpOctaveDescending = 0;
        }
        else if (arpOctave >= arpOctaves)
        {
            arpOctave = arpOctaves - 1;
            arpOctaveDescending = 1;
        }
    }
    else if (arpMode == kArpDown)
        arpOctave -= 1;
    else if (arpMode == kArpUp)
        arpOctave += 1;
    wrapOctave();
    for (int k = wrapStart; k >= 0 && k <= kHighestArpKey; k += dir)
        if (keyDown[k] != kKeyUp)
        {
            arpKey = k;
            break;
        }
    playArpKey(arpKey);
}
