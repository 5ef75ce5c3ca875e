#pragma once

// Closed-form band responses and measurement helpers for the end-to-end band and switching-noise
// tests. Everything here is derived from the filter formulas, never from the plug-in's code.

#include "../support/SineFit.h"
#include "HostFixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace bandanalysis
{
constexpr double pi = 3.14159265358979323846;
constexpr int numBands = 10;

/** Label, high-pass cutoff and low-pass cutoff of each octave band, in Hz. */
struct Band
{
    double labelHz;
    double highPassHz;
    double lowPassHz;
};

constexpr std::array<Band, numBands> bands{{
    {31.5, 20.0, 37.0},
    {63.0, 45.0, 94.0},
    {125.0, 90.0, 193.0},
    {250.0, 180.0, 356.0},
    {500.0, 363.0, 726.0},
    {1000.0, 666.0, 1500.0},
    {2000.0, 1400.0, 2900.0},
    {4000.0, 2900.0, 5700.0},
    {8000.0, 5500.0, 11100.0},
    {16000.0, 10900.0, 20000.0},
}};

constexpr double inputBoost = 6.309573;       // the bank's fixed +16 dB
const double erfSlope = 2.0 / std::sqrt (pi); // erf(x) = 2x / sqrt(pi) (1 - x^2 / 3 + ...)

/** A gain parameter's gain at normalised p: the geometric law over 0.063096 .. 15.848932, in single precision. */
inline float gainAt (float p)
{
    const float s = 0.063096f, e = 15.848932f;
    return std::exp (std::log (s) + p * (std::log (e) - std::log (s)));
}

/** What "Input" and "Output" give at their defaults (normalised 0.5). */
inline float centreGain()
{
    return gainAt (0.5f);
}

/** The settings of the band bank that the expected response depends on. */
struct Bank
{
    int frequency = 5; // "Frequency" choice: 0 LINEAR, k = 1 .. 10 selects band k - 1
    bool isBandBypassed = false;
    float impedance = 0.5f;
    std::array<float, numBands> knobs{};
};

/** Resonances of a band's first and second sections and the bank gain that "Impedance" sets. */
struct ImpedanceLaw
{
    double firstResonance;
    double secondResonance;
    double bankGain;
};

inline ImpedanceLaw impedanceLaw (float impedance)
{
    const float i = impedance * impedance;
    const double bankGain = i > 0.5f ? 2.0 * ((i - 0.5) * -0.516) + 0.666 : 0.666;
    return {(double) (float) (0.8148 * i), (double) (float) (0.8064 * i), bankGain};
}

/** Gain of a band knob at v, plus the selection's unit gain when selected, capped at 0.99. */
inline double bandGain (const Bank& bank, int k)
{
    const double v = bank.knobs[(size_t) k];
    const bool isSelected = bank.frequency == k + 1 && !bank.isBandBypassed;
    return std::min (v * v * 0.99 + (isSelected ? 1.0 : 0.0), 0.99);
}

/**
    One trapezoidal state-variable section: the analogue prototype 1 / (s^2 + 2Rs + 1) (or its
    high-pass sibling s^2 / (...)) under the bilinear transform prewarped at the cutoff, so
    s = j tan(pi f / fs) / tan(pi fc / fs). Cutoffs above min(22000, (fs - 2) / 2) sit at that limit.
*/
inline std::complex<double> sectionResponse (bool isHighPass, double cutoffHz, double damping, double hz, double rate)
{
    const double cutoff = std::min (cutoffHz, std::min (22000.0, (rate - 2.0) / 2.0));
    const std::complex<double> s (0.0, std::tan (pi * hz / rate) / std::tan (pi * cutoff / rate));
    const auto denominator = s * s + 2.0 * damping * s + 1.0;
    return (isHighPass ? s * s : std::complex<double> (1.0)) / denominator;
}

/** Band k's four sections in series (high-pass, low-pass, high-pass, low-pass) at the bank's impedance. */
inline std::complex<double> bandResponse (int k, float impedance, double hz, double rate)
{
    const auto law = impedanceLaw (impedance);
    const auto& b = bands[(size_t) k];
    std::complex<double> h (1.0);

    for (const double resonance : {law.firstResonance, law.secondResonance})
    {
        const double damping = 1.0 - resonance;
        h *= sectionResponse (true, b.highPassHz, damping, hz, rate) * sectionResponse (false, b.lowPassHz, damping, hz, rate);
    }

    return h;
}

/**
    Small-signal gain from the plug-in's input to its output at hz, with the bank running at
    internalRate: the dry weight of LINEAR plus the sum of the bands, each boosted, scaled by the
    bank gain and its band gain, through erf's slope at 0; "Input" and "Output" at their defaults.
*/
inline double expectedGain (const Bank& bank, double hz, double internalRate)
{
    std::complex<double> sum (0.0);

    for (int k = 0; k < numBands; ++k)
        if (const double g = bandGain (bank, k); g > 0.0)
            sum += g * bandResponse (k, bank.impedance, hz, internalRate);

    const double dryWeight = bank.frequency == 0 ? 1.0 : 0.0;
    const double bankGain = impedanceLaw (bank.impedance).bankGain;
    return std::abs (dryWeight + erfSlope * inputBoost * bankGain * sum) * (double) centreGain() * (double) centreGain();
}

/** Seconds for every audible band of the bank to ring down after a sine starts: 16 time constants of its slowest section, plus 30 ms for the gain ramps. */
inline double settleSeconds (const Bank& bank)
{
    const auto law = impedanceLaw (bank.impedance);
    const double damping = 1.0 - std::max (law.firstResonance, law.secondResonance);
    double seconds = 0.03;

    for (int k = 0; k < numBands; ++k)
        if (bandGain (bank, k) > 0.0)
            seconds = std::max (seconds, 0.03 + 16.0 / (damping * 2.0 * pi * bands[(size_t) k].highPassHz));

    return seconds;
}

/** One parameter set by its host index to a normalised value. */
struct Setting
{
    int index;
    float value;
};

/** The host settings of a bank, with SoftClip off and the given oversampling choice (0 OFF .. 4 16X). */
inline std::vector<Setting> settingsOf (const Bank& bank, int oversampling = 0)
{
    std::vector<Setting> settings{{HostIndex::frequency, (float) bank.frequency / 10.0f},
                                  {HostIndex::bandBypass, bank.isBandBypassed ? 1.0f : 0.0f},
                                  {HostIndex::impedance, bank.impedance},
                                  {HostIndex::softClip, 0.0f},
                                  {HostIndex::oversampling, oversamplingValue (oversampling)}};

    for (int k = 0; k < numBands; ++k)
        settings.push_back ({HostIndex::firstBand + k, bank.knobs[(size_t) k]});

    return settings;
}

/**
    The plug-in set up as a host restoring a session does: the settings arrive before audio starts
    (resume), so prepare starts from them and no band change is pending. The network's gains
    still ramp from their construction values over the first 10 ms.
*/
inline std::unique_ptr<Vst2Plugin> loadPrepared (double rate, int blockSize, const std::vector<Setting>& settings)
{
    auto plugin = openPlugin (rate, blockSize);

    if (plugin == nullptr)
        return nullptr;

    for (const auto& s : settings)
        plugin->setParameter (s.index, s.value);

    plugin->resume();
    return plugin;
}

/** Stereo sine, amplitude sin(2 pi hz n / rate), the phase reduced in double precision. */
inline Signal sine (double rate, double hz, double amplitude, int numSamples)
{
    std::vector<float> x ((size_t) numSamples);
    for (int n = 0; n < numSamples; ++n)
        x[(size_t) n] = (float) (amplitude * std::sin (2.0 * pi * std::fmod (hz * n / rate, 1.0)));
    return {x, x};
}

/** Amplitude of the hz component of y[first..end), by a least-squares fit of a sin + b cos. */
inline double fitAmplitude (const std::vector<float>& y, double rate, double hz, size_t first)
{
    return fitSineAmplitude (y, rate, hz, first);
}

/** Steady-state gain of each channel for a quiet sine at hz, measured after settle seconds. */
struct StereoGain
{
    double left;
    double right;
};

inline StereoGain measureGain (Vst2Plugin& plugin, double rate, double hz, double settle, int blockSize = 256)
{
    // Quiet enough that erf's cubic term stays below 1e-6 of its linear one.
    constexpr double amplitude = 1.0e-4;
    const int first = (int) (settle * rate);
    const int length = first + (int) (std::max (8.0 / hz, 0.03) * rate);
    Signal out;
    plugin.process (sine (rate, hz, amplitude, length), out, blockSize);
    return {fitAmplitude (out[0], rate, hz, (size_t) first) / amplitude, fitAmplitude (out[1], rate, hz, (size_t) first) / amplitude};
}

inline double decibels (double gain)
{
    return 20.0 * std::log10 (gain);
}

/** Sum of squares of both channels over [begin, end). */
inline double energy (const Signal& s, size_t begin, size_t end)
{
    double sum = 0.0;

    for (const auto& ch : s)
        for (size_t i = begin; i < std::min (end, ch.size()); ++i)
            sum += (double) ch[i] * ch[i];

    return sum;
}

/** Largest magnitude of either channel over [begin, end). */
inline float peak (const Signal& s, size_t begin, size_t end)
{
    float m = 0.0f;

    for (const auto& ch : s)
        for (size_t i = begin; i < std::min (end, ch.size()); ++i)
            m = std::max (m, std::abs (ch[i]));

    return m;
}
} // namespace bandanalysis
