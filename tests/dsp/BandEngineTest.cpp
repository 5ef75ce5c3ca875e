/*
 * Checks BandEngine, which after a band change adds a click and one randomly picked recording from
 * its clip pool into the blocks it processes. makeEngine builds the engine in the order the tests
 * rely on: addClip with a synthetic tone, setRandomSeed, setArtefactAmounts derived from
 * "Artefacts", then prepare at an oversampled rate. Only after that do setSelectedBand and process
 * run. render pushes silent stereo blocks through process in place and returns them joined, so
 * anything non-zero comes from the engine. The tests cover exact silence without a change, noise
 * start and scaling, long blocks, the random pick's coverage and bounds, clip rejection, and the
 * embedded recordings.
 */
#include "BandEngine.h"
#include "AudioClipLoader.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

namespace
{
// With the factors below, engines run from 48 kHz with 512-sample blocks up to 768 kHz with
// 8192-sample blocks.
constexpr double baseRate = 48000.0;
constexpr int baseBlockSize = 512;
const int oversamplingFactors[] = {1, 2, 4, 8, 16};

/** "Artefacts" a as the processor hands it over: click gain 0.5 a^2, clip level 2 a^2. */
void setArtefacts (BandEngine& engine, float a)
{
    // For example, a = 0.5 gives a click gain of 0.125 and a clip level of 0.5. Both are a^2 times
    // a constant, which the scaling test relies on.
    engine.setArtefactAmounts (0.5f * a * a, 2.0f * a * a);
}

/** A 48 kHz mono test recording: a decaying 1 kHz tone of 100 ms. */
juce::AudioBuffer<float> makeToneClip()
{
    // 4800 samples at 48 kHz make 100 ms. The envelope falls by e every 800 samples (about 16.7
    // ms).
    juce::AudioBuffer<float> clip (1, 4800);

    for (int n = 0; n < 4800; ++n)
        clip.setSample (0, n, 0.5f * std::exp (-(float) n / 800.0f) * std::sin (juce::MathConstants<float>::twoPi * 1000.0f * (float) n / 48000.0f));

    return clip;
}

/** An engine prepared at factor x 48 kHz for stereo blocks of factor x 512, its pool holding the test tone. */
std::unique_ptr<BandEngine> makeEngine (int factor, float artefacts, juce::int64 seed = 1)
{
    auto engine = std::make_unique<BandEngine>();
    const auto clip = makeToneClip();
    // The clip is always handed over at 48 kHz, whatever rate the engine is prepared at.
    EXPECT_TRUE (engine->addClip (juce::dsp::AudioBlock<const float> (clip), 48000.0));
    engine->setRandomSeed (seed);
    setArtefacts (*engine, artefacts);
    engine->prepare (factor * baseBlockSize, 2, factor * baseRate);
    return engine;
}

/** numBlocks blocks of silence through engine, returned end to end. */
juce::AudioBuffer<float> render (BandEngine& engine, int numBlocks, int blockSize)
{
    // The buffer is cleared so the engine starts from silence, and each block is processed in
    // place.
    juce::AudioBuffer<float> output (2, numBlocks * blockSize);
    output.clear();
    juce::dsp::AudioBlock<float> whole (output);

    // Each sub-block is a view into output, so the blocks end up end to end without copying.
    for (int b = 0; b < numBlocks; ++b)
        engine.process (whole.getSubBlock ((size_t) (b * blockSize), (size_t) blockSize));

    return output;
}

// Sum of squares over both channels in double, so ratios of energies stay precise for the a^4
// check.
double energy (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            sum += (double) buffer.getSample (c, n) * buffer.getSample (c, n);

    return sum;
}

// Compares with exact zero, not with a tolerance, so any leftover noise or denormal output fails.
bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            if (buffer.getSample (c, n) != 0.0f)
                return false;

    return true;
}
} // namespace

