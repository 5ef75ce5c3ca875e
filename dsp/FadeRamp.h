#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    A gain ramp between bound and 1 used by crossfades: rising ramps go from bound up to 1,
    falling ramps from 1 down to bound, by increment per sample. Audio thread only.
*/
struct FadeRamp
{
    float increment = 1.0f / 441.0f;
    float value = 1.0f;
    float bound = 0.0f;
    int falling = 0;

    bool isFinished() const noexcept
    {
        return falling != 0 ? value <= bound : value >= 1.0f;
    }

    /** Starts the ramp again: at 1 when it falls, at its bound when it rises. */
    void restart() noexcept
    {
        value = falling != 0 ? 1.0f : bound;
    }

    /** Multiplies every channel of the first numSamples samples by the ramp, advancing it. */
    void apply (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        const int numChannels = buffer.getNumChannels();
        auto* const* channels = buffer.getArrayOfWritePointers();

        for (int i = 0; i < numSamples; ++i)
        {
            if (falling != 0)
            {
                if (value < bound)
                    value = bound;

                for (int ch = 0; ch < numChannels; ++ch)
                    channels[ch][i] *= value;

                value -= increment;
            }
            else
            {
                if (value < 1.0f)
                    for (int ch = 0; ch < numChannels; ++ch)
                        channels[ch][i] *= value;

                value += increment;
            }
        }
    }
};
