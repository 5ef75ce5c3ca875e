/*
 * Adds a click to each channel's audio. retrigger() loads two countdowns for a channel. While they
 * run, each sample feeds 1.0 into the impulse band-pass and centred white noise into the noise
 * band-pass. The two filter outputs are summed, scaled by that channel's smoothed gain and added
 * to the input. prepare() sizes the per-channel vectors, re-derives the sample counts from the
 * stored seconds and then calls reset(). process() skips channels that are idle, advancing only
 * their gain ramp.
 */
#include "ClickSynth.h"

#include <cmath>

namespace
{
constexpr int unitPeakBandpass = 2;
}

ClickSynth::ClickSynth()
{
    for (auto* filter : {&impulseFilter, &noiseFilter})
    {
        filter->setType (unitPeakBandpass);
        filter->setCutoff (1000.0f);
        filter->setResonance (0.70710677f);
    }

    noiseGenerator.setSeedRandomly();
}

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4; zero, negative and NaN lengths give 0
// because the comparison fails.
int ClickSynth::roundToSamples (double numSamples) noexcept
{
    // nearest integer, halves to even
    return numSamples > 0.0 ? (int) std::lrint (numSamples) : 0;
}

void ClickSynth::setImpulseFilter (float hz, float q) noexcept
{
    impulseFilter.setCutoff (hz);
    impulseFilter.setResonance (q);
}

void ClickSynth::setNoiseBurst (float seconds, float hz, float q) noexcept
{
    noiseSeconds = seconds;
    noiseSamples = roundToSamples ((double) seconds * sampleRate);
    noiseFilter.setCutoff (hz);
    noiseFilter.setResonance (q);
}

void ClickSynth::setImpulseLength (float seconds) noexcept
{
    impulseSeconds = seconds;
    impulseSamples = roundToSamples ((double) seconds * sampleRate);
}

void ClickSynth::setGain (float newGain) noexcept
{
    gain = newGain;

    // Before the first prepare() this vector is empty, so only the stored gain changes and reset()
    // later snaps every channel to it.
    for (auto& channelGain : channelGains)
        channelGain.setTargetValue (newGain);
}

void ClickSynth::prepare (int blockSize, int numChannels, double newSampleRate)
{
    juce::ignoreUnused (blockSize);
    sampleRate = newSampleRate;

    const auto channels = (size_t) juce::jmax (0, numChannels);
    impulseRemaining.assign (channels, 0);
    noiseRemaining.assign (channels, 0);

    // Gains are rebuilt only when the channel count changes; reset() below snaps them all to the
    // stored gain either way.
    if (channelGains.size() != channels)
    {
        channelGains.assign (channels, juce::SmoothedValue<float>{});

        for (auto& channelGain : channelGains)
            channelGain.setCurrentAndTargetValue (gain);
    }

    impulseFilter.prepare (blockSize, juce::jmax (1, numChannels), newSampleRate);
    noiseFilter.prepare (blockSize, juce::jmax (1, numChannels), newSampleRate);

    // Here the counts round up, so 2.5 samples become 3 where setImpulseLength() would give 2.
    impulseSamples = (int) std::ceil ((double) impulseSeconds * newSampleRate);
    noiseSamples = (int) std::ceil ((double) noiseSeconds * newSampleRate);

    reset();
}

void ClickSynth::reset() noexcept
{
    impulseFilter.reset();
    noiseFilter.reset();

    std::fill (impulseRemaining.begin(), impulseRemaining.end(), 0);
    std::fill (noiseRemaining.begin(), noiseRemaining.end(), 0);

    for (auto& channelGain : channelGains)
    {
        // Sets the 1 ms ramp length at the current rate before snapping, so later setGain() calls
        // ramp over 1 ms.
        channelGain.reset (sampleRate, 0.001);
        channelGain.setCurrentAndTargetValue (gain);
    }
}

void ClickSynth::retrigger (int channel) noexcept
{
    if (!juce::isPositiveAndBelow (channel, (int) impulseRemaining.size()))
        return;

    // A retrigger during a click restarts both countdowns, and the filters keep ringing from their
    // current state.
    impulseRemaining[(size_t) channel] = impulseSamples;
    noiseRemaining[(size_t) channel] = noiseSamples;
}

float ClickSynth::processSample (int channel, float x) noexcept
{
    // channel is not range-checked here and must be below the prepared channel count.
    const auto c = (size_t) channel;
    float impulse = 0.0f;

    if (impulseRemaining[c] > 0)
    {
        --impulseRemaining[c];
        impulse = 1.0f;
    }

    const auto a = impulseFilter.processSample (impulse, channel);

    float noise = 0.0f;

    if (noiseRemaining[c] > 0)
    {
        --noiseRemaining[c];
        // nextFloat() lies in [0, 1), so the noise lies in [-0.5, 0.5) and is centred on zero.
        noise = noiseGenerator.nextFloat() - 0.5f;
    }

    // Both filters run on every sample, even with zero input, so their ringing decays past the end
    // of the countdowns.
    const auto b = noiseFilter.processSample (noise, channel);

    return x + (a + b) * channelGains[c].getNextValue();
}

void ClickSynth::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Block channels past the prepared count are left untouched.
    const auto numChannels = juce::jmin (block.getNumChannels(), impulseRemaining.size());
    const auto numSamples = block.getNumSamples();

    // Once nothing is triggered, ringing below -160 dB is dropped: the filters' states would
    // otherwise settle on a tiny constant that never decays to zero.
    bool isTriggered = false;
    for (size_t c = 0; c < numChannels; ++c)
        isTriggered = isTriggered || impulseRemaining[c] > 0 || noiseRemaining[c] > 0;

    if (!isTriggered)
    {
        impulseFilter.snapToZero();
        noiseFilter.snapToZero();
    }

    for (size_t c = 0; c < numChannels; ++c)
    {
        // With nothing triggered and both filters at rest the click adds exactly nothing: only
        // the gain ramp moves on.
        if (impulseRemaining[c] == 0 && noiseRemaining[c] == 0 && impulseFilter.isChannelAtRest ((int) c) && noiseFilter.isChannelAtRest ((int) c))
        {
            channelGains[c].skip ((int) numSamples);
            continue;
        }

        auto* samples = block.getChannelPointer (c);

        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = processSample ((int) c, samples[i]);
    }
}
