/*
 * Implements the out-of-line parts of SmoothedSvf: setters that validate and clamp, the
 * sample-rate and reset paths that re-time the linear ramps and snap the cutoff into range, and a
 * magnitude estimate. Ramped setters change only smoother targets, which advanceSmoothing() walks.
 * Immediate setters write the working cutoff, Q or gain, then call updateCoefficients(). The
 * nominal cutoff lets setSampleRate() reapply each request under the new rate's cap.
 */
#include "SmoothedSvf.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Clamps v into [lo, hi]; the callers have already rejected NaN.
float limit (float v, float lo, float hi) noexcept
{
    return std::min (std::max (v, lo), hi);
}
} // namespace

float SmoothedSvf::computeG (float hz, double rate) noexcept
{
    // Prewarped bilinear transform: wa = (2/T) tan(wd T / 2), g = wa T / 2.
    const float T = 1.0f / (float) rate;
    const double wd = 2.0 * (double) hz * pi;
    // With T cancelling, g is tan(pi fc / fs) in single precision: 1 kHz at 48 kHz gives
    // tan(0.06545), about 0.06554.
    const float wa = (2.0f / T) * std::tan ((float) (wd * (double) T / 2.0));
    return wa * T / 2.0f;
}

void SmoothedSvf::retimeSmoothers() noexcept
{
    // rampSeconds is single precision: 0.01 widens to 0.009999999776, i.e. 479 steps at 48 kHz.
    frequencySmoother.reset (sampleRate, (double) rampSeconds);
    resonanceSmoother.reset (sampleRate, (double) rampSeconds);
    gainSmoother.reset (sampleRate, (double) rampSeconds);
}

void SmoothedSvf::setFrequency (float hz) noexcept
{
    if (std::isnan (hz))
        return;

    nominalFrequency = limit (hz, 1.0f, maxCutoffHz);
    // The nominal value keeps the full request and only the ramp target is capped; 20 kHz at 32
    // kHz heads for 15999 Hz.
    frequencySmoother.setTargetValue (std::min (nominalFrequency, maxFrequency));
}

void SmoothedSvf::setResonance (float newResonance) noexcept
{
    if (std::isnan (newResonance))
        return;

    resonanceSmoother.setTargetValue (limit (newResonance, 0.0f, maxResonance));
}

void SmoothedSvf::setGain (float newGain) noexcept
{
    if (std::isfinite (newGain))
        gainSmoother.setTargetValue (newGain);
}

void SmoothedSvf::setSampleRate (double newSampleRate) noexcept
{
    if (newSampleRate == sampleRate || !std::isfinite (newSampleRate) || newSampleRate < minSampleRate)
        return;

    sampleRate = newSampleRate;
    // One hertz below Nyquist keeps tan() finite and the step stable.
    maxFrequency = std::min (((float) newSampleRate - 2.0f) * 0.5f, maxCutoffHz);
    retimeSmoothers();

    // The cap follows the rate in force, so a rate that rises again restores the nominal cutoff.
    frequency = std::min (nominalFrequency, maxFrequency);
    // Q and gain are read from the targets, so the working values match the stopped ramps.
    frequencySmoother.setCurrentAndTargetValue (frequency);
    q = qFromResonance (resonanceSmoother.getTargetValue());
    gain = gainSmoother.getTargetValue();
    updateCoefficients();
}

void SmoothedSvf::reset (bool shouldUpdateCoefficients) noexcept
{
    s1[0] = s1[1] = 0.0f;
    s2[0] = s2[1] = 0.0f;
    gainCoefficient = 0.0f;
    g = 1.0f;
    R = 1.0f;
    // A negative cached cutoff forces updateG() to call tan() again. g = R = 1 gives the defaults
    // k = 3 and d = 4.
    tanFrequency = -1.0f;
    updateStepCoefficients();

    retimeSmoothers();

    // Snap rather than ramp into range: a ramp from beyond Nyquist would pass through unstable cutoffs.
    const float target = frequencySmoother.getTargetValue();
    frequency = limit (target, 0.0f, maxFrequency);
    if (frequency != target)
        frequencySmoother.setCurrentAndTargetValue (frequency);

    q = qFromResonance (resonanceSmoother.getTargetValue());
    gain = gainSmoother.getTargetValue();

    if (shouldUpdateCoefficients)
        updateCoefficients();
}

