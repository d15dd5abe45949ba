// Building blocks of the wave generator: a harmonic spectrum (one complex
// amplitude per harmonic below half the cycle length) and the ways to make
// one, from partial amplitudes or from an ideal shape, and to turn it into a
// band-limited cycle normalised to a peak of 1.
#pragma once

#include <complex>
#include <functional>
#include <vector>

constexpr int kCycleSamples = 2048;
// Harmonics stay strictly below half the cycle length.
constexpr int kMaxHarmonic = kCycleSamples / 2 - 1;

// spectrum[k] for k = 1 .. kMaxHarmonic; the cycle is
// x(t) = sum Re(spectrum[k] e^(i 2 pi k t)), t the cycle fraction. Entry 0 (DC) stays 0.
using Spectrum = std::vector<std::complex<double>>;

Spectrum emptySpectrum();
// Adds a sine partial a sin(2 pi k t + phase).
void addPartial(Spectrum& spectrum, int harmonic, double amplitude, double phase = 0.0);
// The spectrum of an ideal periodic shape f(t), t in [0, 1), up to kMaxHarmonic,
// taken from a finely sampled cycle.
Spectrum spectrumOfShape(const std::function<double(double)>& shape);
// The band-limited cycle of kCycleSamples samples, without DC, peak |x| = 1.
std::vector<float> synthesize(const Spectrum& spectrum);
