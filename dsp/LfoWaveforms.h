#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/**
    The waveform table shared by Lfo and SmoothedLfo, as pure functions of the phase x in
    radians, [0, 2 pi). Values lie in [-1, 1]. Shapes 9 (sample-and-hold) and 10 (random) keep
    state and are evaluated by the oscillators themselves; any shape outside 0 to 10 gives 0.
*/
struct LfoWaveforms
{
    enum Shape
    {
        sine = 0,
        triangle = 1,
        risingSaw = 2,
        fallingSaw = 3,
        square = 4,
        risingHalfCosine = 5,
        fallingHalfCosine = 6,
        risingPowerCurve = 7,
        fallingPowerCurve = 8,
        sampleAndHold = 9,
        random = 10
    };

    /** +1 during the first pulseWidth fraction of the cycle, else -1. */
    static double squareState (double x, float pulseWidth) noexcept
    {
        return x < (double) pulseWidth * juce::MathConstants<double>::twoPi ? 1.0 : -1.0;
    }

    /** Shapes 0 to 8 at phase x; any other shape gives 0. */
    static double evaluate (int shape, double x, float pulseWidth) noexcept
    {
        constexpr auto pi = juce::MathConstants<double>::pi;
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;

        switch (shape)
        {
            case sine:
                return std::sin (x);

            case triangle:
            {
                auto p = x + pi / 2.0;

                if (p >= twoPi)
                    p -= twoPi;

                const auto v = p / pi;
                return p < pi ? 2.0 * v - 1.0 : 3.0 - 2.0 * v;
            }

            case risingSaw:
                return x / pi - 1.0;
            case fallingSaw:
                return 1.0 - x / pi;
            case square:
                return squareState (x, pulseWidth);
            case risingHalfCosine:
                return std::cos (x / 2.0 + pi);
            case fallingHalfCosine:
                return std::cos (x / 2.0);
            case risingPowerCurve:
                return 2.0 * (1.0 - std::pow (1.0 + x, -x)) - 1.0;
            case fallingPowerCurve:
                return 2.0 * std::pow (1.0 + x, -x) - 1.0;
            default:
                return 0.0;
        }
    }
};