TEST (BandEngine, WithoutABandChangeSilenceStaysExactlySilentAtEveryRate)
{
    for (const auto factor : oversamplingFactors)
    {
        SCOPED_TRACE (testing::Message() << factor << "x");

        // Full artefact amounts, but no band has been selected yet, so nothing should sound.
        auto engine = makeEngine (factor, 1.0f);
        EXPECT_TRUE (isSilent (render (*engine, 8, factor * baseBlockSize)));

        // a selection made before a reset counts as applied
        engine->setSelectedBand (4);
        engine->reset();
        EXPECT_TRUE (isSilent (render (*engine, 4, factor * baseBlockSize)));

        // A selection followed by prepare must also count as applied and stay silent.
        engine->setSelectedBand (6);
        engine->prepare (factor * baseBlockSize, 2, factor * baseRate);
        EXPECT_TRUE (isSilent (render (*engine, 4, factor * baseBlockSize)));
    }
}

TEST (BandEngine, ZeroArtefactAmountsGiveSilenceEvenWithBandChanges)
{
    for (const auto factor : oversamplingFactors)
    {
        SCOPED_TRACE (testing::Message() << factor << "x");

        auto engine = makeEngine (factor, 0.0f);

        // Every band from 1 to 10 is selected in turn, each a change that would trigger noise if
        // the amounts were non-zero.
        for (int band = 1; band <= 10; ++band)
        {
            engine->setSelectedBand (band);
            ASSERT_TRUE (isSilent (render (*engine, 2, factor * baseBlockSize))) << "band " << band;
        }
    }
}

TEST (BandEngine, BandChangeStartsTheNoisesInTheFirstBlockAfterIt)
{
    for (const auto factor : oversamplingFactors)
    {
        SCOPED_TRACE (testing::Message() << factor << "x");

        const auto blockSize = factor * baseBlockSize;
        auto engine = makeEngine (factor, 1.0f);
        // Two silent blocks first show that the engine is idle before the change.
        ASSERT_TRUE (isSilent (render (*engine, 2, blockSize)));

        engine->setSelectedBand (3);
        const auto block = render (*engine, 1, blockSize);

        // the click's impulse sounds from the block's first sample on both channels
        EXPECT_NE (block.getSample (0, 0), 0.0f);
        EXPECT_NE (block.getSample (1, 0), 0.0f);
        EXPECT_GT (energy (block), 0.0);

        // a second change in the next block restarts them
        engine->setSelectedBand (5);
        EXPECT_NE (render (*engine, 1, blockSize).getSample (0, 0), 0.0f);
    }
}

TEST (BandEngine, NoiseLevelFollowsTheSquareOfArtefacts)
{
    // both amounts scale with a^2, so the noise scales with a^2 and its energy with a^4
    for (const auto factor : oversamplingFactors)
    {
        const auto blockSize = factor * baseBlockSize;
        const auto numBlocks = 16;

        auto reference = makeEngine (factor, 1.0f);
        reference->setSelectedBand (2);
        // The reference uses a = 1. The scaled engines share its seed (1) and band, so they pick
        // the same clip and differ only in level.
        const auto full = render (*reference, numBlocks, blockSize);
        ASSERT_GT (energy (full), 0.0);

        for (const auto a : {0.5f, 0.25f})
        {
            SCOPED_TRACE (testing::Message() << factor << "x, Artefacts " << a);

            auto engine = makeEngine (factor, a);
            engine->setSelectedBand (2);
            const auto scaled = render (*engine, numBlocks, blockSize);

            // For a = 0.5 the energy ratio must be 0.0625, within one part in 100000 of that.
            EXPECT_NEAR (energy (scaled) / energy (full), std::pow ((double) a, 4.0), 1.0e-5 * std::pow ((double) a, 4.0));

            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < scaled.getNumSamples(); ++n)
                    ASSERT_NEAR (scaled.getSample (c, n), a * a * full.getSample (c, n), 1.0e-6f) << "channel " << c << ", sample " << n;
        }
    }
}

