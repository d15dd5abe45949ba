#include "dsp/Interpolator.h"

#include <cmath>

namespace
{

constexpr double kSnapDistance = 0.0001;

void fill(float* out, int from, int count, float value)
{
    for (int i = from; i < count; ++i)
        out[i] = value;
}

} // namespace

void Interpolator::render(int count)
{
    if (count <= 0)
    {
        current = target;
        return;
    }
    output.grow(count);
    float* out = output.out;
    for (int i = 0; i < count; ++i)
    {
        const double distance = static_cast<double>(target) - current;
        if (linear == 0)
        {
            if (std::fabs(distance) < kSnapDistance)
            {
                current = target;
                fill(out, i, count, target);
                return;
            }
            out[i] = current;
            current = static_cast<float>(current + distance * coefficient);
        }
        else
        {
            out[i] = current;
            if (std::fabs(distance) < kSnapDistance)
            {
                current = target;
                fill(out, i + 1, count, target);
                return;
            }
            current =
                static_cast<float>(distance > 0.0 ? current + static_cast<double>(coefficient)
                                                  : current - static_cast<double>(coefficient));
        }
    }
}
