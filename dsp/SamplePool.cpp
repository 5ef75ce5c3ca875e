/*
 * Holds stereo copies of recorded clips with their sample rates and plays one chosen at random,
 * adding it into the caller's audio. process() splits each block into chunks no longer than the
 * scratch buffer. processChunk() renders into the scratch either by direct copy or by linear
 * resampling, applies the level ramp and adds the result to the block. playPosition, playingIndex
 * and the per-channel interpolators carry playback from one chunk to the next. prepare() must run
 * before process() sizes anything, since an empty scratch makes process() do nothing.
 */
#include "SamplePool.h"

#include <cmath>

SamplePool::SamplePool()
{
    random.setSeedRandomly();
}

bool SamplePool::addClip (const juce::dsp::AudioBlock<const float>& clip, double clipSampleRate, float gain)
{
    const auto numSamples = (int) clip.getNumSamples();

    if (clip.getNumChannels() == 0 || numSamples <= 0 || !(clipSampleRate > 0.0) || !std::isfinite (clipSampleRate))
        return false;

    juce::AudioBuffer<float> stereo (2, numSamples);
    stereo.copyFrom (0, 0, clip.getChannelPointer (0), numSamples);
    // A mono clip feeds both channels; beyond two, only the first two channels are kept.
    stereo.copyFrom (1, 0, clip.getChannelPointer (clip.getNumChannels() > 1 ? 1 : 0), numSamples);

    // Gain 0 stores silence outright, and gain 1 skips the multiply.
    if (gain == 0.0f)
        stereo.clear();
    else if (gain != 1.0f)
        stereo.applyGain (gain);

    clips.push_back (std::move (stereo));
    clipRates.add (clipSampleRate);
    return true;
}

void SamplePool::removeClip (int index)
{
    if (juce::isPositiveAndBelow (index, (int) clips.size()))
    {
        clips.erase (clips.begin() + index);
        clipRates.remove (index);
    }

    // Stops even when nothing was removed, and always after an erase, because the later clips
    // shift down and playingIndex could then name a different clip.
    stop();
}

void SamplePool::setLevel (bool immediate, float newLevel) noexcept
{
    if (immediate)
    {
        // a ramp of 0 steps makes every later target jump as well, until prepare or reset
        level.reset (0);
        level.setCurrentAndTargetValue (newLevel);
        return;
    }

    level.setTargetValue (newLevel);
}

void SamplePool::prepare (int blockSize, int numChannels, double newSampleRate)
{
    sampleRate = newSampleRate;

    const auto channels = juce::jmax (0, numChannels);

    // The interpolators are rebuilt only when the channel count changes; reset() below clears them
    // in either case.
    if ((int) interpolators.size() != channels)
        interpolators.assign ((size_t) channels, Interpolator{});

    scratch.setSize (channels, juce::jmax (0, blockSize));
    reset();
}

void SamplePool::reset() noexcept
{
    resetInterpolators();
    stop();
    // 5 ms at 48 kHz is 240 steps; the value also snaps to its target here.
    level.reset (sampleRate, 0.005);
}

void SamplePool::resetInterpolators() noexcept
{
    for (auto& interpolator : interpolators)
        interpolator.reset();
}

void SamplePool::triggerRandomClip() noexcept
{
    if (clips.empty())
        return;

    const auto index = random.nextInt ((int) clips.size());

    // a new clip starts from silence, not from the last samples of the previous one
    resetInterpolators();
    playPosition = 0;
    playingIndex = index;
    playing = true;
}

void SamplePool::stop() noexcept
{
    playingIndex = -1;
    playing = false;
}

void SamplePool::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto chunkLength = (size_t) scratch.getNumSamples();

    if (chunkLength == 0)
        return;

    const auto numSamples = block.getNumSamples();
    size_t start = 0;

    // Chunks end as soon as playback stops. With a 1000-sample block and a 256-sample scratch, the
    // chunks are 256, 256, 256 and 232.
    for (; start < numSamples && playing.load(); start += chunkLength)
        processChunk (block.getSubBlock (start, juce::jmin (chunkLength, numSamples - start)));

    // The level keeps following its target while nothing plays, so a change made then (down to
    // 0) holds for the next clip, as the click synthesizer's gain does.
    if (start < numSamples)
        level.skip ((int) (numSamples - start));
}