TEST (BandEngine, BlockLongerThanPreparedSoundsLikeTheSameAudioInPreparedSizePieces)
{
    const int preparedSize = 256;
    // 3 x 256 + 77 = 845 samples: three prepared-size pieces and one of 77.
    const int longBlock = 3 * preparedSize + 77;

    BandEngine whole, pieces;

    for (auto* engine : {&whole, &pieces})
    {
        const auto clip = makeToneClip();
        ASSERT_TRUE (engine->addClip (juce::dsp::AudioBlock<const float> (clip), 48000.0));
        engine->setRandomSeed (99);
        setArtefacts (*engine, 1.0f);
        // Both engines get the same clip, seed 99, amounts and band 7, so they start from
        // identical states.
        engine->prepare (preparedSize, 2, 96000.0);
        engine->setSelectedBand (7);
    }

    // a third channel beyond the prepared two passes through untouched
    juce::AudioBuffer<float> output (3, longBlock);
    output.clear();
    output.setSample (2, 10, 0.125f);
    whole.process (juce::dsp::AudioBlock<float> (output));

    juce::AudioBuffer<float> expected (2, longBlock);
    expected.clear();
    juce::dsp::AudioBlock<float> expectedBlock (expected);

    // The pieces start at 0, 256, 512 and 768, the last one 77 samples long. Their concatenation
    // must match the single long call exactly.
    for (int start = 0; start < longBlock; start += preparedSize)
        pieces.process (expectedBlock.getSubBlock ((size_t) start, (size_t) std::min (preparedSize, longBlock - start)));

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < longBlock; ++n)
            ASSERT_EQ (output.getSample (c, n), expected.getSample (c, n)) << "channel " << c << ", sample " << n;

    // The third channel keeps its lone 0.125 at sample 10 and zeros elsewhere.
    for (int n = 0; n < longBlock; ++n)
        ASSERT_EQ (output.getSample (2, n), n == 10 ? 0.125f : 0.0f) << "sample " << n;
}

TEST (BandEngine, RandomPickUsesEveryClipAndNeverReadsOutsideIt)
{
    // 26 short constant clips of distinct values and lengths; the click is silenced, so the
    // output after a change is the picked clip alone
    constexpr int numClips = 26;
    // Clip k is constant at (k + 1) / 32, from 1/32 up to 26/32, and 8 + k samples long, from 8 to
    // 33. Its peak therefore identifies which clip was picked.
    const auto valueOf = [] (int k)
    { return (float) (k + 1) / 32.0f; };
    const auto lengthOf = [] (int k)
    { return 8 + k; };

    for (const auto engineRate : {48000.0, 44100.0, 96000.0})
    {
        SCOPED_TRACE (testing::Message() << "engine at " << engineRate << " Hz");

        BandEngine engine;

        for (int k = 0; k < numClips; ++k)
        {
            juce::AudioBuffer<float> clip (1, lengthOf (k));
            juce::FloatVectorOperations::fill (clip.getWritePointer (0), valueOf (k), lengthOf (k));
            ASSERT_TRUE (engine.addClip (juce::dsp::AudioBlock<const float> (clip), 48000.0));
        }

        engine.setRandomSeed (5);
        // Click gain 0 and clip level 1, so the output after a change is exactly the picked clip's
        // value.
        engine.setArtefactAmounts (0.0f, 1.0f);
        engine.prepare (128, 2, engineRate);

        // Source samples per engine sample: 1 at 48 kHz, about 1.088 at 44.1 kHz, 0.5 at 96 kHz.
        const auto ratio = 48000.0 / engineRate;
        std::set<int> picked;

        for (int change = 0; change < 400; ++change)
        {
            // Bands alternate between 1 and 2, so every iteration is a real change and starts a
            // new pick.
            engine.setSelectedBand (change % 2 + 1);
            const auto block = render (engine, 1, 128);

            float peak = 0.0f;
            int lastSounding = -1;

            for (int n = 0; n < 128; ++n)
            {
                const auto y = block.getSample (0, n);
                ASSERT_EQ (y, block.getSample (1, n));
                ASSERT_GE (y, 0.0f) << "change " << change << ", sample " << n;
                peak = std::max (peak, y);

                if (y != 0.0f)
                    lastSounding = n;
            }

            // Inverts valueOf. For example, a peak of 0.25 gives lround(8) - 1 = 7.
            const auto k = (int) std::lround (peak * 32.0f) - 1;
            ASSERT_TRUE (k >= 0 && k < numClips) << "change " << change << ": peak " << peak;
            picked.insert (k);

            // no sample louder than the picked clip, none after its length in engine samples
            for (int n = 0; n < 128; ++n)
                ASSERT_LE (block.getSample (0, n), valueOf (k) * (1.0f + 1.0e-6f)) << "change " << change << ", sample " << n;

            // Clip length in engine samples. For example, a 33-sample clip at 96 kHz lasts 66
            // samples.
            const auto expectedLength = lengthOf (k) / ratio;

            // At the clip's own rate the clip plays sample for sample, so its first and last
            // samples are exact.
            if (engineRate == 48000.0)
            {
                ASSERT_EQ (lastSounding, lengthOf (k) - 1) << "change " << change;
                ASSERT_EQ (block.getSample (0, 0), valueOf (k)) << "change " << change;
            }
            else
            {
                // Resampled playback may end up to two samples late, or one source sample plus two
                // samples early.
                ASSERT_LE (lastSounding, expectedLength + 2.0) << "change " << change;
                ASSERT_GE (lastSounding, expectedLength - 1.0 / ratio - 2.0) << "change " << change;
                ASSERT_EQ (block.getSample (0, 0), 0.0f) << "change " << change; // fresh interpolator history
            }
        }

        // In 400 picks every one of the 26 clips must turn up at least once.
        EXPECT_EQ ((int) picked.size(), numClips);
    }
}

