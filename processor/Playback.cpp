/*
 * Decodes a recording into memory on a background thread, then mixes it, looped, into the audio
 * stream one sample at a time. requestStart() resets the flags, sets loadState to 2 and starts
 * run(), which decodes the file in chunks through loadBuffer() and publishes the result with a
 * release store of loadFinished. On the audio thread, updateLoadState() picks that flag up with an
 * acquire load, rewinds and starts playback, and then sets loadState to 0. renderSample()
 * interpolates between neighbouring frames and advances by increment.
 */
#include "Playback.h"

namespace tavrin
{
namespace
{
constexpr int decodeChunkSamples = 16384;
constexpr int stopTimeoutMs = 1000;
} // namespace

Playback::Playback()
    : juce::Thread ("FilePlaybackThread")
{
    formatManager.registerBasicFormats();
    gain.setCurrentAndTargetValue (1.0f);
    pan.setCurrentAndTargetValue (0.5f);
}

Playback::~Playback()
{
    if (isThreadRunning())
        stopThread (stopTimeoutMs);
}

void Playback::setReader (juce::AudioFormatReader* newReader)
{
    jassert (!isThreadRunning());
    reader.reset (newReader);
}

void Playback::requestStart()
{
    // The loader is started here, on the caller's thread: starting a thread allocates and
    // must not happen on the audio thread.
    if (isThreadRunning())
        stopThread (stopTimeoutMs);

    playing = false;
    loadFinished = false;
    loadSucceeded = false;
    looping = true;
    loadState = 2;
    startThread (juce::Thread::Priority::low);
}

void Playback::run()
{
    if (threadShouldExit())
        return;

    // If filePath names no existing file, the reader given to setReader() stays and is decoded
    // instead.
    const juce::File file (juce::File::isAbsolutePath (filePath) ? juce::File (filePath) : juce::File());

    if (file.existsAsFile())
    {
        reader.reset (formatManager.createReaderFor (file));
    }

    loadSucceeded.store (!threadShouldExit() && loadBuffer(), std::memory_order_relaxed);
    loadFinished.store (true, std::memory_order_release);
}

bool Playback::loadBuffer()
{
    // Rejects a missing or empty reader, and any length beyond int, because AudioBuffer sizes are
    // int.
    if (reader == nullptr || reader->lengthInSamples < 1 || reader->numChannels < 1 || reader->sampleRate <= 0.0 || reader->lengthInSamples > std::numeric_limits<int>::max())
        return false;

    const int channels = (int) reader->numChannels;
    const int samples = (int) reader->lengthInSamples;
    buffer.setSize (channels, samples);
    buffer.clear();

    // Decoded in pieces so that closing the plug-in never waits for a whole decode.
    for (int start = 0; start < samples; start += decodeChunkSamples)
    {
        if (threadShouldExit())
            return false;

        // Each chunk lands at the same offset in the buffer: 40000 samples are read as 16384,
        // 16384 and 7232.
        const int count = juce::jmin (decodeChunkSamples, samples - start);
        reader->read (&buffer, start, count, start, true, channels > 1);
    }

    fileRate = reader->sampleRate;
    numChannels = channels;
    length = samples;
    return true;
}

void Playback::updateIncrement() noexcept
{
    // A 48000 Hz file played at 44100 Hz with speed 1 gives an increment of about 1.088. The
    // negated test also floors a NaN or a zero to 0.001.
    rateRatio = fileRate / processorRate;
    increment = rateRatio * speed;

    if (!(increment > 0.001))
        increment = 0.001;
}

void Playback::updateLoadState() noexcept
{
    if (loadState == 2 && loadFinished.load (std::memory_order_acquire))
    {
        // The buffer, its length, channels and rate were published by the loader's release store.
        if (loadSucceeded.load (std::memory_order_relaxed))
        {
            position = 0.0;
            updateIncrement();
            playing = true;
        }

        // Any state other than 2 keeps the flags from being read again until the next
        // requestStart().
        loadState = 0;
    }
}

void Playback::renderSample (float& left, float& right) noexcept
{
    updateLoadState();

    if (!playing || numChannels < 1)
        return;

    const float g = gain.getNextValue();

    if (g <= 0.0f)
        return;

    const float* source0 = buffer.getReadPointer (0);
    // A mono recording reads channel 0 for both sides.
    const float* source1 = buffer.getReadPointer (numChannels > 1 ? 1 : 0);

    const int i = (int) position;
    int j = i + 1;
    const auto t = (float) (position - i);

    // On the last frame, j wraps to frame 0 when looping, so the loop seam blends toward the
    // start. Without looping, the sample is skipped.
    if (j >= length)
    {
        if (!looping)
        {
            finished = true;
            return;
        }

        finished = false;
        j -= length;
    }

    const double sL = source0[i] * (1.0 - t) + source0[j] * (double) t;
    const double sR = source1[i] * (1.0 - t) + source1[j] * (double) t;

    left += (float) (sL * g);
    right += (float) (sR * g);

    const float p = pan.getNextValue();

    // Pan scales the whole of left or right, including what the caller had already put there. For
    // example, 0.25 halves the right side, and 0.5 leaves both sides unchanged.
    if (p < 0.5f)
        right *= 2.0f * p;
    else
        left *= 2.0f * (1.0f - p);

    position += increment;

    if (position >= length)
    {
        // Subtracting the length, rather than setting the position to zero, keeps the fractional
        // part, so the pitch stays even across the seam.
        if (looping)
        {
            position -= length;
            finished = false;
        }
        else
        {
            finished = true;
        }
    }
}

void Playback::renderBlock (float* left, float* right, int numSamples) noexcept
{
    // With no load to pick up, a silent or stopped player would return from every sample
    // without touching anything.
    const bool isSilent = !playing || numChannels < 1 || (!gain.isSmoothing() && gain.getTargetValue() <= 0.0f);

    if (loadState != 2 && isSilent)
        return;

    for (int i = 0; i < numSamples; ++i)
        renderSample (left[i], right[i]);
}

void Playback::prepare (double rate) noexcept
{
    processorRate = rate;
    speed = (double) (float) speed;

    if (playing)
        updateIncrement();

    // Both smoothers ramp over 10 ms at the new rate.
    gain.reset (rate, 0.01);
    pan.reset (rate, 0.01);
}

void Playback::setGain (float newGain, bool immediately) noexcept
{
    if (immediately)
        gain.setCurrentAndTargetValue (newGain);
    else
        gain.setTargetValue (newGain);
}
} // namespace tavrin
