#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>

/**
    Decodes a whole audio file (any of JUCE's basic formats, Ogg Vorbis included) into a
    juce::AudioBuffer<float>, at most maximumSamples samples per channel.

    Each call builds its own format manager and allocates: any thread, never the audio thread.
*/
namespace AudioClipLoader
{
/** Longest clip read, in samples per channel (40 s at 48 kHz); longer sources are cut. */
constexpr int maximumSamples = 1920000;

/**
    Decodes stream (taking ownership of it) into buffer and reports the source's channel count,
    the number of samples read per channel and its sample rate in Hz.

    With resizeBuffer true a buffer with too few channels or samples is resized (dropping its
    content); with false the length read is cut to the buffer's length. The buffer is cleared
    before the read, so samples past numSamples are zero.

    Returns false when the source is not a recognised audio file (every output untouched) or
    when the read itself fails (the outputs then describe the source, the buffer is unreliable).
*/
bool readFromStream (std::unique_ptr<juce::InputStream> stream, juce::AudioBuffer<float>& buffer,
                     int& numChannels, int& numSamples, double& sampleRate, bool resizeBuffer);

/** readFromStream() on a file. */
bool readFromFile (const juce::File& file, juce::AudioBuffer<float>& buffer,
                   int& numChannels, int& numSamples, double& sampleRate, bool resizeBuffer);

/** readFromStream() on size bytes at data, which are not copied and must outlive the call. */
bool readFromMemory (const void* data, size_t size, juce::AudioBuffer<float>& buffer,
                     int& numChannels, int& numSamples, double& sampleRate, bool resizeBuffer);
} // namespace AudioClipLoader