void SmoothedSvf::processBlock (float* samples, int numSamples, int channel) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = processSample (samples[i], channel);
}

void SmoothedSvf::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = processSample (left[i], 0);
        // Only the channel 0 call advances the ramps, so both channels of a frame share one set of
        // coefficients.
        right[i] = processSample (right[i], 1);
    }
}

void SmoothedSvf::setMidiNote (float note) noexcept
{
    if (std::isnan (note))
        return;

    const double hz = 440.0 * std::pow (2.0, ((double) note - 69.0) / 12.0);
    // Note 69 gives 440 Hz and 81 gives 880 Hz. The nominal cutoff and the ramp target are
    // untouched, so a running ramp overwrites this value on its next step.
    frequency = (float) std::min (std::max (hz, 1.0), (double) maxFrequency);
    updateCoefficients();
}

void SmoothedSvf::setFrequencyNow (bool shouldUpdateCoefficients, float hz) noexcept
{
    if (std::isnan (hz))
        return;

    nominalFrequency = limit (hz, 1.0f, maxCutoffHz);
    frequency = std::min (nominalFrequency, maxFrequency);
    frequencySmoother.setCurrentAndTargetValue (frequency);

    if (shouldUpdateCoefficients)
        updateCoefficients();
}

void SmoothedSvf::setResonanceNow (bool shouldUpdateCoefficients, float newResonance) noexcept
{
    if (std::isnan (newResonance))
        return;

    resonance = limit (newResonance, 0.0f, maxResonance);
    resonanceSmoother.setCurrentAndTargetValue (resonance);
    q = qFromResonance (resonance);

    if (shouldUpdateCoefficients)
        updateCoefficients();
}

void SmoothedSvf::setQ (float newQ) noexcept
{
    if (std::isnan (newQ))
        return;

    // Only q changes. The resonance ramp keeps its target, and a running ramp replaces this Q on
    // its next step.
    q = limit (newQ, minQ, maxQ);
    updateCoefficients();
}

void SmoothedSvf::setAll (int newMode, float hz, float newResonance, float newGain) noexcept
{
    mode = newMode;

    // The cutoff is capped by maxFrequency rather than the 22 kHz limit, and nominalFrequency
    // stays as it was.
    if (!std::isnan (hz))
        frequency = limit (hz, 1.0f, maxFrequency);

    if (!std::isnan (newResonance))
        q = qFromResonance (limit (newResonance, 0.0f, maxResonance));

    if (std::isfinite (newGain))
        gain = newGain;

    updateCoefficients();
}

int SmoothedSvf::setRampSeconds (float seconds) noexcept
{
    if (!std::isnan (seconds))
        rampSeconds = limit (seconds, 0.0f, 60.0f);

    // The ramps are re-timed even when seconds is NaN, and the old length stays.
    retimeSmoothers();
    return frequencySmoother.getRampLengthSamples();
}

float SmoothedSvf::getMagnitudeDb (float hz) const noexcept
{
    if (mode != lowPass && mode != highPass)
        return -100.0f;

    const double T = 1.0 / sampleRate;
    const double wc = (2.0 / T) * std::tan (pi * (double) frequencySmoother.getTargetValue() * T);
    const double w = (2.0 / T) * std::tan (pi * (double) hz * T);
    // These are first-order ratios of prewarped frequencies using the target cutoff. At hz equal
    // to the cutoff, either mode gives 0.5, about -6.02 dB.
    const double ratio = mode == lowPass ? wc / (w + wc) : w / (wc + w);

    // Catches a zero ratio, such as 0 Hz in highPass, and NaN; both are reported as the floor.
    if (!(ratio > 0.0))
        return -100.0f;

    const double db = 20.0 * std::log10 (ratio);
    return db > -100.0 ? (float) db : -100.0f;
}
