#include "WaveSynthesis.h"

#include <cmath>

namespace
{

const double kPi = std::acos(-1.0);

// Shapes are sampled this finely, so that the aliases of their highest kept
// harmonic lie far below it.
constexpr int kShapeSamples = 1 << 17;

// In-place radix-2 transform; sign -1 forward, +1 inverse (unscaled).
void fft(std::vector<std::complex<double>>& a, int sign)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = sign * 2.0 * kPi / static_cast<double>(len);
        for (size_t start = 0; start < n; start += len)
            for (size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + len / 2] * w;
                a[start + k] = u + v;
                a[start + k + len / 2] = u - v;
            }
    }
}

} // namespace

Spectrum emptySpectrum()
{
    return Spectrum(kMaxHarmonic + 1, 0.0);
}

void addPartial(Spectrum& spectrum, int harmonic, double amplitude, double phase)
{
    if (harmonic < 1 || harmonic > kMaxHarmonic) return;
    // a sin(theta + phase) = Re(a e^(i (theta + phase - pi / 2)))
    spectrum[harmonic] += std::polar(amplitude, phase - kPi / 2.0);
}

Spectrum spectrumOfShape(const std::function<double(double)>& shape)
{
    std::vector<std::complex<double>> samples(kShapeSamples);
    for (int m = 0; m < kShapeSamples; ++m)
        samples[m] = shape((m + 0.5) / kShapeSamples);
    fft(samples, -1);
    Spectrum spectrum = emptySpectrum();
    for (int k = 1; k <= kMaxHarmonic; ++k)
    {
        // Undo the half-sample offset of the sampling grid.
        const std::complex<double> shift = std::polar(1.0, -kPi * k / kShapeSamples);
        spectrum[k] = 2.0 * samples[k] * shift / static_cast<double>(kShapeSamples);
    }
    return spectrum;
}

std::vector<float> synthesize(const Spectrum& spectrum)
{
    std::vector<std::complex<double>> bins(kCycleSamples, 0.0);
    for (int k = 1; k <= kMaxHarmonic; ++k)
        bins[k] = spectrum[k];
    fft(bins, +1);
    double peak = 0.0;
    for (const auto& b : bins)
        peak = std::fmax(peak, std::fabs(b.real()));
    std::vector<float> cycle(kCycleSamples);
    const double scale = peak > 0.0 ? 1.0 / peak : 0.0;
    for (int t = 0; t < kCycleSamples; ++t)
        cycle[t] = static_cast<float>(bins[t].real() * scale);
    return cycle;
}
