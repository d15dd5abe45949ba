#include "fx/FX_EQ.h"

#include "dsp/Globals.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>

namespace
{
constexpr double kTwoPi400 = 2513.2741228718346;
constexpr double kTwoPi800 = 5026.548245743669;
constexpr double kPeakOctaves = 2.0;
constexpr double kMaxGainDb = 24.0;

double sanitisedGain(float gainDb)
{
    // Out of range is not clamped but ignored, as a flat band.
    return gainDb >= -kMaxGainDb && gainDb <= kMaxGainDb ? gainDb : 0.0;
}

struct Angle
{
    double co, si, w0;
};

// A band is designed at most at this fraction of the rate (0.5 is the
// Nyquist frequency): at low rates 800 Hz would lie at or beyond it, where
// sin w0 vanishes and the sections turn unstable.
constexpr double kMaxBandFraction = 0.4;

Angle bandAngle(double twoPiF0, int rateMultiplier)
{
    // A rate of 0 has no meaning: design for 44100 Hz instead.
    const double hostRate = gSampleRate > 0 ? gSampleRate : 44100.0;
    const double w0 =
        std::min(twoPiF0 / (hostRate * rateMultiplier), 2.0 * std::numbers::pi * kMaxBandFraction);
    return {std::cos(w0), std::sin(w0), w0};
}

// Stores a1, a2, b0, b1, b2 divided by a0.
void store(float out[5], double a0, double a1, double a2, double b0, double b1, double b2)
{
    out[0] = static_cast<float>(a1 / a0);
    out[1] = static_cast<float>(a2 / a0);
    out[2] = static_cast<float>(b0 / a0);
    out[3] = static_cast<float>(b1 / a0);
    out[4] = static_cast<float>(b2 / a0);
}

// One transposed direct form II section; the state is kept in single precision.
inline double runSection(double x, const double c[5], float s[2])
{
    const double y = c[2] * x + s[0];
    s[0] = static_cast<float>(c[3] * x + s[1] - c[0] * y);
    s[1] = static_cast<float>(c[4] * x - c[1] * y);
    return y;
}

// The three bands of one equaliser held in locals while a buffer runs, so
// that the recursions need not pass through memory the buffer might share;
// the coefficients widened once (exactly) instead of at every use.
struct Bands
{
    double low[5], peak[5], high[5];
    float lowState[2], peakState[2], highState[2];

    explicit Bands(const FX_EQ& eq)
    {
        std::copy(eq.low, eq.low + 5, low);
        std::copy(eq.peak, eq.peak + 5, peak);
        std::copy(eq.high, eq.high + 5, high);
        std::copy(eq.lowState, eq.lowState + 2, lowState);
        std::copy(eq.peakState, eq.peakState + 2, peakState);
        std::copy(eq.highState, eq.highState + 2, highState);
    }

    void keepStates(FX_EQ& eq) const
    {
        std::copy(lowState, lowState + 2, eq.lowState);
        std::copy(peakState, peakState + 2, eq.peakState);
        std::copy(highState, highState + 2, eq.highState);
    }

    // One sample through the three bands in their order.
    float run(float x)
    {
        // The offset keeps the states away from denormal values.
        double y = x - 1e-8;
        y = runSection(y, low, lowState);
        y = runSection(y, peak, peakState);
        y = runSection(y, high, highState);
        return static_cast<float>(y);
    }
};
} // namespace

FX_EQ::FX_EQ()
{
    setLow(0.0f);
    setMid(0.0f);
    setHigh(0.0f);
}

void FX_EQ::setLow(float gainDb)
{
    const double g = sanitisedGain(gainDb);
    lowGain = static_cast<float>(g);
    const double A = std::pow(10.0, g / 20.0), beta = std::sqrt(A);
    const Angle w = bandAngle(kTwoPi400, rateMultiplier);
    store(low, (A + 1) + (A - 1) * w.co + beta * w.si, -2 * ((A - 1) + (A + 1) * w.co),
          (A + 1) + (A - 1) * w.co - beta * w.si, A * ((A + 1) - (A - 1) * w.co + beta * w.si),
          2 * A * ((A - 1) - (A + 1) * w.co), A * ((A + 1) - (A - 1) * w.co - beta * w.si));
}

