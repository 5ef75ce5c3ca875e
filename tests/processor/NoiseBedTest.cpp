#include "BinaryData.h"
#include "Quavel.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
/** The embedded recording decoded independently of the player. */
juce::AudioBuffer<float> decodeRecording()
{
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (BinaryData::Noise_flac, (size_t) BinaryData::Noise_flacSize, false), true));
    juce::AudioBuffer<float> recording ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&recording, 0, recording.getNumSamples(), 0, true, true);
    return recording;
}

struct NoiseBedFixture : ::testing::Test
{
    TempDataFolder dataFolder;
    std::unique_ptr<Quavel> processor;
    juce::MidiBuffer midi;

    /** A transparent processor whose player has its recording, read position at the start.
        The player holds its position while its gain is 0, so "Noise" is switched on only
        after the hand-over, by a second prepare that also lets every ramp jump to its target. */
    void prepare (bool noiseOn, double rate = 48000.0)
    {
        processor = std::make_unique<Quavel>();
        processor->frequencyParam->setValueNotifyingHost (0.0f);
        processor->softClipParam->setValueNotifyingHost (0.0f);
        processor->noiseParam->setValueNotifyingHost (0.0f);
        processor->prepareToPlay (rate, 512);

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
        while (!processor->playback.isPlaying() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            silentBlock (1);
        }

        processor->noiseParam->setValueNotifyingHost (noiseOn ? 1.0f : 0.0f);
        processor->prepareToPlay (rate, 512);
    }

    /** Processes one block of silence, returning it. */
    juce::AudioBuffer<float> silentBlock (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        processor->processBlock (buffer, midi);
        return buffer;
    }
};

// The chain's two gains at their centre: the geometric law in single precision.
float centreGain()
{
    const float s = 0.063096f, e = 15.848932f;
    return std::exp (std::log (s) + 0.5f * (std::log (e) - std::log (s)));
}
} // namespace

TEST_F (NoiseBedFixture, AddsTheRecordingAtItsDefaultLevelAndLoopsWithoutAStep)
{
    prepare (true);
    ASSERT_TRUE (processor->playback.isPlaying());

    const auto recording = decodeRecording();
    ASSERT_EQ (recording.getNumSamples(), 298092);
    ASSERT_EQ (recording.getNumChannels(), 2);

    // "Noise Volume" 50 %: 0.25 x 0.5^2, then "Output" at its centre.
    const float gain = 0.0625f * centreGain();
    // Play across the end of the recording and back into its start.
    const int total = recording.getNumSamples() + 2000;
    int position = 0;

    while (position < total)
    {
        const int n = std::min (512, total - position);
        auto block = silentBlock (n);

        for (int i = 0; i < n; ++i, ++position)
        {
            const int source = position % recording.getNumSamples();
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (block.getSample (ch, i), recording.getSample (ch, source) * gain, 1.0e-6f)
                    << "channel " << ch << " output sample " << position;
        }
    }
}

TEST_F (NoiseBedFixture, AddsNothingWhenOff)
{
    prepare (false);

    for (int block = 0; block < 20; ++block)
    {
        auto out = silentBlock (512);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (out.getMagnitude (ch, 0, 512), 0.0f);
    }
}

TEST_F (NoiseBedFixture, FollowsTheRecordingRateAtOtherHostRates)
{
    prepare (true, 44100.0);
    ASSERT_TRUE (processor->playback.isPlaying());

    const auto recording = decodeRecording();
    const float gain = 0.0625f * centreGain();
    const double increment = 48000.0 / 44100.0;
    auto block = silentBlock (512);

    // Output sample k reads the recording at k x 48000 / 44100, linearly interpolated.
    for (int i = 0; i < 512; ++i)
    {
        const double position = i * increment;
        const int j = (int) position;
        const double t = position - j;
        const float expected = (float) (recording.getSample (0, j) * (1.0 - t) + recording.getSample (0, j + 1) * t) * gain;
        ASSERT_NEAR (block.getSample (0, i), expected, 1.0e-6f) << i;
    }
}

TEST_F (NoiseBedFixture, ClosingWhileTheLoaderDecodesReturnsPromptly)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        processor = std::make_unique<Quavel>();
    processor.reset();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // Each close stops a decode in progress; no close waits out the forced stop.
    EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 2500);
}
