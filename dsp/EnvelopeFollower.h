#pragma once

#include "LinearRamp.h"

/**
    A two-channel peak envelope follower. Attack and release are given in milliseconds: the
    exponential form covers 99 % of a step (to 1 % of the distance) in that time, the linear form
    walks the full unit range in that time. The output gain ramps over 1 ms.

    Channel indices are 0 or 1. setup() and the setters may run on any one thread between
    blocks; the process and level calls run on the audio thread and allocate nothing.
*/
class EnvelopeFollower
{
public:
    EnvelopeFollower();

    /** Sets the rate in Hz (at least 1), the times in ms (not above 0 becomes 0.01 ms) and the output gain target. */
    void setup (int newSampleRate, double newAttackMs, double newReleaseMs, double newGain) noexcept;
    /** Clears both envelopes and recomputes the coefficients from the stored times and rate. */
    void recompute() noexcept;
    /** Attack time in ms (not above 0 becomes 0.01 ms). */
    void setAttack (double ms) noexcept;
    /** Release time in ms (not above 0 becomes 0.01 ms). */
    void setRelease (double ms) noexcept;
    /** Target of the output gain ramp. */
    void setGain (double newGain) noexcept;

    /** Follows channel 0 only (mono) or channels 0 and 1 on every second sample of the block,
        with coefficients for a two-sample step, so that the attack and release times hold. */
    void processBlock (int numSamples, const float* const* channels, bool mono) noexcept;

    /** Exponential step on channel 0; returns the envelope. */
    float processSample (float x) noexcept { return processSample (0, x); }
    /** Exponential step on channel 0 or 1; returns the envelope. */
    float processSample (int channel, float x) noexcept;
    /** Linear step on channel 0; returns the envelope. */
    float processLinear (float x) noexcept;
    /** processSample (x) times the gain ramp's next value. */
    float processWithGain (float x) noexcept;
    /** processLinear (x) times the gain ramp's next value. */
    float processLinearWithGain (float x) noexcept;

    /** min (1, envelope x next gain) of channel 0 or 1. */
    float getLevel (int channel) noexcept;
    /** min (1, mean of both envelopes x next gain). */
    float getAverageLevel() noexcept;
    /** Level in dB plus 3: 3.0 above unity, -97 at or below 0 (and for -100 dB or less). */
    float getLevelDb (int channel) noexcept;

private:
    static double coefficientFor (double ms, double rate) noexcept;
    static double slopeFor (double ms, double rate) noexcept;
    static double validTime (double ms) noexcept { return ms > 0.0 ? ms : 0.01; }
    void updateAttack() noexcept;
    void updateRelease() noexcept;

    double envelope[2] = {0.0, 0.0};
    double attackCoefficient = 0.0;
    double releaseCoefficient = 0.0;
    double attackMs = 5.0;
    double releaseMs = 100.0;
    double attackSlope = 0.0;
    double releaseSlope = 0.0;
    double sampleRate = 44100.0;
    double rampSampleRate = 44100.0;
    LinearRamp gain{0.01f, 1.0f, (1.0f - 0.01f) / 44.0f, 44, 44};

    // the same coefficients applied once per two samples (processBlock)
    double attackCoefficientTwoSamples = 0.0;
    double releaseCoefficientTwoSamples = 0.0;
};
