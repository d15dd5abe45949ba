// The nine FIR low-pass sets that band-limit the wave levels, measured from
// their coefficients and through tick().
#include "dsp/FirLowpass.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

const double kPi = std::acos(-1.0);

struct SetFigures
{
    double stopbandEdge; // cycles per sample
    double centreTap;
    double dcGain;
    double minAttenuationDb; // from the stopband edge to the Nyquist frequency
};

// The reference figures of each set. Set 8, whose band is narrowest, reaches
// its full attenuation just past the edge: 58.3 dB at the edge itself.
constexpr SetFigures kSets[kFirSets] = {
    {0.25, 0.48724356, 0.999532, 58.7},      {0.1875, 0.3621435, 0.999065, 58.7},
    {0.125, 0.2373164, 0.999230, 58.7},      {0.09375, 0.17485711, 0.999234, 58.7},
    {0.0625, 0.11243081, 0.999221, 58.7},    {0.046875, 0.08121305, 0.999375, 58.7},
    {0.03125, 0.049953677, 0.999609, 58.7},  {0.0234375, 0.03421971, 0.999400, 58.6},
    {0.015625, 0.018725546, 0.997222, 58.2},
};

double magnitude(const FirLowpass& fir, double f)
{
    double re = 0.0, im = 0.0;
    for (int j = 0; j < kFirTaps; ++j)
    {
        re += fir.coef[j] * std::cos(2.0 * kPi * f * j);
        im -= fir.coef[j] * std::sin(2.0 * kPi * f * j);
    }
    return std::hypot(re, im);
}

} // namespace

TEST(FirLowpass, EachSetMeetsItsCentreTapGainRippleAndStopband)
{
    for (int s = 0; s < kFirSets; ++s)
    {
        SCOPED_TRACE(s);
        const SetFigures& ref = kSets[s];
        FirLowpass fir;
        fir.loadSet(s);
        EXPECT_NEAR(fir.coef[145], ref.centreTap, 1e-6 * ref.centreTap);
        double sum = 0.0;
        for (int j = 0; j < kFirTaps; ++j)
        {
            sum += fir.coef[j];
            ASSERT_EQ(fir.coef[j], fir.coef[kFirTaps - 1 - j]) << "linear phase, tap " << j;
        }
        EXPECT_NEAR(sum, ref.dcGain, 2e-6);

        const double passbandEdge = ref.stopbandEdge - 0.0125;
        double lowest = 1.0, highest = 0.0, stopband = 0.0;
        for (int i = 0; i <= 4000; ++i)
        {
            const double f = 0.5 * i / 4000.0;
            const double m = magnitude(fir, f);
            if (f <= passbandEdge)
            {
                lowest = std::fmin(lowest, m);
                highest = std::fmax(highest, m);
            }
            else if (f >= ref.stopbandEdge)
                stopband = std::fmax(stopband, m);
        }
        EXPECT_GE(lowest, 0.997);
        EXPECT_LE(highest, 1.003);
        EXPECT_GE(-20.0 * std::log10(stopband), ref.minAttenuationDb);
        // Half amplitude half a transition band below the stopband edge.
        EXPECT_NEAR(magnitude(fir, ref.stopbandEdge - 0.00625), 0.5, 0.03);
    }
}

TEST(FirLowpass, ImpulseAfterClearReturnsTheCoefficientsThenZeros)
{
    FirLowpass fir;
    fir.loadSet(4);
    for (int i = 0; i < 37; ++i)
        fir.tick(0.3 * i);
    fir.clear();
    EXPECT_EQ(fir.index, 0);
    for (int i = 0; i < kFirTaps; ++i)
        ASSERT_EQ(fir.tick(i == 0 ? 1.0 : 0.0), fir.coef[i]) << i;
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(fir.tick(0.0), 0.0);
}

TEST(FirLowpass, SineThroughTickIsPassedOrStopped)
{
    // Set 2: passband to 0.1125, stopband from 0.125.
    struct Case
    {
        double frequency;
        double low, high;
    };
    for (const Case c : {Case{0.01, 0.997, 1.003}, Case{0.1, 0.997, 1.003},
                         Case{0.13, 0.0, 0.00116}, Case{0.4, 0.0, 0.00116}})
    {
        FirLowpass fir;
        fir.loadSet(2);
        // Amplitude from the RMS over whole periods once the filter is full.
        double energy = 0.0;
        const int settled = kFirTaps, measured = 1500;
        for (int i = 0; i < settled + measured; ++i)
        {
            const double y = fir.tick(std::sin(2.0 * kPi * c.frequency * i));
            if (i >= settled) energy += y * y;
        }
        const double amplitude = std::sqrt(2.0 * energy / measured);
        EXPECT_GE(amplitude, c.low) << c.frequency;
        EXPECT_LE(amplitude, c.high) << c.frequency;
    }
}
