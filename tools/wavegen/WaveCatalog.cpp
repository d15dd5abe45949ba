#include "WaveCatalog.h"

#include "WaveSynthesis.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <random>

namespace
{

const double kPi = std::acos(-1.0);

double frac(double x)
{
    return x - std::floor(x);
}

// Sine partials a_k sin(2 pi k t) for every harmonic where amplitude(k) is not 0.
template <typename F> Spectrum partials(F amplitude)
{
    Spectrum s = emptySpectrum();
    for (int k = 1; k <= kMaxHarmonic; ++k)
        if (const double a = amplitude(k); a != 0.0) addPartial(s, k, a);
    return s;
}

template <typename F> Spectrum shaped(Spectrum s, F gain)
{
    for (int k = 1; k <= kMaxHarmonic; ++k)
        s[k] *= gain(k);
    return s;
}

// The magnitude of a Butterworth low-pass of the given order at harmonic k:
// the gentle top end of an analog oscillator through its output stage.
double rolloff(int k, double cornerHarmonic, int order = 2)
{
    return 1.0 / std::sqrt(1.0 + std::pow(k / cornerHarmonic, 2.0 * order));
}

Spectrum saw()
{
    return partials([](int k) { return 1.0 / k; });
}

Spectrum square()
{
    return partials([](int k) { return k % 2 == 1 ? 1.0 / k : 0.0; });
}

Spectrum pulse(double duty)
{
    return spectrumOfShape([duty](double t) { return t < duty ? 1.0 : -1.0; });
}

// Hammond-style registration: drawbar levels 0..8 for 8', 4', 2 2/3', 2',
// 1 3/5', 1 1/3' and 1' (harmonics 1, 2, 3, 4, 5, 6, 8), 3 dB per step.
Spectrum organ(std::initializer_list<int> drawbars)
{
    static const int harmonics[] = {1, 2, 3, 4, 5, 6, 8};
    Spectrum s = emptySpectrum();
    int bar = 0;
    for (int level : drawbars)
    {
        if (level > 0) addPartial(s, harmonics[bar], std::pow(10.0, -3.0 * (8 - level) / 20.0));
        ++bar;
    }
    return s;
}

struct Formant
{
    double frequency; // Hz
    double bandwidth; // Hz
};

// A glottal-like source (1/k) through a cascade of two-pole resonances,
// with the cycle taken as a voice singing at f0.
Spectrum vowel(double f0, std::initializer_list<Formant> formants)
{
    return partials(
        [&](int k)
        {
            const double f = k * f0;
            if (f > 8000.0) return 0.0;
            double gain = 1.0 / k;
            for (const Formant& fm : formants)
            {
                const double re = fm.frequency * fm.frequency - f * f;
                const double im = f * fm.bandwidth;
                gain *= fm.frequency * fm.frequency / std::sqrt(re * re + im * im);
            }
            return gain;
        });
}

// Two-operator FM: sin(2 pi c t + index sin(2 pi m t)), integer ratios.
Spectrum fm(int carrier, int modulator, double index)
{
    return spectrumOfShape(
        [=](double t)
        { return std::sin(2 * kPi * carrier * t + index * std::sin(2 * kPi * modulator * t)); });
}

Spectrum sparse(std::initializer_list<std::pair<int, double>> list)
{
    Spectrum s = emptySpectrum();
    for (const auto& [harmonic, amplitude] : list)
        addPartial(s, harmonic, amplitude);
    return s;
}

// Deterministic randomness, so every build writes the same file.
struct Random
{
    std::mt19937 engine{20240611u};
    double next() { return engine() / 4294967296.0; }
};

} // namespace

