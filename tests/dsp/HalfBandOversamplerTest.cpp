#include "HalfBandOversampler.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Design
{
    const char* name;
    float widthUp, stopbandDbUp, widthDown, stopbandDbDown;
};

// The processor's stages (7 sections up, 6 down), and a design whose way down has the
// shorter delayed path on the way down instead (4 sections up, 7 down).
constexpr Design designs[] = {
    {"processor", 0.05f, -90.0f, 0.05f, -80.0f},
    {"uneven", 0.1f, -60.0f, 0.05f, -90.0f},
};

constexpr size_t maxBlock = 300;
// Every length a host or the processor's chunking can give, including the prepared maximum.
constexpr size_t blockLengths[] = {1, 3, 64, 256, maxBlock, 17};

/** juce::dsp::Oversampling built as the processor built its oversamplers. */
std::unique_ptr<juce::dsp::Oversampling<float>> makeReference (int numStages, const Design& d)
{
    auto reference = std::make_unique<juce::dsp::Oversampling<float>> (2);

    if (numStages > 0)
    {
        reference->clearOversamplingStages();

        for (int stage = 0; stage < numStages; ++stage)
            reference->addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, d.widthUp, d.stopbandDbUp, d.widthDown, d.stopbandDbDown);

        reference->setUsingIntegerLatency (true);
    }

    return reference;
}

/** Seeded stereo noise (independent channels) plus, on the left, a sine near the top of the band. */
juce::AudioBuffer<float> makeInput (int numSamples)
{
    juce::AudioBuffer<float> input (2, numSamples);
    std::mt19937 random (1234);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (int i = 0; i < numSamples; ++i)
    {
        input.setSample (0, i, noise (random) + 0.4f * (float) std::sin (0.42 * juce::MathConstants<double>::twoPi * i));
        input.setSample (1, i, noise (random));
    }

    return input;
}

/** What the processor does between the two ways: a non-linear change, so the way down sees new content. */
void shapeInPlace (juce::dsp::AudioBlock<float> block)
{
    for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            block.setSample ((int) channel, (int) i, std::tanh (3.0f * block.getSample ((int) channel, (int) i)));
}

struct Difference
{
    float maxUp = 0.0f;
    float maxDown = 0.0f;
};

/** Runs both through the block lengths in turn after a reset and returns the largest differences. */
Difference compare (HalfBandOversampler& tested, juce::dsp::Oversampling<float>& reference, const juce::AudioBuffer<float>& input)
{
    tested.reset();
    reference.reset();

    juce::AudioBuffer<float> testedOut (input), referenceOut (input);
    Difference difference;
    int start = 0;

    for (size_t call = 0; start < input.getNumSamples(); ++call)
    {
        const int length = std::min ((int) blockLengths[call % std::size (blockLengths)], input.getNumSamples() - start);
        juce::dsp::AudioBlock<float> testedBlock = juce::dsp::AudioBlock<float> (testedOut).getSubBlock ((size_t) start, (size_t) length);
        juce::dsp::AudioBlock<float> referenceBlock = juce::dsp::AudioBlock<float> (referenceOut).getSubBlock ((size_t) start, (size_t) length);

        auto testedUp = tested.processSamplesUp (testedBlock);
        auto referenceUp = reference.processSamplesUp (referenceBlock);
        EXPECT_EQ (testedUp.getNumSamples(), referenceUp.getNumSamples());
        EXPECT_EQ (testedUp.getNumChannels(), (size_t) 2);

        for (int channel = 0; channel < 2; ++channel)
            for (size_t i = 0; i < referenceUp.getNumSamples(); ++i)
                difference.maxUp = std::max (difference.maxUp, std::abs (testedUp.getSample (channel, (int) i) - referenceUp.getSample (channel, (int) i)));

        shapeInPlace (testedUp);
        shapeInPlace (referenceUp);
        tested.processSamplesDown (testedBlock);
        reference.processSamplesDown (referenceBlock);
        start += length;
    }

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            difference.maxDown = std::max (difference.maxDown, std::abs (testedOut.getSample (channel, i) - referenceOut.getSample (channel, i)));

    return difference;
}

