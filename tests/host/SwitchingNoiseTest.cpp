#include "BandAnalysis.h"

using namespace bandanalysis;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** "Frequency" choice k (0 LINEAR, 1 .. 10 the bands) as a normalised value. */
float frequencyValue (int k)
{
    return (float) k / 10.0f;
}

/** A plug-in on silence, with SoftClip off and nothing but the switching noises able to sound. */
std::unique_ptr<Vst2Plugin> loadQuiet (float artefacts, int frequency, int oversampling = 0, bool isBandBypassed = false)
{
    return loadPrepared (rate, blockSize, {{HostIndex::artefacts, artefacts}, {HostIndex::frequency, frequencyValue (frequency)}, {HostIndex::oversampling, oversamplingValue (oversampling)}, {HostIndex::bandBypass, isBandBypassed ? 1.0f : 0.0f}, {HostIndex::softClip, 0.0f}});
}

Signal runSilence (Vst2Plugin& plugin, int numSamples)
{
    Signal out;
    plugin.process (silence (2, numSamples), out, blockSize);
    return out;
}
} // namespace

using ArtefactNoise = HostTest;

TEST_F (ArtefactNoise, NoBandChangeGivesExactSilenceFromTheFirstBlockWhateverElseMoves)
{
    struct Case
    {
        int frequency;
        int oversampling;
    };

    // Prepare counts the current selection as applied, so even the first block after it is silent;
    // then every other parameter moves, and "Frequency" is sent again with its own value.
    for (const auto& c : {Case{0, 0}, Case{5, 0}, Case{10, 3}})
    {
        SCOPED_TRACE ("Frequency " + std::to_string (c.frequency) + ", oversampling " + std::to_string (c.oversampling));
        auto plugin = loadQuiet (1.0f, c.frequency, c.oversampling);
        ASSERT_NE (plugin, nullptr);

        std::mt19937 rng (17);
        std::uniform_real_distribution<float> value (0.0f, 1.0f);
        const int moving[] = {HostIndex::firstBand, HostIndex::firstBand + 4, HostIndex::firstBand + 9, HostIndex::impedance,
                              HostIndex::artefacts, HostIndex::mix, HostIndex::input, HostIndex::output,
                              HostIndex::bandBypass, HostIndex::noiseVolume};

        for (int block = 0; block < 200; ++block)
        {
            if (block > 0)
            {
                plugin->setParameter (moving[(size_t) block % std::size (moving)], value (rng));
                plugin->setParameter (HostIndex::frequency, frequencyValue (c.frequency));
            }

            const auto out = runSilence (*plugin, blockSize);
            ASSERT_EQ (peak (out, 0, blockSize), 0.0f) << "block " << block;
        }
    }
}

TEST_F (ArtefactNoise, SilenceReturnsExactlyAfterTheNoisesOfAChangeHaveDiedAway)
{
    auto plugin = loadQuiet (1.0f, 5);
    ASSERT_NE (plugin, nullptr);

    plugin->setParameter (HostIndex::frequency, frequencyValue (0));
    runSilence (*plugin, 48000 * 4); // longer than the longest click recording and its ring

    const auto out = runSilence (*plugin, 4800);
    EXPECT_EQ (peak (out, 0, 4800), 0.0f);
}

TEST_F (ArtefactNoise, ArtefactsAtZeroGiveSilenceWhateverTheBandChanges)
{
    for (const int oversampling : {0, 2, 4})
    {
        SCOPED_TRACE ("oversampling " + std::to_string (oversampling));
        auto plugin = loadQuiet (0.0f, 5, oversampling);
        ASSERT_NE (plugin, nullptr);

        // Every choice in turn, LINEAR included, one change every four blocks.
        for (int change = 0; change < 33; ++change)
        {
            plugin->setParameter (HostIndex::frequency, frequencyValue (change % 11));
            const auto out = runSilence (*plugin, 4 * blockSize);
            ASSERT_EQ (peak (out, 0, out[0].size()), 0.0f) << "change to " << change % 11;
        }
    }
}

