#pragma once

// Signals and closed-form responses shared by the state-variable filter and band network tests.

#include "../support/SineFit.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace bandfiltertest
{
constexpr double pi = 3.14159265358979323846;

/**
    Frequency response of one trapezoidal state-variable section: the analogue prototype
    1 / (s^2 + 2Rs + 1) (and its band-pass and high-pass siblings) mapped by the bilinear
    transform prewarped at the cutoff, so s = j tan(pi f / fs) / tan(pi fc / fs).
*/
enum class Section
{
    lowPass,
    bandPass,
    highPass
};

inline std::complex<double> sectionResponse (Section section, double cutoffHz, double damping, double hz, double rate)
{
    const std::complex<double> s (0.0, std::tan (pi * hz / rate) / std::tan (pi * cutoffHz / rate));
    const auto denominator = s * s + 2.0 * damping * s + 1.0;

    switch (section)
    {
        case Section::lowPass:
            return 1.0 / denominator;
        case Section::bandPass:
            return s / denominator;
        case Section::highPass:
            return s * s / denominator;
    }

    return {};
}

/** x[n] = amplitude sin(2 pi hz n / rate), the phase reduced in double precision. */
inline std::vector<float> makeSine (double rate, double hz, double amplitude, int numSamples)
{
    std::vector<float> x ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        x[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * std::fmod (hz * n / rate, 1.0)));
    return x;
}

/**
    Amplitude of the hz component of y[first..end), by a least-squares fit of a sin + b cos, so the
    window need not hold whole periods.
*/
inline double fitAmplitude (const std::vector<float>& y, double rate, double hz, int first)
{
    return fitSineAmplitude (y, rate, hz, (size_t) first);
}

/** Seeded white noise, uniform in [-amplitude, amplitude]. */
inline std::vector<float> makeNoise (int numSamples, float amplitude, std::uint32_t seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> x ((size_t) numSamples);
    for (auto& v : x)
        v = distribution (generator);
    return x;
}
} // namespace bandfiltertest
