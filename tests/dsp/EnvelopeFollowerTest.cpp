/*
 * Tests the envelope follower's exponential attack and release in its per-sample and two-channel
 * block forms, the block form's stepping, the linear ramp form, and the decibel readout. Every
 * case calls setup with a rate, attack and release in milliseconds and 1.0 before feeding samples.
 * Levels are read back per channel with getLevel or getLevelDb.
 */
#include "EnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** Feeds numSamples samples of value through the per-sample or the block form. */
void feed (EnvelopeFollower& follower, bool useBlock, float value, int numSamples)
{
    if (useBlock)
    {
        // Both channels get the same constant, so the block and per-sample forms should leave both
        // channels at one level.
        std::vector<float> left ((size_t) numSamples, value), right ((size_t) numSamples, value);
        const float* channels[] = {left.data(), right.data()};
        follower.processBlock (numSamples, channels, false);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        follower.processSample (0, value);
        follower.processSample (1, value);
    }
}
} // namespace

TEST (EnvelopeFollower, AttackAndReleaseCoverNinetyNinePercentOfAStepInTheirTimesInBothForms)
{
    struct Case
    {
        int sampleRate;
        double attackMs;
        double releaseMs;
        bool useBlock;
    };

    // sample counts attackMs x rate / 1000 are whole and even, so the block form ends on a step
    const Case cases[] = {
        {48000, 5.0, 100.0, false},
        {48000, 5.0, 100.0, true},
        {44100, 20.0, 100.0, false},
        {44100, 20.0, 100.0, true},
        {96000, 1.0, 250.0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, attack " << c.attackMs << " ms, release " << c.releaseMs
                                         << " ms, " << (c.useBlock ? "block" : "per sample"));

        EnvelopeFollower follower;
        follower.setup (c.sampleRate, c.attackMs, c.releaseMs, 1.0);

        // For example 5 ms at 48 kHz is 240 samples and 20 ms at 44.1 kHz is 882, both even.
        const auto attackSamples = (int) std::lround (c.attackMs * c.sampleRate / 1000.0);
        const auto releaseSamples = (int) std::lround (c.releaseMs * c.sampleRate / 1000.0);

        feed (follower, c.useBlock, 1.0f, attackSamples);
        // Ones fed for the whole attack time from zero must leave 1 - 0.01 of the step.
        EXPECT_NEAR (follower.getLevel (0), 0.99, 1.0e-6);
        EXPECT_NEAR (follower.getLevel (1), 0.99, 1.0e-6);

        feed (follower, c.useBlock, 0.0f, releaseSamples);
        // Releasing from 0.99 for the release time must leave 1 % of it, 0.0099.
        EXPECT_NEAR (follower.getLevel (0), 0.99 * 0.01, 1.0e-7);
    }
}

TEST (EnvelopeFollower, BlockFormStepsOnTheSamplesWithAnEvenCountStillToGo)
{
    EnvelopeFollower follower;
    follower.setup (48000, 5.0, 100.0, 1.0);

    // five samples: only the 2nd and 4th are followed
    const float samples[] = {9.0f, 0.5f, 9.0f, 0.5f, 9.0f};
    const float* channels[] = {samples};
    follower.processBlock (5, channels, true);

    // Five samples give even counts still to go only before the 2nd (4 left) and the 4th (2 left),
    // each step spanning two samples. Here 240 samples is 5 ms at 48 kHz. So c = 0.01^(2/240) ≈
    // 0.96235, the first step gives 0.5 × (1 - c) ≈ 0.01882, and the second gives 0.5 + (0.01882 -
    // 0.5) c ≈ 0.03694. Following any of the 9.0 samples would land far above that.
    const auto twoSampleCoefficient = std::pow (0.01, 2.0 / 240.0);
    const auto afterFirst = 0.5 * (1.0 - twoSampleCoefficient);
    const auto afterSecond = 0.5 + (afterFirst - 0.5) * twoSampleCoefficient;
    EXPECT_NEAR (follower.getLevel (0), afterSecond, 1.0e-7);
    // Only one channel was passed in, so channel 1 stays at zero.
    EXPECT_EQ (follower.getLevel (1), 0.0f);
}

TEST (EnvelopeFollower, LinearFormWalksTheUnitRangeInTheAttackAndReleaseTimes)
{
    EnvelopeFollower follower;
    follower.setup (48000, 2.0, 10.0, 1.0);

    // 2 ms at 48 kHz is 96 samples, so each attack sample rises by 1/96. The release is 10 ms, or
    // 480 samples of 1/480 each.
    for (int n = 1; n <= 96; ++n)
        ASSERT_NEAR (follower.processLinear (1.0f), n / 96.0, 1.0e-6) << "attack sample " << n;

    // Once the ramp reaches the end of the unit range it stays there and does not overshoot.
    EXPECT_EQ (follower.processLinear (1.0f), 1.0f);

    for (int n = 1; n <= 480; ++n)
        ASSERT_NEAR (follower.processLinear (0.0f), 1.0 - n / 480.0, 1.0e-5) << "release sample " << n;

    EXPECT_EQ (follower.processLinear (0.0f), 0.0f);
}

TEST (EnvelopeFollower, LevelInDecibelsIsOffsetByThreeAndFloorsAtMinus97)
{
    struct Case
    {
        float level;
        float expectedDb;
    };

    // The readout is 20 log10 (level) + 3, e.g. 0.5 gives about -3.02 dB. A level of 2.0 reads the
    // same 3 dB as 1.0.
    const Case cases[] = {
        {1.0f, 3.0f},
        {0.5f, (float) (20.0 * std::log10 (0.5) + 3.0)},
        {0.001f, (float) (20.0 * std::log10 (0.001) + 3.0)},
        {2.0f, 3.0f},
        {0.0f, -97.0f},
        {1.0e-6f, -97.0f}, // -120 dB is below the floor
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "level " << c.level);

        EnvelopeFollower follower;
        follower.setup (1000, 0.0, 1000.0, 1.0); // 0.01 ms at 1 kHz: the envelope jumps to the input
        follower.processSample (c.level);
        EXPECT_NEAR (follower.getLevelDb (0), c.expectedDb, 1.0e-4);
    }
}