std::vector<WaveDesign> buildWaveCatalog()
{
    std::vector<WaveDesign> w;
    const auto add = [&w](const char* name, const char* comment, const Spectrum& s) {
        w.push_back({name, comment, synthesize(s)});
    };

    // Basic shapes.
    add("Sine", "Single sine partial.", sparse({{1, 1.0}}));
    add("Triangle", "Odd harmonics at 1/k^2 with alternating sign, up to harmonic 1023.",
        partials([](int k)
                 { return k % 2 == 1 ? ((k / 2) % 2 == 0 ? 1.0 : -1.0) / (k * k) : 0.0; }));
    add("Saw", "All harmonics at 1/k, up to harmonic 1023.", saw());
    add("Square", "Odd harmonics at 1/k, up to harmonic 1023.", square());
    add("Pulse 33%", "Band-limited pulse, duty 1/3 (every third harmonic missing).",
        pulse(1.0 / 3));
    add("Pulse 25%", "Band-limited pulse, duty 1/4.", pulse(0.25));
    add("Pulse 12%", "Band-limited pulse, duty 1/8.", pulse(0.125));
    add("Pulse 6%", "Band-limited pulse, duty 1/16: thin and nasal.", pulse(0.0625));

    // Analog-style shapes: ideal shapes through a gentle output low-pass.
    add("Analog Saw", "Saw (1/k) through a 2-pole roll-off at harmonic 90.",
        shaped(saw(), [](int k) { return rolloff(k, 90); }));
    add("Analog Square",
        "Pulse of duty 0.47 (slight even harmonics), 2-pole roll-off at harmonic 70.",
        shaped(pulse(0.47), [](int k) { return rolloff(k, 70); }));
    add("Analog Pulse", "Pulse of duty 0.2 through a 2-pole roll-off at harmonic 60.",
        shaped(pulse(0.2), [](int k) { return rolloff(k, 60); }));
    add("Soft Saw", "Harmonics at 1/k^1.5: a rounded saw.",
        partials([](int k) { return std::pow(k, -1.5); }));
    add("Soft Square", "Odd harmonics at 1/k through a 2-pole roll-off at harmonic 12.",
        shaped(square(), [](int k) { return rolloff(k, 12); }));
    add("Round Pulse", "Pulse of duty 0.3 through a 4-pole roll-off at harmonic 24.",
        shaped(pulse(0.3), [](int k) { return rolloff(k, 24, 4); }));
    add("Saw Octave Stack", "Saw plus a saw one octave up at half level, in phase.",
        partials([](int k) { return 1.0 / k + (k % 2 == 0 ? 0.5 * 2.0 / k : 0.0); }));
    add("Saw Square Mix", "Equal mix of saw and square spectra (odd harmonics doubled).",
        partials([](int k) { return (k % 2 == 1 ? 2.0 : 1.0) / k; }));
    add("Capacitor Ramp", "Exponential charge curve 1-e^(-5t) reset each cycle, band-limited.",
        spectrumOfShape([](double t) { return 1.0 - std::exp(-5.0 * t); }));
    add("Skewed Triangle",
        "Triangle rising for 20% of the cycle and falling for 80%, band-limited.",
        spectrumOfShape([](double t) { return t < 0.2 ? t / 0.2 : 1.0 - (t - 0.2) / 0.8; }));

    // Organ drawbar mixes.
    add("Organ Flute", "Drawbars 8' 4' at 8 6 (harmonics 1 and 2).", organ({8, 6}));
    add("Organ Mellow", "Drawbars 8' 4' 2 2/3' at 8 6 4.", organ({8, 6, 4}));
    add("Organ Jazz", "Drawbars 8' 4' 2 2/3' all at 8.", organ({8, 8, 8}));
    add("Organ Gospel", "Drawbars 8' 4' 2 2/3' 2' and 1' at 8.", organ({8, 8, 8, 8, 0, 0, 8}));
    add("Organ Full", "All seven drawbars 8' to 1' at 8.", organ({8, 8, 8, 8, 8, 8, 8}));
    add("Organ Bright", "Drawbars 8' to 1' at 6 8 4 8 0 6 8.", organ({6, 8, 4, 8, 0, 6, 8}));
    add("Organ Reedy", "Drawbars 8' to 1' at 8 4 8 2 6 2 4: the tierce gives a reed colour.",
        organ({8, 4, 8, 2, 6, 2, 4}));
    add("Organ Quint", "Drawbars 8' and 2 2/3' at 8, a percussive-style quint registration.",
        organ({8, 0, 8}));

    // Bright and hollow additive spectra.
    add("Bright Odd", "Odd harmonics at 1/k^0.7: a hard, buzzy square.",
        partials([](int k) { return k % 2 == 1 ? std::pow(k, -0.7) : 0.0; }));
    add("Bright Saw", "All harmonics at 1/k^0.8: brighter than a saw.",
        partials([](int k) { return std::pow(k, -0.8); }));
    add("Hollow", "Odd harmonics at 1/k^2 up to harmonic 15: soft and hollow.",
        partials([](int k) { return k % 2 == 1 && k <= 15 ? 1.0 / (k * k) : 0.0; }));
    add("Hollow Twelfth", "Harmonics 1 and 3 at 1 and 0.7, 5 at 0.2.",
        sparse({{1, 1.0}, {3, 0.7}, {5, 0.2}}));
    add("Even Boost", "Fundamental plus even harmonics at 2/k up to harmonic 40.",
        partials([](int k) { return k == 1 ? 1.0 : (k % 2 == 0 && k <= 40 ? 2.0 / k : 0.0); }));
    add("Glass", "Square-numbered harmonics 1, 4, 9, 16, 25, 36 at 1/sqrt(k).",
        sparse({{1, 1.0}, {4, 0.5}, {9, 0.33}, {16, 0.25}, {25, 0.2}, {36, 0.17}}));
    add("Clarinet", "Odd harmonics at 1/k with even ones at 0.1/k, up to harmonic 30.",
        partials([](int k) { return k > 30 ? 0.0 : (k % 2 == 1 ? 1.0 : 0.1) / k; }));
    add("Oboe", "Harmonics peaking at 2 to 4 over a 1/k tail up to harmonic 40.",
        partials(
            [](int k) {
                return k > 40 ? 0.0 : (1.0 / k) * (1.0 + 3.0 * std::exp(-0.5 * (k - 3) * (k - 3)));
            }));
    add("Nasal", "1/k spectrum with a resonant bump around harmonic 10, up to harmonic 60.",
        partials(
            [](int k) {
                return k > 60 ? 0.0
                              : (1.0 / k) * (1.0 + 6.0 * std::exp(-0.08 * (k - 10) * (k - 10)));
            }));
    add("Buzz", "Harmonics 1 to 40 at equal level, then a 1/k fall.",
        partials([](int k) { return k <= 40 ? 1.0 : 40.0 / k; }));
    add("Spectral Comb", "1/k spectrum with a comb notch at every eighth harmonic.",
        partials([](int k) { return (0.55 + 0.45 * std::cos(2 * kPi * k / 8.0)) / k; }));
    add("Octaves", "Harmonics 1, 2, 4, 8, 16 and 32 at falling levels.",
        sparse({{1, 1.0}, {2, 0.8}, {4, 0.6}, {8, 0.45}, {16, 0.3}, {32, 0.2}}));

    // Formant and vocal cycles (cycle taken as a voice at f0).
    add("Vocal Ah", "Vowel 'a': 1/k source at 110 Hz through formants 730/1090/2440 Hz.",
        vowel(110, {{730, 80}, {1090, 90}, {2440, 120}}));
    add("Vocal Eh", "Vowel 'e': 1/k source at 110 Hz through formants 530/1840/2480 Hz.",
        vowel(110, {{530, 60}, {1840, 100}, {2480, 120}}));
    add("Vocal Ee", "Vowel 'i': 1/k source at 110 Hz through formants 270/2290/3010 Hz.",
        vowel(110, {{270, 60}, {2290, 90}, {3010, 120}}));
    add("Vocal Oh", "Vowel 'o': 1/k source at 110 Hz through formants 570/840/2410 Hz.",
        vowel(110, {{570, 70}, {840, 80}, {2410, 120}}));
    add("Vocal Oo", "Vowel 'u': 1/k source at 110 Hz through formants 300/870/2240 Hz.",
        vowel(110, {{300, 60}, {870, 80}, {2240, 120}}));
    add("Choir Ah", "Female 'a': 1/k source at 220 Hz through formants 850/1220/2810 Hz.",
        vowel(220, {{850, 90}, {1220, 100}, {2810, 130}}));
    add("Vocal Ae", "Vowel 'ae': 1/k source at 110 Hz through formants 660/1720/2410 Hz.",
        vowel(110, {{660, 80}, {1720, 100}, {2410, 120}}));
    add("Vocal Hum", "Nasal hum: 1/k source at 110 Hz through formants 250/1100/2200 Hz.",
        vowel(110, {{250, 50}, {1100, 300}, {2200, 300}}));

    // Bell and metallic spectra.
    add("Bell", "FM carrier 5, modulator 7, index 2: inharmonic-sounding bell partials.",
        fm(5, 7, 2.0));
    add("Tubular Bell", "Partials 1, 2, 5, 8, 11, 14 and 19 with a strong fifth and octave.",
        sparse({{1, 0.5}, {2, 1.0}, {5, 0.7}, {8, 0.45}, {11, 0.35}, {14, 0.2}, {19, 0.12}}));
    add("Chime", "Partials 1, 3, 7, 13, 20 and 27 at falling levels: a sparse chime.",
        sparse({{1, 0.6}, {3, 1.0}, {7, 0.6}, {13, 0.4}, {20, 0.25}, {27, 0.15}}));
    add("Metal Bar", "Free-bar modes 1 : 2.76 : 5.40 : 8.93 placed on harmonics 4, 11, 22 and 36.",
        sparse({{1, 0.3}, {4, 1.0}, {11, 0.6}, {22, 0.35}, {36, 0.2}}));
    add("Metal Clang", "FM carrier 3, modulator 8, index 4: a dense clangorous spectrum.",
        fm(3, 8, 4.0));
    add("Glockenspiel", "Partials 1, 2, 6, 13 and 21 with a bright top.",
        sparse({{1, 0.4}, {2, 1.0}, {6, 0.8}, {13, 0.6}, {21, 0.4}}));
    add("Gong", "FM carrier 2, modulator 9, index 3: a low metallic roar.", fm(2, 9, 3.0));

    // Waves for FM, sync and modulation.
    add("FM Soft", "FM carrier 1, modulator 1, index 1.", fm(1, 1, 1.0));
    add("FM Octave", "FM carrier 1, modulator 2, index 1.5.", fm(1, 2, 1.5));
    add("FM Bright", "FM carrier 1, modulator 3, index 2.5.", fm(1, 3, 2.5));
    add("FM Low Mod", "FM carrier 2, modulator 1, index 2.", fm(2, 1, 2.0));
    add("FM Growl", "FM carrier 1, modulator 1, index 4.", fm(1, 1, 4.0));
    add("Sine Octave", "Sine plus its octave at half level: a smooth modulator.",
        sparse({{1, 1.0}, {2, 0.5}}));
    add("Sine Twelfth", "Sine plus its third harmonic at 0.4.", sparse({{1, 1.0}, {3, 0.4}}));
    add("Half Sine", "Half-wave rectified sine, band-limited, DC removed.",
        spectrumOfShape([](double t) { return std::fmax(0.0, std::sin(2 * kPi * t)); }));
    add("Sync Saw 1.5", "Saw hard-synced at 1.5 times the cycle frequency, band-limited.",
        spectrumOfShape([](double t) { return 2.0 * frac(1.5 * t) - 1.0; }));
    add("Sync Saw 2.3", "Saw hard-synced at 2.3 times the cycle frequency, band-limited.",
        spectrumOfShape([](double t) { return 2.0 * frac(2.3 * t) - 1.0; }));
    add("Sync Saw 3.7", "Saw hard-synced at 3.7 times the cycle frequency, band-limited.",
        spectrumOfShape([](double t) { return 2.0 * frac(3.7 * t) - 1.0; }));
    add("Sync Square 2.5", "Square hard-synced at 2.5 times the cycle frequency, band-limited.",
        spectrumOfShape([](double t) { return frac(2.5 * t) < 0.5 ? 1.0 : -1.0; }));
    add("Sync Sine 2.7", "Sine hard-synced at 2.7 times the cycle frequency, band-limited.",
        spectrumOfShape([](double t) { return std::sin(2 * kPi * frac(2.7 * t)); }));
    add("Sync Pulse 1.8", "Pulse of duty 0.3 hard-synced at 1.8 times the cycle frequency.",
        spectrumOfShape([](double t) { return frac(1.8 * t) < 0.3 ? 1.0 : -1.0; }));

    // Extras beyond the oscillators' reach.
    add("Digital Steps", "Sine quantised to 9 levels, band-limited.",
        spectrumOfShape([](double t) { return std::round(4.0 * std::sin(2 * kPi * t)) / 4.0; }));
    Random random;
    Spectrum noise = emptySpectrum();
    for (int k = 1; k <= kMaxHarmonic; ++k)
        addPartial(noise, k, 1.0, 2 * kPi * random.next());
    add("Noise Cycle", "Harmonics 1 to 1023 at equal level with random phases (fixed seed).",
        noise);
    Spectrum scattered = emptySpectrum();
    for (int k = 1; k <= 64; ++k)
        addPartial(scattered, k, (k == 1 ? 1.0 : random.next()) / k, 2 * kPi * random.next());
    add("Random Harmonics",
        "Harmonics 1 to 64 at random levels under 1/k, random phases (fixed seed).", scattered);
    add("Reverse Saw", "Saw with every partial inverted: the ramp runs the other way.",
        partials([](int k) { return -1.0 / k; }));
    add("Impulse Train",
        "Harmonics 1 to 1023 at equal level in cosine phase: a band-limited impulse.",
        []
        {
            Spectrum s = emptySpectrum();
            for (int k = 1; k <= kMaxHarmonic; ++k)
                addPartial(s, k, 1.0, kPi / 2);
            return s;
        }());
    return w;
}