TEST (BandEngine, AddClipRejectsClipsWithoutSamplesOrAValidRate)
{
    struct Case
    {
        int numChannels;
        int numSamples;
        double sampleRate;
    };

    // In order: no samples, no channels, a zero rate, a negative rate.
    const Case cases[] = {{1, 0, 48000.0}, {0, 16, 48000.0}, {1, 16, 0.0}, {2, 16, -44100.0}};

    BandEngine engine;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.numChannels << " channels, " << c.numSamples << " samples at " << c.sampleRate << " Hz");
        juce::AudioBuffer<float> clip (c.numChannels, c.numSamples);
        clip.clear();
        EXPECT_FALSE (engine.addClip (juce::dsp::AudioBlock<const float> (clip), c.sampleRate));
    }

    // nothing was stored: with the click silenced a band change stays silent
    engine.setArtefactAmounts (0.0f, 2.0f);
    engine.prepare (256, 2, 48000.0);
    engine.setSelectedBand (3);
    EXPECT_TRUE (isSilent (render (engine, 2, 256)));
}

TEST (BandEngine, TheTwentySixEmbeddedRecordingsDecodeAndAreAccepted)
{
    BandEngine engine;
    juce::AudioBuffer<float> buffer;

    for (int k = 1; k <= 26; ++k)
    {
        // Resource names run from FilterClick01_ogg to FilterClick26_ogg.
        const auto name = juce::String::formatted ("FilterClick%02d_ogg", k);
        SCOPED_TRACE (name);

        int size = 0;
        const auto* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);

        int numChannels = 0, numSamples = 0;
        double sampleRate = 0.0;
        // One buffer is reused with resizing allowed. After a longer clip it may stay larger than
        // the current one, which is why the clip view below uses the reported channel count and
        // length.
        ASSERT_TRUE (AudioClipLoader::readFromMemory (data, (size_t) size, buffer, numChannels, numSamples, sampleRate, true));
        EXPECT_GE (numChannels, 1);
        EXPECT_GT (numSamples, 0);
        EXPECT_EQ (sampleRate, 48000.0);

        // A view of just the reported channels and samples, not the whole reused buffer.
        const juce::dsp::AudioBlock<const float> clip (buffer.getArrayOfReadPointers(), (size_t) numChannels, 0, (size_t) numSamples);
        EXPECT_TRUE (engine.addClip (clip, sampleRate));
    }

    // the click silenced: what sounds after a change is a recording
    engine.setArtefactAmounts (0.0f, 2.0f);
    engine.prepare (512, 2, 96000.0);
    engine.setSelectedBand (1);
    // 40 blocks of 512 samples at 96 kHz, about 213 ms after the change.
    const auto output = render (engine, 40, 512);
    EXPECT_GT (energy (output), 0.0);

    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < output.getNumSamples(); ++n)
            ASSERT_TRUE (std::isfinite (output.getSample (c, n)));
}
