#pragma once

#include "TptSvf.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/**
    Synthesizes a short click on a channel each time it is retriggered: an impulse of a few
    samples and a burst of white noise, each through its own unit-peak band-pass, summed and
    scaled by a gain that ramps over 1 ms.

    prepare() allocates and runs on the preparing thread; retrigger(), process() and
    processSample() run on the audio thread, allocate nothing and take no lock.
*/
class ClickSynth
{
public:
    ClickSynth();

    /** Centre frequency in Hz and Q of the impulse's band-pass. */
    void setImpulseFilter (float hz, float q) noexcept;
    /** Length of the noise burst in seconds (rounded to whole samples), centre in Hz and Q of its band-pass. */
    void setNoiseBurst (float seconds, float hz, float q) noexcept;
    /** Length of the impulse in seconds, rounded to whole samples at the current rate. */
    void setImpulseLength (float seconds) noexcept;
    /** Gain of the click; every channel ramps there over 1 ms (jumps before the first prepare). */
    void setGain (float newGain) noexcept;

    /** Sizes the per-channel state for numChannels channels at sampleRate Hz and silences it. */
    void prepare (int blockSize, int numChannels, double newSampleRate);
    /** Clears the filters and countdowns and snaps every channel's gain to its target. */
    void reset() noexcept;

    /** Starts a click on channel (below the prepared channel count); ringing filters are not cleared. */
    void retrigger (int channel) noexcept;

    /** Adds the click to every prepared channel of block, in place. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;
    /** Adds the click to one sample of channel and returns it. */
    float processSample (int channel, float x) noexcept;

    /** Makes the noise reproducible (the generator is seeded randomly at construction). */
    void setRandomSeed (juce::int64 seed) noexcept { noiseGenerator.setSeed (seed); }

    int getImpulseSamples() const noexcept { return impulseSamples; }
    int getNoiseSamples() const noexcept { return noiseSamples; }

private:
    static int roundToSamples (double numSamples) noexcept;

    double sampleRate = 44100.0;
    std::vector<int> impulseRemaining;
    std::vector<int> noiseRemaining;
    float impulseSeconds = 1.0f / 44100.0f;
    float noiseSeconds = 0.1f;
    int impulseSamples = 1;
    int noiseSamples = 4410;
    TptSvf<float> impulseFilter;
    TptSvf<float> noiseFilter;
    juce::Random noiseGenerator;
    std::vector<juce::SmoothedValue<float>> channelGains;
    float gain = 1.0f;
};
