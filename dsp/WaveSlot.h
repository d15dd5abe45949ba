// One single-cycle wave of the wave ROM, kept at ten band-limits (levels),
// and the ROM's 72 slots. Level 0 is the wave as stored; levels 1 to 9 are
// progressively low-passed copies made at load time, so that a fast-playing
// oscillator can read a level whose content stays below the Nyquist
// frequency. Each level is framed by guard samples (x[n-1] before the cycle,
// x[0] and x[1] after it) so interpolating readers never wrap an index.
//
// On disk a slot is a raw little-endian record: name (24), flag (1),
// comment (128), baseFrequency (float), sampleCount (int32), then, for a
// positive count, either the whole level block (full form) or level 0 with
// its guards (compact form). Files hold 72 records back to back.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kWaveSlots = 72;
constexpr int kWaveLevels = 10;
constexpr int kWaveSpareFloats = 50;         // unread tail of every level block
constexpr int32_t kMaxWaveSamples = 1 << 20; // larger counts are taken as a damaged file
constexpr int kWaveRecordHeaderBytes = 161;
// Stored waves are normalised to full scale (their filtered levels overshoot
// it by a fraction); a sample beyond this, or not a number, is damaged data.
constexpr float kMaxWaveSample = 16.0f;

// How a record was read.
enum class WaveRecordRead
{
    Whole,          // read whole, samples sound (or none)
    DamagedSamples, // read whole, but a sample is not finite or far beyond full scale:
                    // the slot is left empty, the file stays in step
    Broken,         // ended early or claimed an absurd count: the slot is left
                    // empty and the rest of the file cannot be trusted
};
// A slot's baseFrequency is stated for its samples played at this rate, the
// rate the waves were made for; players at other rates scale by it.
constexpr double kWaveStatedRate = 44100.0;

struct WaveSlot
{
    char name[24];
    uint8_t flag = 0;
    float baseFrequency = 0.0f; // Hz when played at kWaveStatedRate samples per second
    char comment[128];
    int32_t sampleCount = 0; // samples in one cycle, 0 for an empty slot
    float* data = nullptr;   // the level block, kWaveLevels * (n + 3) + kWaveSpareFloats floats

    WaveSlot();
    WaveSlot(const WaveSlot&) = delete;
    WaveSlot& operator=(const WaveSlot&) = delete;
    ~WaveSlot();

    // A slot plays only with samples and a positive base frequency.
    bool isEmpty() const { return data == nullptr || sampleCount <= 0 || !(baseFrequency > 0.0f); }
    // Floats per level, guards included.
    int levelStride() const { return sampleCount + 3; }
    // x[0] of the given level; index -1 and n, n + 1 are its guards.
    float* levelSamples(int level) const { return data + level * levelStride() + 1; }

    // Writes the record in the full or compact form; false when a write failed.
    bool save(FILE* file, bool compact) const;
    // Reads one record. A record that ends early or claims more samples than
    // the file still holds (or than kMaxWaveSamples) is Broken, one whose
    // samples are damaged is DamagedSamples; both leave the slot empty.
    // The compact form's filtered levels are built unless buildFiltered is
    // false (then only level 0 holds samples).
    WaveRecordRead read(FILE* file, bool compact, bool buildFiltered = true);
    // read() == Whole: false when the caller should not take the slot.
    bool load(FILE* file, bool compact);
    // Every sample of the levels held is finite and within kMaxWaveSample.
    bool samplesSound(int levels) const;
    // Fills levels 1 to 9 from level 0.
    void buildLevels();
    // Holds a new zero-filled level block for a cycle of n samples (n > 0).
    void allocateSamples(int32_t n);
    // Releases the level block; the header fields stay.
    void clearSamples();
    // Rewrites the guards of a level from its cycle.
    void setGuards(int level);
};

struct WaveRom
{
    WaveSlot slots[kWaveSlots];

    WaveSlot& operator[](int index) { return slots[index]; }
    const WaveSlot& operator[](int index) const { return slots[index]; }

    // Reads the 72 records in slot order, stopping at the first broken one;
    // true when all were read whole with sound samples. A slot with damaged
    // samples stays empty and the reading goes on.
    bool load(FILE* file, bool compact);
    // True when these slots hold everything a compact file gives: each slot
    // the file fills with sound samples is here with the same header and
    // the same level 0. Slots the file leaves empty or damaged are not
    // compared, and comparing ends where the file breaks off.
    bool holdsCompact(FILE* file) const;
    // Writes the 72 records in slot order; true when every write succeeded.
    bool save(FILE* file, bool compact) const;
};
