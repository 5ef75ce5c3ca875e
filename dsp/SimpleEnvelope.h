#pragma once

/**
    A minimal one-channel peak envelope: exponential attack and release with time constants in
    milliseconds (the envelope covers 1 - 1/e of a step in that time).

    prepare() and reset() clear the coefficients too, so setTimes() follows them.
    Plain data, one thread at a time; process() allocates nothing.
*/
class SimpleEnvelope
{
public:
    /** Stores the rate in Hz and clears everything else, the coefficients included. */
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        reset();
    }

    /** Clears everything but the rate. */
    void reset() noexcept
    {
        input = envelope = attackCoefficient = releaseCoefficient = 0.0f;
    }

    /** Attack and release time constants in ms, each at least 0.01 ms. */
    void setTimes (float attackMs, float releaseMs) noexcept;

    /** Follows |x| one sample; returns the envelope. */
    float process (float x) noexcept
    {
        input = x < 0.0f ? -x : x;
        envelope = input + (envelope - input) * (input > envelope ? attackCoefficient : releaseCoefficient);
        return envelope;
    }

    float getEnvelope() const noexcept { return envelope; }

private:
    double sampleRate = 44100.0;
    float input = 0.0f;
    float envelope = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
};
