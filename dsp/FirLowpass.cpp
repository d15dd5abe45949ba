#include "dsp/FirLowpass.h"

#include <cmath>

namespace
{

struct FirDesign
{
    double cutoff; // half-amplitude point, cycles per sample
    double dcGain;
};

// One set per filtered level, halving the band roughly every two levels.
// Each cutoff sits half a transition band (0.00625) below its stopband
// edge, except set 7, whose cutoff is 0.017125 against its edge 0.0234375:
// that is the value that yields its reference centre tap 0.03421971 with
// its DC gain. The gains keep the small loss of the reference sets.
constexpr FirDesign kDesigns[kFirSets] = {
    {0.24375, 0.999532}, {0.18125, 0.999065},  {0.11875, 0.999230},
    {0.0875, 0.999234},  {0.05625, 0.999221},  {0.040625, 0.999375},
    {0.025, 0.999609},   {0.017125, 0.999400}, {0.009375, 0.997222},
};

// Kaiser's rule for 60 dB of stopband attenuation.
constexpr double kKaiserBeta = 0.1102 * (60.0 - 8.7);

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 64 && term > 1e-17 * sum; ++k)
    {
        const double half = x / (2.0 * k);
        term *= half * half;
        sum += term;
    }
    return sum;
}

struct FirSets
{
    float coef[kFirSets][kFirTaps];

    FirSets()
    {
        constexpr int centre = (kFirTaps - 1) / 2;
        const double pi = std::acos(-1.0);
        const double windowNorm = besselI0(kKaiserBeta);
        for (int s = 0; s < kFirSets; ++s)
        {
            const double fc = kDesigns[s].cutoff;
            double taps[kFirTaps];
            double sum = 0.0;
            for (int j = 0; j < kFirTaps; ++j)
            {
                const int m = j - centre;
                const double r = static_cast<double>(m) / centre;
                const double window = besselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / windowNorm;
                const double sinc = m == 0 ? 2.0 * fc : std::sin(2.0 * pi * fc * m) / (pi * m);
                taps[j] = sinc * window;
                sum += taps[j];
            }
            const double scale = kDesigns[s].dcGain / sum;
            for (int j = 0; j < kFirTaps; ++j)
                coef[s][j] = static_cast<float>(taps[j] * scale);
        }
    }
};

const FirSets& firSets()
{
    static const FirSets sets;
    return sets;
}

} // namespace

FirLowpass::FirLowpass()
{
    loadSet(0);
}

void FirLowpass::loadSet(int set)
{
    if (set < 0)
        set = 0;
    else if (set >= kFirSets)
        set = kFirSets - 1;
    const float* source = firSets().coef[set];
    for (int j = 0; j < kFirTaps; ++j)
        coef[j] = source[j];
    clear();
}

void FirLowpass::clear()
{
    for (double& h : history)
        h = 0.0;
    index = 0;
}

double FirLowpass::tick(double x)
{
    history[index] = x;
    index = index + 1 == kFirTaps ? 0 : index + 1;
    // From the oldest input (at index, weighed by the last tap) to the newest.
    double y = 0.0;
    int tap = kFirTaps - 1;
    for (int h = index; h < kFirTaps; ++h)
        y += coef[tap--] * history[h];
    for (int h = 0; h < index; ++h)
        y += coef[tap--] * history[h];
    return y;
}
