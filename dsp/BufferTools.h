#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Stereo buffer operations on the first two channels. Allocation-free; any thread. */
class BufferTools
{
public:
    /** dst += src on channels 0 and 1 over numSamples samples; marks both buffers as holding data. */
    void addStereo (juce::AudioBuffer<float>& dst, const juce::AudioBuffer<float>& src, int numSamples) const noexcept
    {
        dst.setNotClear();
        const_cast<juce::AudioBuffer<float>&> (src).setNotClear();

        if (numSamples < 1)
            return;

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::add (dst.getWritePointer (ch), src.getReadPointer (ch), numSamples);
    }

private:
    // Constants the maker's buffer class carries; none of the stereo operations reads them.
    [[maybe_unused]] double firstConstant = 993.0 / 880.0;
    [[maybe_unused]] double secondConstant = 89.0 / 880.0;
};