void FX_EQ::setHigh(float gainDb)
{
    const double g = sanitisedGain(gainDb);
    highGain = static_cast<float>(g);
    const double A = std::pow(10.0, g / 20.0), beta = std::sqrt(A);
    const Angle w = bandAngle(kTwoPi800, rateMultiplier);
    store(high, (A + 1) - (A - 1) * w.co + beta * w.si, 2 * ((A - 1) - (A + 1) * w.co),
          (A + 1) - (A - 1) * w.co - beta * w.si, A * ((A + 1) + (A - 1) * w.co + beta * w.si),
          -2 * A * ((A - 1) + (A + 1) * w.co), A * ((A + 1) + (A - 1) * w.co - beta * w.si));
}

void FX_EQ::setMid(float gainDb)
{
    const double g = sanitisedGain(gainDb);
    midGain = static_cast<float>(g);
    const double A = std::pow(10.0, g / 20.0);
    const Angle w = bandAngle(kTwoPi800, rateMultiplier);
    const double alpha = w.si * std::sinh(std::log(2.0) / 2.0 * kPeakOctaves * w.w0 / w.si);
    store(peak, 1 + alpha / A, -2 * w.co, 1 - alpha / A, 1 + alpha * A, -2 * w.co, 1 - alpha * A);
}

void FX_EQ::retune()
{
    setLow(lowGain);
    setMid(midGain);
    setHigh(highGain);
}

void FX_EQ::process(float* buffer, int count)
{
    Bands bands(*this);
    for (int i = 0; i < count; ++i)
        buffer[i] = bands.run(buffer[i]);
    bands.keepStates(*this);
}

void FX_EQ::processPair(FX_EQ& a, FX_EQ& b, float* first, float* second, int count)
{
    Pair bands(a, b);
    bands.runStaggered(first, second, count);
    bands.keepStates(a, b);
}

void FX_EQ::Pair::runStaggered(float* first, float* second, int count)
{
    // Step n runs band k on sample n - k; the last band's output of
    // sample n - 2 goes back in place.
    constexpr int latency = 2;
    // The compiler cannot see that the coefficients stay where they are,
    // so it reads them at each step instead of holding them in registers,
    // where they would push the states out to the stack.
    const __m128d(*k)[5] = c;
    // Named states, not an array, so that they stay in registers.
    __m128d low1 = s[0][0], low2 = s[0][1], peak1 = s[1][0], peak2 = s[1][1];
    __m128d high1 = s[2][0], high2 = s[2][1];
    __m128d fromLow = _mm_setzero_pd(), fromPeak = _mm_setzero_pd();
    // The offset keeps the states away from denormal values.
    auto input = [&](int n)
    {
        return _mm_sub_pd(
            _mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(first[n]), _mm_set_ss(second[n]))),
            _mm_set1_pd(1e-8));
    };
    auto put = [&](int n, __m128d y)
    {
        const __m128 out = _mm_cvtpd_ps(y);
        first[n - latency] = _mm_cvtss_f32(out);
        second[n - latency] = _mm_cvtss_f32(_mm_shuffle_ps(out, out, 1));
    };
    // At the block's ends only the bands on a sample of the block step.
    auto edge = [&](int n)
    {
        auto onBlock = [&](int b) { return n - b >= 0 && n - b < count; };
        auto step = [&](int b, __m128d x, __m128d& t1, __m128d& t2)
        {
            __m128d u1 = t1, u2 = t2;
            const __m128d y = section(k[b], x, u1, u2);
            if (onBlock(b)) t1 = u1, t2 = u2;
            return y;
        };
        const __m128d x = n < count ? input(n) : _mm_setzero_pd(), lowOut = fromLow;
        const __m128d peakOut = fromPeak;
        fromLow = step(0, x, low1, low2);
        fromPeak = step(1, lowOut, peak1, peak2);
        const __m128d y = step(2, peakOut, high1, high2);
        if (n >= latency) put(n, y);
    };
    int n = 0;
    for (; n < latency && n < count; ++n)
        edge(n);
    for (; n < count; ++n)
    {
        asm("" : "+r"(k));
        const __m128d x = input(n), lowOut = fromLow, peakOut = fromPeak;
        // The bands from the last to the first, as a shift register steps:
        // measured about a tenth faster than from the first to the last.
        put(n, section(k[2], peakOut, high1, high2));
        fromPeak = section(k[1], lowOut, peak1, peak2);
        fromLow = section(k[0], x, low1, low2);
    }
    for (; n < count + latency; ++n)
        edge(n);
    s[0][0] = low1, s[0][1] = low2, s[1][0] = peak1, s[1][1] = peak2;
    s[2][0] = high1, s[2][1] = high2;
}

void FX_EQ::clearHistory()
{
    for (float* state : {peakState, lowState, highState})
        state[0] = state[1] = 0.0f;
}
