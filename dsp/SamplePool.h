#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

/**
    Stores short recordings and, when triggered, plays one picked at random, resampled to the
    engine's rate by linear interpolation and scaled by a level that ramps over 5 ms. The
    playing clip is added to the blocks it is given.

    addClip() and removeClip() allocate and must not run while process() may run (they are
    meant for set-up, before audio starts). prepare() allocates. triggerRandomClip(), stop()
    and process() run on the audio thread, allocate nothing and take no lock.
*/
class SamplePool
{
public:
    SamplePool();

    /** Stores a stereo copy of clip (a mono clip on both channels) scaled by gain, with its
        sample rate in Hz. Returns false, storing nothing, for a clip without channels or
        samples or a rate that is not above 0. */
    bool addClip (const juce::dsp::AudioBlock<const float>& clip, double clipSampleRate, float gain);
    /** Deletes the clip at index (nothing when out of range), then stops playback. */
    void removeClip (int index);
    int getNumClips() const noexcept { return (int) clips.size(); }

    /** New level target, ramped over 5 ms (the ramp runs on while nothing plays); immediate
        makes this and every later change jump until the next prepare() or reset(). */
    void setLevel (bool immediate, float newLevel) noexcept;

    /** Sizes the scratch and interpolators for numChannels x blockSize, stops playback. */
    void prepare (int blockSize, int numChannels, double newSampleRate);
    /** Stops playback, clears the interpolators and snaps the level to its target. */
    void reset() noexcept;

    /** Starts a randomly chosen clip from its beginning, cutting any playing one. Nothing
        happens without stored clips. */
    void triggerRandomClip() noexcept;
    /** Stops playback. */
    void stop() noexcept;
    bool isPlaying() const noexcept { return playing.load(); }

    /** Adds the playing clip to the prepared channels of block, in place; blocks longer than
        the prepared size are handled in pieces of that size. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Makes the random pick reproducible (the generator is seeded randomly at construction). */
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

private:
    struct Interpolator
    {
        float lastSamples[2] = {0.0f, 0.0f};
        double subSamplePos = 1.0;
        int writeIndex = 0;

        void reset() noexcept { *this = Interpolator{}; }
    };

    void processChunk (const juce::dsp::AudioBlock<float>& block) noexcept;
    void resetInterpolators() noexcept;

    std::vector<juce::AudioBuffer<float>> clips;
    juce::Array<double> clipRates;
    std::vector<Interpolator> interpolators;
    juce::SmoothedValue<float> level{1.0f};
    juce::AudioBuffer<float> scratch;
    int playingIndex = -1;
    int playPosition = 0;
    std::atomic<bool> playing{false};
    double sampleRate = 44100.0;
    juce::Random random;
};