struct LevelCase
{
    const char* name;
    /** The level asked for; with forcedLevel set, the one simd::chosenLevel() gives under it. */
    simd::Level level;
    /** QUAVEL_SIMD for the test, or nullptr. */
    const char* forcedLevel;
    simd::Level expectedLevel;
    // The baseline computes the reference's operations in order: equal to the last bit. Fused
    // sections round differently, by up to 1.1e-6 on these signals of order 1; one coefficient
    // off by a relative 1e-4 already moves the output by 3e-5, and swapped channels or a
    // dropped section by order 1.
    float tolerance;
};

constexpr LevelCase levelCases[] = {
    {"SSE2", simd::Level::sse2, nullptr, simd::Level::sse2, 0.0f},
    {"AVX2", simd::Level::avx2, nullptr, simd::Level::avx2, 5.0e-6f},
    {"ChosenWithTheBaselineForced", simd::Level::avx2, "sse2", simd::Level::sse2, 0.0f},
};

void PrintTo (const LevelCase& levelCase, std::ostream* os)
{
    *os << levelCase.name;
}

class HalfBandOversamplerLevels : public ::testing::TestWithParam<LevelCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().expectedLevel == simd::Level::avx2 && simd::detectedLevel() != simd::Level::avx2)
            GTEST_SKIP() << "this processor lacks AVX2 or FMA";

        if (GetParam().forcedLevel != nullptr)
        {
            forced.emplace ("QUAVEL_SIMD", GetParam().forcedLevel);
            level = simd::chosenLevel();
        }
    }

    /** Prepares an oversampler on the case's level and checks that it took it. */
    void initProcessing (HalfBandOversampler& tested, size_t maxSamples)
    {
        tested.initProcessing (maxSamples, level);
        EXPECT_EQ (tested.getLevel(), GetParam().expectedLevel);
    }

    std::optional<ScopedEnvironment> forced;
    simd::Level level = GetParam().level;
};
} // namespace

TEST_P (HalfBandOversamplerLevels, MatchesJuceOversamplingForEveryFactorAndBlockLength)
{
    const auto input = makeInput (4000);

    for (const auto& design : designs)
    {
        for (int numStages = 0; numStages <= HalfBandOversampler::maxStages; ++numStages)
        {
            SCOPED_TRACE (std::string (design.name) + " design, factor " + std::to_string (1 << numStages));
            HalfBandOversampler tested (numStages, design.widthUp, design.stopbandDbUp, design.widthDown, design.stopbandDbDown);
            auto reference = makeReference (numStages, design);
            initProcessing (tested, maxBlock);
            reference->initProcessing (maxBlock);

            EXPECT_EQ (tested.getLatencyInSamples(), reference->getLatencyInSamples());
            EXPECT_EQ (tested.getOversamplingFactor(), reference->getOversamplingFactor());

            // Warm both up on other audio first, so that reset() must really clear everything.
            compare (tested, *reference, makeInput (700));
            const auto difference = compare (tested, *reference, input);
            EXPECT_LE (difference.maxUp, GetParam().tolerance);
            EXPECT_LE (difference.maxDown, GetParam().tolerance);
        }
    }
}

TEST_P (HalfBandOversamplerLevels, KeepsTheChannelsApart)
{
    for (int numStages = 0; numStages <= HalfBandOversampler::maxStages; ++numStages)
    {
        for (int silent = 0; silent < 2; ++silent)
        {
            SCOPED_TRACE ("factor " + std::to_string (1 << numStages) + ", silent channel " + std::to_string (silent));
            HalfBandOversampler tested (numStages, 0.05f, -90.0f, 0.05f, -80.0f);
            initProcessing (tested, 256);

            auto buffer = makeInput (256);
            buffer.clear (silent, 0, 256);
            juce::dsp::AudioBlock<float> block (buffer);
            auto up = tested.processSamplesUp (block);
            float upPeak = 0.0f, upSilentPeak = 0.0f;

            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                upPeak = std::max (upPeak, std::abs (up.getSample (1 - silent, (int) i)));
                upSilentPeak = std::max (upSilentPeak, std::abs (up.getSample (silent, (int) i)));
            }

            tested.processSamplesDown (block);
            EXPECT_GT (upPeak, 0.1f);
            EXPECT_EQ (upSilentPeak, 0.0f);
            EXPECT_GT (buffer.getMagnitude (1 - silent, 0, 256), 0.1f);
            EXPECT_EQ (buffer.getMagnitude (silent, 0, 256), 0.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EveryLevel, HalfBandOversamplerLevels, ::testing::ValuesIn (levelCases), [] (const ::testing::TestParamInfo<LevelCase>& levelCase)
                          { return std::string (levelCase.param.name); });
