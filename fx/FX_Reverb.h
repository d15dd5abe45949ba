// The stereo reverb at the end of the effect chain. It sums the two inputs to
// mono, removes the lowest frequencies, and feeds eleven damped delay lines of
// prime-related lengths that feed back through an 11 x 11 circulant matrix
// and a common decay gain. Eight lines are modulated slowly; fixed pan
// weights spread the eleven line outputs over the outputs.
//
// A line reads what it wrote at least several hundred samples before, so
// over a piece of samples shorter than every line the reads do not depend on
// the piece's own writes. Such a piece runs in vector passes: first every
// line's reads for the whole piece (the modulated read offsets of all lines
// stepped side by side, the reads four samples at a time), then the matrix
// four samples at a time, the damping recursions of all lines side by side
// and the pan sums, in one loop. A piece that is too short for that (lines
// shortened by a low sample rate, a block's last samples) runs sample by
// sample. Both give the same IEEE operations in the same order.
#pragma once

#include "dsp/Buffers.h"

#include <cstdint>

constexpr int kReverbLines = 11;
constexpr int kReverbMatrixStride = 16; // floats per matrix row
constexpr int kReverbRingStorage = 40000;
constexpr int kReverbRingMask = 32767; // the ring is the first 32768 floats
constexpr int kReverbPiece = 256;      // samples whose line outputs are kept for the mix
constexpr int kReverbRowStride = kReverbPiece + 8; // floats per line in lineRows
// Most cache lines cacheLinesAhead gives: a read and a write region of each
// line, a piece of cells and one more cell long, 16 cells to a 64-byte line.
constexpr int kReverbPrefetchLines = kReverbLines * 2 * ((kReverbPiece + 1) / 16 + 2);

class FX_ReverbLine
{
public:
    float damping = 0.8f; // coefficient of both one-pole low-passes
    int32_t length = 900; // delay in samples
    int32_t write = 0;
    float low1 = 0.0f;
    float low2 = 0.0f;
    float lfoPhase = 0.0f; // 0..1
    float lfoRate = 0.0f;  // phase increment per sample
    int32_t modDepth = 0;  // change of modOffset per sample, 1/65536 samples
    int32_t modulated = 0;
    int32_t modOffset = 0; // read offset, 16.16 fixed point
    AlignedBuffer ring;

    FX_ReverbLine();
};

class FX_Reverb
{
public:
    float inputLow1 = 0.0f;
    float inputLow2 = 0.0f;
    FX_ReverbLine lines[kReverbLines];
    AlignedBuffer matrixOut;  // 64 floats: each line's feedback input
    AlignedBuffer matrix;     // 11 rows of 16 floats; row r, column c: line c to line r
    AlignedBuffer lineOut;    // 64 floats: each line's latest output
    AlignedBuffer pieceOut;   // the line outputs of each sample of a piece, 16 floats apart
    AlignedBuffer panWeight;  // 64 floats: each line's share of output 0
    AlignedBuffer decayGains; // 16 floats: the decay gain in four lanes
    // A vector piece's line outputs, line by line: row c holds line c's
    // output of the sample before the piece, then one per sample; the
    // twelfth row stays zero (the matrix's padding column).
    AlignedBuffer lineRows;
    AlignedBuffer feedbackRows; // each sample's feedback into the lines, 12 floats apart
    AlignedBuffer matrixSplats; // matrix entry (r, c) in four lanes at 4 * (12 r + c)
    float decayGain = 0.0f;
    // The last ReverbLength value, so that retune can re-time the lines.
    float lengthSetting = 0.5f;

    FX_Reverb();

    // Decay gain and line lengths for v (0..1) at the current gSampleRate;
    // silences the tail.
    void setLength(float v);
    // Damping of all lines for v (0..1); nothing is cleared.
    void setColor(float v);
    // Re-times the lines for the current gSampleRate with the current length
    // setting (setLength again, so the tail restarts).
    void retune();
    // In place on n samples of both buffers.
    void process(float* first, float* second, int n, float wet, float dry);
    // The cache lines of the ring cells that the next n samples read and
    // write (the writes land on cells last touched a whole ring ago), one
    // address in each, into lines (room for kReverbPrefetchLines); returns
    // how many. An owner can have them fetched while other work runs.
    int cacheLinesAhead(int n, const void** lines) const;

private:
    // The longest vector piece of at most count samples: a multiple of four
    // over which no line reads what the piece writes; 0 if there is none.
    int vectorPieceLength(int count) const;
    // A vector piece of count samples (a multiple of four), mixed into both buffers.
    void runPiece(float* first, float* second, int count, float wet, float dry);
    // Every line's reads over the piece into lineRows.
    void readLines(int count);
    // Each sample's feedback into feedbackRows, four samples at a time.
    void feedbackFourWide(int count);
    // The lines sample by sample over count samples, their outputs kept in pieceOut.
    void runLines(const float* first, const float* second, int count);
    // The pan sums of the kept outputs, mixed into both buffers.
    void mixLines(float* first, float* second, int count, float wet, float dry) const;

    // Each modulated line's read offsets over a vector piece, kReverbPiece apart.
    alignas(16) int32_t readOffsets[kReverbLines * kReverbPiece] = {};
};
