#pragma once

/**
    The linear ramp of the modulation sources and the saturating filters: a value that walks
    in a fixed number of equal steps towards its target, one step per call of getNextValue().

    Setting a target that differs from the current target starts a ramp of getSteps() steps
    from the current value (or jumps when the ramp has less than one step); the last step lands
    exactly on the target. Re-timing snaps the value to its target.
    Plain data, one thread at a time (the audio thread while audio runs).
*/
class LinearRamp
{
public:
    LinearRamp() noexcept = default;

    /** A ramp in a given state: current and target values, step size, countdown, step count. */
    LinearRamp (float initialCurrent, float initialTarget, float initialStep, int initialCountdown, int numSteps) noexcept
        : current (initialCurrent), target (initialTarget), step (initialStep),
          countdown (initialCountdown), steps (numSteps)
    {
    }

    /** Starts a ramp towards newTarget; an unchanged target (exact comparison) does nothing. */
    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        target = newTarget;

        if (steps < 1)
        {
            current = target;
            countdown = -1;
            return;
        }

        countdown = steps;
        step = (target - current) / (float) steps;
    }

    /** Re-times the ramp to numSteps steps and snaps the value to the target. */
    void setSteps (int numSteps) noexcept
    {
        steps = numSteps;
        countdown = -1;
        current = target;
    }

    /** Jumps to value with no ramp. */
    void setCurrentAndTarget (float value) noexcept
    {
        current = target = value;
        countdown = -1;
    }

    /** Advances one step and returns the new value; an idle ramp returns its target. */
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

    bool isMoving() const noexcept { return countdown >= 1; }
    float getCurrentValue() const noexcept { return countdown < 1 ? target : current; }
    float getTarget() const noexcept { return target; }
    int getSteps() const noexcept { return steps; }
    int getCountdown() const noexcept { return countdown; }

private:
    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int countdown = -1;
    int steps = 0;
};
