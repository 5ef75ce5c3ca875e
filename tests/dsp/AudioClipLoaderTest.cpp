/*
 * Checks AudioClipLoader::readFromMemory against WAV files built in memory. makeWav renders a
 * per-channel, per-sample function into a 32-bit float WAV held in a MemoryBlock. ramp gives
 * deterministic values that each test can recompute for any channel and sample. Each test passes a
 * buffer, channel count, length and rate by reference, plus a flag that lets the loader resize the
 * buffer. The tests then check the reported layout, exact sample values, the length cap, the reuse
 * of a larger buffer, and that a failed read leaves every output as it was.
 */
#include "AudioClipLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A 32-bit float WAV file in memory holding numChannels channels of value (channel, n). */
template <typename Function>
juce::MemoryBlock makeWav (int numChannels, int numSamples, double sampleRate, Function value)
{
    // The clip is filled sample by sample from value, so a test can compute the expected sample at
    // any index from the same function.
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int n = 0; n < numSamples; ++n)
            audio.setSample (c, n, value (c, n));

    juce::MemoryBlock data;
    juce::WavAudioFormat wav;
    // At 32 bits per sample the WAV writer stores floats, so samples read back unchanged and the
    // tests can compare them with exact equality.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (data, false), sampleRate, (unsigned int) numChannels, 32, {}, 0));

    // A missing writer marks the test failed but still returns the empty block, which the
    // following read is then expected to reject.
    if (writer == nullptr)
        ADD_FAILURE() << "no WAV writer";
    else
        writer->writeFromAudioSampleBuffer (audio, 0, numSamples);

    writer.reset(); // flushes the header into data
    return data;
}

float ramp (int channel, int n)
{
    // Values lie in [-0.5, 0.5) and step by 13 modulo 101, with channels offset by 5. For example,
    // channel 0 at n = 8 gives 104 % 101 = 3, so the value is 3 / 101 - 0.5 ≈ -0.470. Neighbouring
    // samples and channels therefore differ.
    return (float) ((n * 13 + channel * 5) % 101) / 101.0f - 0.5f;
}
} // namespace

TEST (AudioClipLoader, MonoRecordingReportsItsLayoutAndSamples)
{
    const auto wav = makeWav (1, 4800, 48000.0, ramp);

    juce::AudioBuffer<float> buffer;
    int numChannels = 0, numSamples = 0;
    double sampleRate = 0.0;

    ASSERT_TRUE (AudioClipLoader::readFromMemory (wav.getData(), wav.getSize(), buffer, numChannels, numSamples, sampleRate, true));
    EXPECT_EQ (numChannels, 1);
    EXPECT_EQ (numSamples, 4800);
    EXPECT_EQ (sampleRate, 48000.0);

    for (int n = 0; n < 4800; ++n)
        ASSERT_EQ (buffer.getSample (0, n), ramp (0, n)) << "sample " << n;
}

// A read into a buffer already enlarged by a longer clip keeps its 2 x 3000 size. It zeroes what
// the shorter clip does not cover and reports only the shorter clip's layout.
TEST (AudioClipLoader, ShorterRecordingKeepsTheEnlargedBufferWithZerosAfterIt)
{
    const auto longer = makeWav (2, 3000, 44100.0, ramp);
    const auto shorter = makeWav (1, 1000, 48000.0, ramp);

    juce::AudioBuffer<float> buffer;
    int numChannels = 0, numSamples = 0;
    double sampleRate = 0.0;

    ASSERT_TRUE (AudioClipLoader::readFromMemory (longer.getData(), longer.getSize(), buffer, numChannels, numSamples, sampleRate, true));
    ASSERT_TRUE (AudioClipLoader::readFromMemory (shorter.getData(), shorter.getSize(), buffer, numChannels, numSamples, sampleRate, true));

    EXPECT_EQ (buffer.getNumChannels(), 2);
    EXPECT_EQ (buffer.getNumSamples(), 3000);
    EXPECT_EQ (numChannels, 1);
    EXPECT_EQ (numSamples, 1000);
    EXPECT_EQ (sampleRate, 48000.0);

    for (int n = 0; n < 3000; ++n)
    {
        ASSERT_EQ (buffer.getSample (0, n), n < 1000 ? ramp (0, n) : 0.0f) << "sample " << n;
        ASSERT_EQ (buffer.getSample (1, n), 0.0f) << "sample " << n;
    }
}

TEST (AudioClipLoader, LengthIsCutToTheCapOrToAFixedBuffer)
{
    struct Case
    {
        int sourceSamples;
        bool resizeBuffer;
        int bufferSamples;
        int expectedSamples;
    };

    // Case 1: two million samples with resizing allowed are cut to maximumSamples. Case 2: a fixed
    // 500-sample buffer takes only 500. Case 3: a fixed 4000-sample buffer takes the whole 2000.
    const Case cases[] = {
        {2000000, true, 0, AudioClipLoader::maximumSamples},
        {2000, false, 500, 500},
        {2000, false, 4000, 2000},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sourceSamples << " samples into " << c.bufferSamples << (c.resizeBuffer ? ", resized" : ", fixed"));

        const auto wav = makeWav (1, c.sourceSamples, 48000.0, ramp);
        juce::AudioBuffer<float> buffer (1, c.bufferSamples);
        int numChannels = 0, numSamples = 0;
        double sampleRate = 0.0;

        ASSERT_TRUE (AudioClipLoader::readFromMemory (wav.getData(), wav.getSize(), buffer, numChannels, numSamples, sampleRate, c.resizeBuffer));
        EXPECT_EQ (numSamples, c.expectedSamples);
        EXPECT_GE (buffer.getNumSamples(), numSamples);
        // The last reported sample equals the source at the same index, so the cut keeps the start
        // of the recording unchanged.
        EXPECT_EQ (buffer.getSample (0, numSamples - 1), ramp (0, numSamples - 1));
    }
}

TEST (AudioClipLoader, GarbageBytesFailAndLeaveEveryOutputAsItWas)
{
    std::vector<unsigned char> garbage (4096);
    // A fixed seed gives the same garbage on every run.
    juce::Random random (1234);

    for (auto& byte : garbage)
        byte = (unsigned char) random.nextInt (256);

    juce::AudioBuffer<float> buffer (1, 8);
    buffer.clear();
    buffer.setSample (0, 3, 0.5f);
    int numChannels = -1, numSamples = -1;
    double sampleRate = -1.0;

    EXPECT_FALSE (AudioClipLoader::readFromMemory (garbage.data(), garbage.size(), buffer, numChannels, numSamples, sampleRate, true));
    // A null pointer with size 0 must also fail.
    EXPECT_FALSE (AudioClipLoader::readFromMemory (nullptr, 0, buffer, numChannels, numSamples, sampleRate, true));
    // The sentinel values -1 and the marked sample 0.5 show that neither failed read wrote to any
    // output.
    EXPECT_EQ (numChannels, -1);
    EXPECT_EQ (numSamples, -1);
    EXPECT_EQ (sampleRate, -1.0);
    EXPECT_EQ (buffer.getNumSamples(), 8);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5f);
}
