/*
 * Decodes an audio source into a float buffer. The file and memory entry points only wrap their
 * source in an input stream and pass it to readFromStream(). That function picks a reader from
 * JUCE's basic formats, reports the source's shape, fits either the buffer or the read length,
 * clears the buffer and reads.
 */
#include "AudioClipLoader.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace AudioClipLoader
{
bool readFromStream (std::unique_ptr<juce::InputStream> stream, juce::AudioBuffer<float>& buffer,
                     int& numChannels, int& numSamples, double& sampleRate, bool resizeBuffer)
{
    if (stream == nullptr)
        return false;

    juce::AudioFormatManager formatManager;
    formatManager.registerBasicFormats();

    // The reader takes over the stream. When no format recognises the data, the reader is null and
    // every output is left as it was.
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return false;

    numChannels = (int) reader->numChannels;
    sampleRate = reader->sampleRate;
    // A negative length becomes 0. A 60 s source at 48 kHz (2,880,000 samples) is cut to
    // maximumSamples.
    numSamples = (int) juce::jlimit ((juce::int64) 0, (juce::int64) maximumSamples, reader->lengthInSamples);

    // setSize takes the source's exact shape, so a buffer that was larger in the other dimension
    // shrinks there.
    if (resizeBuffer && (buffer.getNumSamples() < numSamples || buffer.getNumChannels() < numChannels))
        buffer.setSize (numChannels, numSamples);

    if (!resizeBuffer && buffer.getNumSamples() < numSamples)
        numSamples = buffer.getNumSamples();

    // An empty read succeeds without clearing the buffer.
    if (numSamples == 0)
        return true;

    buffer.clear();

    // Source channels past the buffer's channel count are not read.
    const auto channelsToRead = juce::jmin (numChannels, buffer.getNumChannels());
    return reader->read (buffer.getArrayOfWritePointers(), channelsToRead, 0, numSamples);
}

bool readFromFile (const juce::File& file, juce::AudioBuffer<float>& buffer,
                   int& numChannels, int& numSamples, double& sampleRate, bool resizeBuffer)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (!stream->openedOk())
        return false;

    return readFromStream (std::move (stream), buffer, numChannels, numSamples, sampleRate, resizeBuffer);
}

bool readFromMemory (const void* data, size_t size, juce::AudioBuffer<float>& buffer,
                     int& numChannels, int& numSamples, double& sampleRate, bool resizeBuffer)
{
    if (data == nullptr || size == 0)
        return false;

    return readFromStream (std::make_unique<juce::MemoryInputStream> (data, size, false),
                           buffer, numChannels, numSamples, sampleRate, resizeBuffer);
}
} // namespace AudioClipLoader
