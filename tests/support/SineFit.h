#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

/**
    Amplitude of the hz component of y[first..end), by a least-squares fit of a sin + b cos, so the
    window need not hold whole periods. The phase is reduced in double precision.
*/
inline double fitSineAmplitude (const std::vector<float>& y, double rate, double hz, size_t first)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    double ss = 0.0, cc = 0.0, sc = 0.0, ys = 0.0, yc = 0.0;

    for (size_t n = first; n < y.size(); ++n)
    {
        const double phase = twoPi * std::fmod (hz * (double) n / rate, 1.0);
        const double s = std::sin (phase);
        const double c = std::cos (phase);
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += y[n] * s;
        yc += y[n] * c;
    }

    const double det = ss * cc - sc * sc;
    return std::hypot ((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
}
