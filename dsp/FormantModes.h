// The formant family of the voice filter bank: each voice becomes a vowel
// through three parallel band-passes tuned to its formants, morphing between
// the two vowels of a pair. Here the filter inputs mean: cutoff the morph
// (0 first vowel, 1 second), cutoff2 a frequency scale 2^(4y - 2),
// resonance the sharpness, resonance2 a shift of 800 r2 - 400 Hz, linked
// formant set B, drive the input gain.
#pragma once

constexpr int kFormantSets = 2;
constexpr int kFormantsPerVowel = 3;
constexpr int kFormantVowels = 10;

// Formant frequencies in Hz by set (A, B), formant (F1..F3) and vowel.
extern const float formantTable[kFormantSets][kFormantsPerVowel][kFormantVowels];

// Each formant's resonance as a share of the sharpness (resonance).
constexpr double kFormantResonance[kFormantsPerVowel] = {0.5, 0.72, 0.8};

// The vowel pair (a, b) of filter modes 4, 5 and 6.
extern const int formantVowelPairs[3][2];
