#pragma once

#include "LinearSmoother.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A two-channel delay of a whole number of samples (up to 131071), used to line the dry
    signal up with the oversampled path. The delay follows its target over 441 samples,
    reading the truncated delay per sample. process() is allocation-free; audio thread.
*/
class LatencyDelayLine
{
public:
    LatencyDelayLine()
    {
        buffer.setSize (2, size);
        buffer.clear();
    }

    /** Sets the delay in samples that the line ramps to. */
    void setDelayTarget (float delaySamples) noexcept
    {
        delay.setTargetValue (juce::jlimit (0.0f, (float) mask, delaySamples));
    }

    /** Delays channels 0 and 1 of the first numSamples samples of block in place. */
    void process (float* left, float* right, int numSamples) noexcept
    {
        process (left, right, left, right, numSamples);
    }

    /**
        Writes numSamples delayed samples of the stereo input to the output; the output may be
        the input itself, or may not overlap it at all.
    */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
    {
        auto* bufferLeft = buffer.getWritePointer (0);
        auto* bufferRight = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const int w = writePosition - 1 - i;
            bufferLeft[w & mask] = inLeft[i];
            bufferRight[w & mask] = inRight[i];

            const int d = (int) delay.getNextValue();
            outLeft[i] = bufferLeft[(d + w) & mask];
            outRight[i] = bufferRight[(d + w) & mask];
        }

        writePosition = (writePosition - numSamples) & mask;
    }

    float getDelayTarget() const noexcept { return delay.getTargetValue(); }

private:
    static constexpr int size = 131072;
    static constexpr int mask = size - 1;

    juce::AudioBuffer<float> buffer;
    int writePosition = mask;
    LinearSmoother delay;
};
