/*
 * Tests a pool that plays stored clips into audio blocks: clips are added with their own sample
 * rate, the pool is prepared for a block size, channel count and engine rate, and
 * triggerRandomClip starts playback that process adds onto whatever the block already holds. Each
 * test adds a single clip, so the random choice has one candidate and outputs can be predicted
 * exactly. At equal rates the clip must come through scaled by the level; at other rates it is
 * resampled by linear interpolation starting from silence. Level changes ramp over 5 ms, long
 * blocks are split, and invalid clips are refused.
 */
#include "SamplePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** A mono clip of numSamples samples, value f (n). */
template <typename Function>
juce::AudioBuffer<float> makeClip (int numSamples, Function f)
{
    juce::AudioBuffer<float> clip (1, numSamples);

    for (int n = 0; n < numSamples; ++n)
        clip.setSample (0, n, f (n));

    return clip;
}

juce::dsp::AudioBlock<const float> blockOf (const juce::AudioBuffer<float>& buffer)
{
    return juce::dsp::AudioBlock<const float> (buffer);
}

/** Runs pool over numBlocks blocks of blockSize samples of silence (two channels), returned end to end. */
juce::AudioBuffer<float> render (SamplePool& pool, int numBlocks, int blockSize, float inputValue = 0.0f)
{
    // Two channels, matching the channel count every test passes to prepare.
    juce::AudioBuffer<float> output (2, numBlocks * blockSize);
    output.clear();

    // Fills both channels with inputValue so a test can tell that the pool adds to the block
    // rather than overwriting it.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (output.getWritePointer (c), inputValue, output.getNumSamples());

    juce::dsp::AudioBlock<float> whole (output);

    // Each call gets the next sub-block of one buffer, so the playback position has to carry
    // across calls for the joined output to come out continuous.
    for (int b = 0; b < numBlocks; ++b)
        pool.process (whole.getSubBlock ((size_t) (b * blockSize), (size_t) blockSize));

    return output;
}
} // namespace

TEST (SamplePool, ClipAtTheEngineRateIsAddedSampleExactlyOnBothChannelsAndStopsAtItsEnd)
{
    // Values in [-0.2, 0.16] repeating every 37 samples, so a copy shifted by a sample or offset
    // by a block would not match.
    const auto clip = makeClip (100, [] (int n)
                                { return 0.01f * (float) (n % 37) - 0.2f; });

    SamplePool pool;
    ASSERT_TRUE (pool.addClip (blockOf (clip), 48000.0, 1.0f));
    pool.setLevel (false, 0.5f);
    pool.prepare (64, 2, 48000.0);
    pool.triggerRandomClip();

    // 100 samples end in the middle of the second block; the input (0.25) is kept throughout
    const auto output = render (pool, 3, 64, 0.25f);

    // Exact equality: at 48 kHz in and out the clip must pass with no interpolation, only scaled
    // by 0.5 and added to 0.25.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < output.getNumSamples(); ++n)
            ASSERT_EQ (output.getSample (c, n), 0.25f + (n < 100 ? 0.5f * clip.getSample (0, n) : 0.0f))
                << "channel " << c << ", sample " << n;

    // Playback must end by itself after sample 99, well inside the 192 rendered samples.
    EXPECT_FALSE (pool.isPlaying());
}

TEST (SamplePool, ResampledClipNeverReadsPastItsEndAndStartsFromSilence)
{
    // a constant clip: linear interpolation of it stays within [0, value], starting from the
    // interpolator's silent history, and lasts the clip's length in engine samples
    const float value = 0.75f;
    const int clipLength = 300;
    const auto clip = makeClip (clipLength, [value] (int)
                                { return value; });

    // Ratios 48000 / rate run from about 1.09 down to 0.0625, so the clip is resampled both
    // downwards and up to sixteen times.
    for (const auto engineRate : {44100.0, 96000.0, 192000.0, 768000.0})
    {
        SCOPED_TRACE (testing::Message() << "engine at " << engineRate << " Hz");

        SamplePool pool;
        ASSERT_TRUE (pool.addClip (blockOf (clip), 48000.0, 1.0f));
        pool.setLevel (false, 1.0f);
        pool.prepare (128, 2, engineRate);
        pool.triggerRandomClip();

        const auto ratio = 48000.0 / engineRate;
        // Length in engine samples, e.g. 300 / 0.5 = 600 at 96 kHz; numBlocks adds two blocks of
        // margin to observe silence after the end.
        const auto expectedLength = (double) clipLength / ratio;
        const auto numBlocks = (int) std::ceil (expectedLength / 128.0) + 2;
        const auto output = render (pool, numBlocks, 128);

        // Exactly 0 because interpolation starts from silent history, not from the clip's first
        // sample.
        EXPECT_EQ (output.getSample (0, 0), 0.0f);

        int lastSounding = -1;

        for (int n = 0; n < output.getNumSamples(); ++n)
        {
            const auto y = output.getSample (0, n);
            ASSERT_GE (y, 0.0f) << "sample " << n;
            // Interpolating a constant clip can only give values between 0 and value; the tiny
            // margin allows float rounding.
            ASSERT_LE (y, value * (1.0f + 1.0e-6f)) << "sample " << n;
            // The mono clip must be identical on both channels.
            ASSERT_EQ (y, output.getSample (1, n)) << "sample " << n;

            if (y != 0.0f)
                lastSounding = n;
        }

        // the last clip sample may be cut short by up to its own length in engine samples
        EXPECT_NEAR (lastSounding, expectedLength, 1.0 / ratio + 2.0);
        EXPECT_FALSE (pool.isPlaying());
    }
}

