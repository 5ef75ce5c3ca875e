#pragma once

#include "HostFixture.h"

// What the tests of an offline editor's order of calls feed the plug-in and compare it by.

/** A second of seeded noise below the limiter, with a tone that shows any error of the rate. */
inline Signal offlineInput (double rate)
{
    const int numSamples = (int) rate;
    auto input = noiseSignal (2, numSamples, 0.05f, 7);
    const auto tone = sineSignal (2, numSamples, 3000.0, rate, 0.2f);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input[ch].size(); ++i)
            input[ch][i] += tone[ch][i];

    return input;
}

/** The first sample where the two signals differ, or -1. */
inline long firstDifference (const Signal& a, const Signal& b)
{
    for (size_t ch = 0; ch < a.size(); ++ch)
        for (size_t i = 0; i < a[ch].size(); ++i)
            if (a[ch][i] != b[ch][i])
                return (long) i;

    return -1;
}