void SamplePool::processChunk (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (!playing.load() || !juce::isPositiveAndBelow (playingIndex, (int) clips.size()))
        return;

    const auto& clip = clips[(size_t) playingIndex];
    const auto clipLength = clip.getNumSamples();
    const auto numSamples = (int) block.getNumSamples();
    const auto numChannels = (int) juce::jmin (block.getNumChannels(), (size_t) scratch.getNumChannels());
    auto position = playPosition;

    for (int c = 0; c < numChannels; ++c)
        scratch.clear (c, 0, numSamples);

    const auto clipRate = clipRates[playingIndex];

    if (clipRate == sampleRate)
    {
        // At equal rates samples are copied straight; near the clip's end, count can be shorter
        // than the chunk, and the rest stays silent.
        const auto count = juce::jmin (clipLength - position, numSamples);

        for (int c = 0; c < numChannels; ++c)
            scratch.addFrom (c, 0, clip, juce::jmin (c, clip.getNumChannels() - 1), position, count);

        position += count;
    }
    else
    {
        // ratio is the number of clip samples per output sample; 44100 Hz played at 48000 Hz gives
        // 0.91875.
        const auto ratio = clipRate / sampleRate;
        const auto available = clipLength - position;
        int used = 0;

        for (int c = 0; c < numChannels; ++c)
        {
            auto& interpolator = interpolators[(size_t) c];
            const auto* source = clip.getReadPointer (c < clip.getNumChannels() ? c : 0) + position;

            // inputs that numSamples outputs need from the current sub-sample position
            int needed = 0;
            auto pos = interpolator.subSamplePos;

            // A dry run of the loop below. With ratio 0.5 and subSamplePos 1.0, four outputs
            // consume inputs before outputs 0 and 2, so needed is 2.
            for (int j = 0; j < numSamples; ++j)
            {
                while (pos >= 1.0)
                {
                    ++needed;
                    pos -= 1.0;
                }

                pos += ratio;
            }

            used = juce::jmin (needed, available);
            // When the clip runs short, only about used / ratio outputs are produced, and the rest
            // of the chunk stays silent.
            const auto numOutputs = needed >= available ? juce::jmin (numSamples, (int) std::floor ((double) used / ratio))
                                                        : numSamples;

            if (used <= 0 || numOutputs <= 0)
                continue;

            auto* out = scratch.getWritePointer (c);
            int read = 0;

            // lastSamples is a two-slot ring: writeIndex marks the older sample, which is
            // overwritten next, and the other slot holds the newer one. The output lies between
            // them, at the fraction s.
            for (int j = 0; j < numOutputs; ++j)
            {
                while (interpolator.subSamplePos >= 1.0 && read < used)
                {
                    interpolator.lastSamples[interpolator.writeIndex] = source[read++];
                    interpolator.writeIndex ^= 1;
                    interpolator.subSamplePos -= 1.0;
                }

                // the clip's end: nothing past it is read
                if (interpolator.subSamplePos >= 1.0)
                    break;

                const auto s = (float) interpolator.subSamplePos;
                const auto oldest = interpolator.lastSamples[interpolator.writeIndex];
                const auto newest = interpolator.lastSamples[interpolator.writeIndex ^ 1];
                out[j] += newest * s + oldest * (1.0f - s);
                interpolator.subSamplePos += ratio;
            }
        }

        // The position advances by the count from the last channel processed.
        position += used;
    }

    if (position >= clipLength)
        stop();

    playPosition = position;

    // Per-sample gains while ramping; otherwise one flat gain per channel.
    if (level.isSmoothing())
    {
        for (int j = 0; j < numSamples; ++j)
        {
            const auto gain = level.getNextValue();

            for (int c = 0; c < numChannels; ++c)
                scratch.getWritePointer (c)[j] *= gain;
        }
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
            scratch.applyGain (c, 0, numSamples, level.getTargetValue());
    }

    // The clip is mixed into the block rather than replacing it.
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::add (block.getChannelPointer ((size_t) c), scratch.getReadPointer (c), numSamples);
}