TEST (SamplePool, RetriggerWhilePlayingRestartsFromSilenceNotFromThePreviousClip)
{
    const auto clip = makeClip (4000, [] (int)
                                { return 1.0f; });

    SamplePool pool;
    ASSERT_TRUE (pool.addClip (blockOf (clip), 48000.0, 1.0f));
    pool.setLevel (false, 1.0f);
    // Engine at twice the clip rate, giving the r = 0.5 used below.
    pool.prepare (64, 2, 96000.0);
    pool.triggerRandomClip();

    const auto first = render (pool, 2, 64);
    // By sample 127 the first trigger is in the clip's steady 1.0 region, so a restart that kept
    // that history would begin at 1 rather than 0.
    ASSERT_EQ (first.getSample (0, 127), 1.0f);

    pool.triggerRandomClip();
    const auto second = render (pool, 1, 64);

    // r = 0.5: the first outputs interpolate from the silent history, 0, 0.5, 1
    EXPECT_EQ (second.getSample (0, 0), 0.0f);
    // Halfway between the silent history and the first clip sample of 1.0.
    EXPECT_EQ (second.getSample (0, 1), 0.5f);
    EXPECT_EQ (second.getSample (0, 2), 1.0f);
}

TEST (SamplePool, LevelChangeWhilePlayingRampsLinearlyOverFiveMilliseconds)
{
    const auto clip = makeClip (2000, [] (int)
                                { return 1.0f; });

    SamplePool pool;
    ASSERT_TRUE (pool.addClip (blockOf (clip), 48000.0, 1.0f));
    pool.setLevel (false, 1.0f);
    pool.prepare (512, 2, 48000.0);
    pool.triggerRandomClip();
    // Dropped to 0 after the trigger but before any processing, so the first block already ramps
    // down from 1.
    pool.setLevel (false, 0.0f);

    const auto output = render (pool, 1, 512);
    // 240 steps at 48 kHz; output n shows the level after n + 1 steps, e.g. n = 119 gives 1 - 120
    // / 240 = 0.5, and from n = 239 on the output is 0.
    const int steps = (int) std::floor (0.005 * 48000.0);

    for (int n = 0; n < 512; ++n)
        ASSERT_NEAR (output.getSample (0, n), n + 1 >= steps ? 0.0 : 1.0 - (n + 1.0) / steps, 1.0e-6) << "sample " << n;
}

TEST (SamplePool, BlocksLongerThanPreparedArePlayedInPieces)
{
    const auto clip = makeClip (1000, [] (int n)
                                { return std::sin (0.05f * (float) n); });

    SamplePool whole, pieces;

    // Identical setup for both pools; 2500 samples is 25 times the prepared block size of 100.
    for (auto* pool : {&whole, &pieces})
    {
        ASSERT_TRUE (pool->addClip (blockOf (clip), 48000.0, 1.0f));
        pool->prepare (100, 2, 88200.0);
        pool->triggerRandomClip();
    }

    const auto expected = render (pieces, 25, 100);
    // Bit-identical output to 25 prepared-size calls is required even though 88.2 kHz interpolates
    // every sample, so resampling state must carry across the internal pieces.
    const auto output = render (whole, 1, 2500);

    for (int n = 0; n < 2500; ++n)
        ASSERT_EQ (output.getSample (0, n), expected.getSample (0, n)) << "sample " << n;
}

TEST (SamplePool, AddClipRejectsClipsWithoutSamplesOrAValidRate)
{
    const auto clip = makeClip (16, [] (int)
                                { return 0.5f; });
    juce::AudioBuffer<float> empty (1, 0);

    SamplePool pool;
    // Empty clips and zero, negative or NaN rates must each be refused and leave the pool empty; a
    // valid clip afterwards is still accepted.
    EXPECT_FALSE (pool.addClip (blockOf (empty), 48000.0, 1.0f));
    EXPECT_FALSE (pool.addClip (blockOf (clip), 0.0, 1.0f));
    EXPECT_FALSE (pool.addClip (blockOf (clip), -48000.0, 1.0f));
    EXPECT_FALSE (pool.addClip (blockOf (clip), std::nan (""), 1.0f));
    EXPECT_EQ (pool.getNumClips(), 0);

    EXPECT_TRUE (pool.addClip (blockOf (clip), 48000.0, 1.0f));
    EXPECT_EQ (pool.getNumClips(), 1);
}

TEST (SamplePool, LevelChangedWhileIdleHoldsForTheNextClip)
{
    const auto clip = makeClip (2000, [] (int)
                                { return 1.0f; });

    for (const float newLevel : {0.0f, 0.5f})
    {
        SCOPED_TRACE (newLevel);
        SamplePool pool;
        ASSERT_TRUE (pool.addClip (blockOf (clip), 48000.0, 1.0f));
        // Level 2 set before prepare, so the later call sets a target below it.
        pool.setLevel (false, 2.0f);
        pool.prepare (512, 2, 48000.0);

        // Lowered while nothing plays; the ramp (240 samples) runs out before the trigger.
        pool.setLevel (false, newLevel);
        // One silent block of 512 samples lets the 240-sample ramp finish while nothing plays.
        render (pool, 1, 512);
        pool.triggerRandomClip();

        // With a constant clip of 1 and no input, every sample must equal the new level exactly,
        // so any ramp restarting at the trigger would show.
        const auto output = render (pool, 1, 512);

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                ASSERT_EQ (output.getSample (c, n), newLevel) << "channel " << c << ", sample " << n;
    }
}
