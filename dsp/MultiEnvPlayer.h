// A 256-point table played as a control signal, one value per host sample:
// the MultiEnv envelopes (one-shot, looped as LFOs, or leaving their loop on
// release) and the phaser and chorus LFOs. The player does not own its table;
// its presets write shapes into it and its preset files (".env", a raw
// 1035-byte little-endian image) store the table with the loop settings.
#pragma once

#include "dsp/Buffers.h"

#include <cstddef>
#include <cstdint>

constexpr int kMultiEnvPoints = 256;
// looped, loopStart, loopEnd, sync, releases, then the 256 points.
constexpr int kMultiEnvPresetBytes = 1035;
// Size of the file-name buffer that save() may extend by ".env".
constexpr int kMultiEnvNameSize = 260;

// Beats of a tempo-synced length, by trunc(12 sqrt(length)); 12 and above is 32.
constexpr int kSyncBeatsCount = 13;
extern const float syncBeats[kSyncBeatsCount];

struct MultiEnvPlayer
{
    BlockBuffer output;
    float* table = nullptr; // kMultiEnvPoints floats, not owned
    float length = 1.0f;    // 0..1, the length value last set
    float period = 30.0f;   // seconds to play across 255 table units
    uint8_t released = 0;   // the note was released: leave the loop
    uint8_t releases = 0;   // leave the loop when the note is released
    uint8_t sync = 0;       // length picks a number of beats at gTempo
    float phase = 256.0f;   // table position of the next sample; 256 is the end
    int32_t loopStart = 0;  // 0..256
    int32_t loopEnd = 256;  // 0..256
    uint8_t looped = 1;

    MultiEnvPlayer();
    MultiEnvPlayer(const MultiEnvPlayer&) = delete;
    MultiEnvPlayer& operator=(const MultiEnvPlayer&) = delete;

    void setLength(float v);
    // Speed in Hz for the LFOs; length is kept.
    void setRate(float hz);
    // start and end are fractions of the table, limited to 0..1.
    void set(float length, uint8_t looped, uint8_t releases, float start, float end);
    // Takes sync, length (period worked out anew), looped, releases and the
    // loop points; never the table, the phase or the released flag.
    void copyFrom(const MultiEnvPlayer& source);
    void trigger(float phase);
    // Writes count values into output; a player without a table does nothing.
    void render(int count);
    // The same with only the samples in reads (rising, readCount of them,
    // each below count) sure to be written, for an output read only there;
    // the others may keep what they held. The play position moves the same
    // either way.
    void render(int count, const uint16_t* reads, int readCount);
    // The same with the listed values packed: output[k] is the value at
    // sample reads[k] (one line of values for a short list, where the
    // listed render touches a line for each).
    void renderCompact(int count, const uint16_t* reads, int readCount);
    // "%.3f B" beats when synced, else "%.3f" seconds, within size chars.
    void lengthText(char* text, size_t size) const;

    void presetRamp(uint8_t looped);
    void presetSine();
    void presetSquare();
    void presetTriangle();
    void presetNoise();
    // Exchanges the 16-point segments a and b (0..15).
    void swapSegments(int a, int b);

    // name is a buffer of kMultiEnvNameSize chars; ".env" is appended unless
    // the name already ends in "env" (any case). 1 when written, else 0.
    int save(char* name);
    // 1 when the file was opened and read (a short file fills what it holds).
    int load(const char* name);

private:
    // render with the samples to write named by reads (every sample when
    // reads is null), packed where compact.
    void renderReading(int count, const uint16_t* reads, int readCount, bool compact);
};

// out[j] = the table interpolated at pos + j step (double) for j below run,
// every position inside the table (0 <= position < 255) and step from 0 to
// below 1: points[k] + (points[k + 1] - points[k]) * (float)(position - k)
// with k = (int)position, the difference worked in double where it
// overflows the float. MultiEnvPlayer::render reads the table with it.
void readMultiEnvTable(const float* points, double pos, double step, int run, float* out);