TEST_F (ArtefactNoise, EveryBandChangeStartsNoiseInTheFirstBlockAfterIt)
{
    struct Case
    {
        int from;
        int to;
        bool isBandBypassed;
    };

    const Case cases[] = {
        {0, 3, false},  // LINEAR -> "125 Hz"
        {3, 0, false},  // "125 Hz" -> LINEAR
        {3, 4, false},  // neighbours: heard through the two bands
        {10, 1, false}, // top to bottom
        {1, 10, false},
        {0, 3, true}, // Band Bypass on: LINEAR's dry path still carries the start of the noise
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("Frequency " + std::to_string (c.from) + " -> " + std::to_string (c.to) + (c.isBandBypassed ? ", Band Bypass on" : ""));
        auto plugin = loadQuiet (1.0f, c.from, 0, c.isBandBypassed);
        ASSERT_NE (plugin, nullptr);

        const auto before = runSilence (*plugin, 20 * blockSize);
        ASSERT_EQ (peak (before, 0, before[0].size()), 0.0f);

        plugin->setParameter (HostIndex::frequency, frequencyValue (c.to));
        const auto after = runSilence (*plugin, blockSize);

        // Without oversampling nothing delays the noises: the block's first sample carries them.
        EXPECT_NE (after[0][0], 0.0f);
        EXPECT_NE (after[1][0], 0.0f);
        EXPECT_GT (peak (after, 0, blockSize), 1.0e-3f);
    }
}

TEST_F (ArtefactNoise, NoiseEnergyGrowsWithTheFourthPowerOfArtefacts)
{
    // Click gain 0.5 a^2 and recording level 2 a^2 both scale the noise amplitude by a^2, so its
    // energy at a = 1 is 2^4 = 16 times that at a = 0.5. The recording is drawn at random from 26
    // of different lengths, so the test compares the mean energy of many changes: over 200 changes
    // the ratio of two means spreads by about 5 % (measured over 30 runs: 14.7 .. 17.6). A wrong
    // power of a gives 4 or 64.
    // Band Bypass on with every knob at 0 keeps the bands silent, so the noises reach the output
    // only through LINEAR's dry weight, which is linear in them.
    constexpr int numChanges = 200;
    constexpr int segment = 19 * blockSize; // about 100 ms per change

    auto meanEnergy = [] (float artefacts)
    {
        auto plugin = loadQuiet (artefacts, 3, 0, true);
        double sum = 0.0;

        if (plugin == nullptr)
            return sum;

        for (int change = 0; change < numChanges; ++change)
        {
            plugin->setParameter (HostIndex::frequency, frequencyValue (change % 2 == 0 ? 0 : 3));
            const auto out = runSilence (*plugin, segment);
            sum += energy (out, 0, out[0].size());
        }

        return sum / numChanges;
    };

    const double full = meanEnergy (1.0f);
    const double half = meanEnergy (0.5f);
    ASSERT_GT (half, 0.0);
    EXPECT_GT (full / half, 16.0 / 1.4);
    EXPECT_LT (full / half, 16.0 * 1.4);
}

TEST_F (ArtefactNoise, EveryOversamplingFactorGivesNoiseOnAChangeAndSilenceWithout)
{
    for (int oversampling = 0; oversampling < 5; ++oversampling)
    {
        SCOPED_TRACE ("oversampling " + std::to_string (oversampling));
        auto plugin = loadQuiet (1.0f, 5, oversampling);
        ASSERT_NE (plugin, nullptr);

        const auto before = runSilence (*plugin, 50 * blockSize);
        ASSERT_EQ (peak (before, 0, before[0].size()), 0.0f);

        // To LINEAR: the noises reach the output at their own level (dry weight 1, every band at 0).
        plugin->setParameter (HostIndex::frequency, frequencyValue (0));
        const auto after = runSilence (*plugin, 60 * blockSize);

        // The oversamplers delay it by their latency, well under one block.
        const int start = firstAbove (after[0], 0.0f);
        EXPECT_GE (start, 0);
        EXPECT_LT (start, blockSize);
        EXPECT_EQ (firstAbove (after[1], 0.0f), start);
        EXPECT_GT (peak (after, 0, after[0].size()), 0.05f);
    }
}

TEST_F (ArtefactNoise, ArtefactsLoweredToZeroWhileIdleSilenceTheNextBandChanges)
{
    for (const int oversampling : {0, 2})
    {
        SCOPED_TRACE ("oversampling " + std::to_string (oversampling));
        auto plugin = loadQuiet (1.0f, 5, oversampling);
        ASSERT_NE (plugin, nullptr);
        runSilence (*plugin, 4800);

        // Lowered while no switching noise sounds: both noise levels must follow.
        plugin->setParameter (HostIndex::artefacts, 0.0f);
        runSilence (*plugin, 4800);

        for (const int band : {7, 2, 0, 9})
        {
            plugin->setParameter (HostIndex::frequency, frequencyValue (band));
            const auto out = runSilence (*plugin, 9600);
            ASSERT_EQ (peak (out, 0, out[0].size()), 0.0f) << "change to " << band;
        }
    }
}
