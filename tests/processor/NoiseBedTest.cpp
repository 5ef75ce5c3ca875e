#include "BinaryData.h"
#include "Quavel.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <atomic>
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

TEST_F (NoiseBedFixture, LoopsAt44100HzSampleBySampleAcrossTheWrap)
{
    prepare (true, 44100.0);
    ASSERT_TRUE (processor->playback.isPlaying());

    const auto recording = decodeRecording();
    const int length = recording.getNumSamples();
    const float gain = 0.0625f * centreGain();
    const double increment = 48000.0 / 44100.0;

    // At this rate the read position at the wrap has a fraction, so the last sample of the
    // recording is interpolated with the first.
    const int wrapOutput = (int) std::ceil (length / increment);
    const int total = wrapOutput + 4000;
    double position = 0.0;
    int output = 0;
    int interpolatedAcrossTheWrap = 0;

    while (output < total)
    {
        const int n = std::min (512, total - output);
        const auto block = silentBlock (n);

        for (int k = 0; k < n; ++k, ++output)
        {
            const int i = (int) position;
            const int j = i + 1 >= length ? i + 1 - length : i + 1;
            const float t = (float) (position - i);
            interpolatedAcrossTheWrap += j < i && t > 0.0f ? 1 : 0;

            if (output > wrapOutput - 4000)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float expected = (float) (recording.getSample (ch, i) * (1.0 - t) + recording.getSample (ch, j) * (double) t) * gain;
                    ASSERT_NEAR (block.getSample (ch, k), expected, 1.0e-6f) << "channel " << ch << " output sample " << output;
                }

            position += increment;
            if (position >= length)
                position -= length;
        }
    }

    EXPECT_EQ (interpolatedAcrossTheWrap, 1);
}

TEST_F (NoiseBedFixture, NoiseAndNoiseVolumeRampOverTenMillisecondsWhileAudioRuns)
{
    struct Case
    {
        const char* name;
        bool noiseOn;
        float volume;
        float targetGain;
    };
    // From "Noise" on at 50 % (0.25 x 0.5^2 = 0.0625).
    const Case cases[] = {
        {"Noise Volume up to 100 %", true, 1.0f, 0.25f},
        {"Noise Volume down to 20 %", true, 0.2f, 0.01f},
        {"Noise off", false, 0.5f, 0.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prepare (true);
        ASSERT_TRUE (processor->playback.isPlaying());

        const auto recording = decodeRecording();
        const int rampSamples = 480; // 10 ms at 48 kHz
        int position = 0;

        const auto expectBlock = [&] (int numSamples, auto gainAt)
        {
            const auto block = silentBlock (numSamples);

            for (int k = 0; k < numSamples; ++k)
            {
                const float g = gainAt (k);

                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_NEAR (block.getSample (ch, k), g > 0.0f ? recording.getSample (ch, position) * g * centreGain() : 0.0f, 1.0e-6f)
                        << "sample " << k;

                // The read position holds while the gain is 0.
                position += g > 0.0f ? 1 : 0;
            }
        };

        expectBlock (512, [] (int)
                     { return 0.0625f; });

        processor->noiseVolumeParam->setValueNotifyingHost (c.volume);
        processor->noiseParam->setValueNotifyingHost (c.noiseOn ? 1.0f : 0.0f);

        expectBlock (1024, [&] (int k)
                     { return k + 1 >= rampSamples ? c.targetGain : 0.0625f + (float) (k + 1) * ((c.targetGain - 0.0625f) / (float) rampSamples); });
    }
}

TEST_F (NoiseBedFixture, ClosingWhileTheLoaderDecodesReturnsPromptly)
{
    // A recording that takes seconds to decode, so that every close comes while it still runs.
    struct SlowReader : juce::AudioFormatReader
    {
        explicit SlowReader (std::atomic<int>& reads)
            : juce::AudioFormatReader (nullptr, "slow"), numReads (reads)
        {
            sampleRate = 48000.0;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            numChannels = 2;
            lengthInSamples = 48000 * 60;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64, int numSamples) override
        {
            ++numReads;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destChannels[ch] != nullptr)
                    std::fill_n (destChannels[ch] + startOffsetInDestBuffer, numSamples, 0);

            return true;
        }

        std::atomic<int>& numReads;
    };

    for (int close = 0; close < 3; ++close)
    {
        SCOPED_TRACE (close);
        std::atomic<int> reads{0};
        auto player = std::make_unique<tavrin::Playback>();
        player->setReader (new SlowReader (reads));
        player->requestStart();

        while (reads.load() < 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto start = std::chrono::steady_clock::now();
        player.reset();
        const auto elapsed = std::chrono::steady_clock::now() - start;

        // The decode would run for seconds, and a stop that waits for it gives up after one.
        EXPECT_LT (std::chrono::duration_cast<std::chrono::milliseconds> (elapsed).count(), 600);
    }
}
