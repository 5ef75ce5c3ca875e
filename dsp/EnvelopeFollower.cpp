/*
 * Tracks the peak envelope of one or two channels in double precision, either as a one-pole
 * exponential step or as a linear step of fixed slope. setup() and the setters turn times in ms
 * into per-sample coefficients through updateAttack() and updateRelease(), which must run after
 * any change of rate or time. The output gain is a LinearRamp that the level and gain-scaled calls
 * step once per call.
 */
#include "EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

EnvelopeFollower::EnvelopeFollower()
{
    updateAttack();
    updateRelease();
}

// Solves c^N = 0.01 for N = ms * rate / 1000 steps: 5 ms at 44100 Hz gives N = 220.5 and c ≈
// 0.9793.
double EnvelopeFollower::coefficientFor (double ms, double rate) noexcept
{
    return std::pow (0.01, 1.0 / (ms * rate / 1000.0));
}

double EnvelopeFollower::slopeFor (double ms, double rate) noexcept
{
    const auto numSamples = ms * rate / 1000.0;
    // Each step moves 1/N, so the unit range takes N samples: 100 ms at 44100 Hz gives a slope of
    // 1/4410.
    return numSamples > 0.0 ? 1.0 / numSamples : 1.0;
}

void EnvelopeFollower::updateAttack() noexcept
{
    attackCoefficient = coefficientFor (attackMs, sampleRate);
    // Squaring gives two steps with the same input in one, which processBlock() needs because it
    // steps only every second sample.
    attackCoefficientTwoSamples = attackCoefficient * attackCoefficient;
    attackSlope = slopeFor (attackMs, sampleRate);
}

void EnvelopeFollower::updateRelease() noexcept
{
    releaseCoefficient = coefficientFor (releaseMs, sampleRate);
    releaseCoefficientTwoSamples = releaseCoefficient * releaseCoefficient;
    releaseSlope = slopeFor (releaseMs, sampleRate);
}

void EnvelopeFollower::setup (int newSampleRate, double newAttackMs, double newReleaseMs, double newGain) noexcept
{
    sampleRate = (double) std::max (1, newSampleRate);
    rampSampleRate = sampleRate;
    attackMs = validTime (newAttackMs);
    releaseMs = validTime (newReleaseMs);
    updateAttack();
    updateRelease();
    // The ramp takes 1 ms of steps: floor(44.1) = 44 at 44100 Hz, and 0 below 1000 Hz.
    gain.setSteps ((int) std::floor (rampSampleRate * 0.001));
    gain.setTarget ((float) newGain);
}

void EnvelopeFollower::recompute() noexcept
{
    envelope[0] = envelope[1] = 0.0;
    updateAttack();
    updateRelease();
}

void EnvelopeFollower::setAttack (double ms) noexcept
{
    attackMs = validTime (ms);
    updateAttack();
}

void EnvelopeFollower::setRelease (double ms) noexcept
{
    releaseMs = validTime (ms);
    updateRelease();
}

void EnvelopeFollower::setGain (double newGain) noexcept
{
    gain.setTarget ((float) newGain);
}

void EnvelopeFollower::processBlock (int numSamples, const float* const* channels, bool mono) noexcept
{
    const int numChannels = mono ? 1 : 2;

    for (int c = 0; c < numChannels; ++c)
    {
        auto e = envelope[c];

        // With 5 samples the steps fall on i = 1 and 3, and with 4 samples on i = 0 and 2.
        for (int i = 0; i < numSamples; ++i)
        {
            // the step runs where the count of samples still to go (this one included) is even
            if (((numSamples - i) & 1) != 0)
                continue;

            const auto m = (double) std::abs (channels[c][i]);
            e = m + (e - m) * (m > e ? attackCoefficientTwoSamples : releaseCoefficientTwoSamples);
        }

        envelope[c] = e;
    }
}

float EnvelopeFollower::processSample (int channel, float x) noexcept
{
    const auto m = (double) std::abs (x);
    auto& e = envelope[channel];
    e = m + (e - m) * (m > e ? attackCoefficient : releaseCoefficient);
    return (float) e;
}

float EnvelopeFollower::processLinear (float x) noexcept
{
    const auto m = (double) std::abs (x);
    auto& e = envelope[0];

    // Moves toward the peak by at most one slope per sample and never past it.
    if (m > e)
        e = std::min (m, e + attackSlope);
    else
        e = std::max (m, e - releaseSlope);

    return (float) e;
}

float EnvelopeFollower::processWithGain (float x) noexcept
{
    return processSample (x) * gain.getNextValue();
}

float EnvelopeFollower::processLinearWithGain (float x) noexcept
{
    return processLinear (x) * gain.getNextValue();
}

float EnvelopeFollower::getLevel (int channel) noexcept
{
    // Each level call takes one step of the gain ramp, so reading both channels advances it twice.
    return (float) std::min (1.0, envelope[channel] * (double) gain.getNextValue());
}

float EnvelopeFollower::getAverageLevel() noexcept
{
    return (float) std::min (1.0, (envelope[0] + envelope[1]) / 2.0 * (double) gain.getNextValue());
}

float EnvelopeFollower::getLevelDb (int channel) noexcept
{
    const auto v = envelope[channel] * (double) gain.getNextValue();

    if (v > 1.0)
        return 3.0f;

    if (v <= 0.0)
        return -97.0f;

    // Example: v = 0.5 is -6.02 dB and returns -3.02.
    const auto db = 20.0 * std::log10 (v);
    return db > -100.0 ? (float) (db + 3.0) : -97.0f;
}
