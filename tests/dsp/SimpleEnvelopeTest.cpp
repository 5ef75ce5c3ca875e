/*
 * Checks that attack and release act as one-pole time constants: after 2 ms of input magnitude 1
 * the envelope reaches 1 - 1/e, and 20 ms of silence then brings it to 1/e of that peak.
 */
#include "SimpleEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (SimpleEnvelope, AttackAndReleaseAreTimeConstantsInMilliseconds)
{
    SimpleEnvelope envelope;
    envelope.prepare (48000.0);
    envelope.setTimes (2.0f, 20.0f);

    float e = 0.0f;

    for (int n = 0; n < 96; ++n) // 2 ms
        e = envelope.process (-1.0f);

    EXPECT_NEAR (e, 1.0 - std::exp (-1.0), 1.0e-4);

    const auto peak = e;

    for (int n = 0; n < 960; ++n) // 20 ms
        e = envelope.process (0.0f);

    EXPECT_NEAR (e, peak * std::exp (-1.0), 1.0e-4);
}
