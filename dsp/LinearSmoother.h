#pragma once

#include <cmath>

/**
    A linear ramp towards a target value, one step per sample.

    The ramp length is set in seconds by reset(); a new target starts a ramp of that many
    samples from the current value. A ramp length below one sample jumps at once.
    Plain data: all calls come from one thread at a time (the audio thread while audio runs).
*/
class LinearSmoother
{
public:
    /** Starts a ramp from the current value to v; does nothing when v is already the target. */
    void setTargetValue (float v) noexcept
    {
        if (v == target)
            return;

        target = v;
        countdown = steps;

        if (steps < 1)
            current = v;
        else
            step = (v - current) / (float) steps;
    }

    /** Re-times the ramp (floor of rampSeconds x sampleRate samples) and snaps to the target. */
    void reset (double newSampleRate, double rampSeconds) noexcept
    {
        sampleRate = newSampleRate;
        steps = (int) std::floor (rampSeconds * sampleRate);
        current = target;
        countdown = -1;
    }

    /** Re-times the ramp and ends it where the value stands, for a prepare that follows another
        one with no sample in between: a new target then ramps from where that prepare left it. */
    void retimeWhereItStands (double newSampleRate, double rampSeconds) noexcept
    {
        sampleRate = newSampleRate;
        steps = (int) std::floor (rampSeconds * sampleRate);
        target = current;
        countdown = -1;
    }

    /** Jumps to v with no ramp. */
    void setCurrentAndTargetValue (float v) noexcept
    {
        current = target = v;
        countdown = -1;
    }

    /** Advances one sample and returns the new value. */
    float getNextValue() noexcept
    {
        if (countdown < 1)
            return target;

        --countdown;

        if (countdown == 0)
            current = target;
        else
            current += step;

        return current;
    }

    bool isSmoothing() const noexcept { return countdown >= 1; }
    float getCurrentValue() const noexcept { return countdown < 1 ? target : current; }
    float getTargetValue() const noexcept { return target; }
    int getRampLengthSamples() const noexcept { return steps; }
    double getSampleRate() const noexcept { return sampleRate; }

private:
    double sampleRate = 44100.0;
    float current = 0.01f;
    float target = 0.01f;
    float step = 0.0f;
    int countdown = -1;
    int steps = 441;
};
