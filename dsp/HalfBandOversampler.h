#pragma once

#include "SimdLevel.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/**
    Stereo oversampling by 2^numStages through cascaded half-band polyphase IIR stages, both
    channels computed together in one vector.

    Each stage is the two-path allpass design of juce::dsp::FilterDesign (one design for the way
    up, one for the way down), run as juce::dsp::Oversampling runs its
    filterHalfBandPolyphaseIIR stages, with the same coefficients, the same state snapping after
    each block and the same fractional delay at the end that pads the latency to a whole number
    of samples (juce::dsp::Oversampling with setUsingIntegerLatency (true)). getLatencyInSamples()
    is that class's figure; the baseline kernels compute its operations in the same order and so
    match its output sample for sample, the AVX2 kernels (another form of the same sections,
    with fused multiply-adds) within float rounding.

    One vector holds {left direct path, right direct path, left delayed path, right delayed path}.
    The stages between the first and the last keep their samples interleaved (left, right, left,
    right...), so that each step of a stage reads and writes whole vectors.

    Construction and initProcessing() allocate (message thread, or any thread that owns the
    object while audio is stopped); reset() and the process calls never allocate or lock
    (audio thread). Always two channels.
*/
class HalfBandOversampler
{
public:
    static constexpr int numChannels = 2;
    static constexpr int maxStages = 4;

    /**
        Builds numStages (0..maxStages; 0 passes the signal through) identical stages, each
        designed with the given normalised transition widths (0 < width <= 0.5) and stopband
        gains in dB (below -10). A design may need at most maxSectionsPerPath sections per
        path, which at a width of 0.05 reaches down to about -200 dB; longer ones are cut
        short (and assert in a debug build). Message thread.
    */
    HalfBandOversampler (int numStages, float transitionWidthUp, float stopbandDbUp, float transitionWidthDown, float stopbandDbDown);

    /**
        Sizes every buffer for blocks of up to maxSamplesBeforeOversampling samples, chooses the
        kernels for the given vector level (the baseline if this processor lacks it), and
        resets. Not on the audio thread.
    */
    void initProcessing (size_t maxSamplesBeforeOversampling, simd::Level level = simd::Level::sse2);

    /** Clears every filter state. Audio thread. */
    void reset() noexcept;

    /**
        Upsamples a stereo block of at most the prepared length into the internal buffer and
        returns it (factor times as long, two channels); the caller may process it in place.
        Audio thread.
    */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& input) noexcept;

    /** Downsamples the block last returned by processSamplesUp() into output (two channels). Audio thread. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& output) noexcept;

    /** The latency at the base rate in samples, a whole number once any stage is present. Any thread. */
    float getLatencyInSamples() const noexcept { return latencySamples; }

    size_t getOversamplingFactor() const noexcept { return (size_t) 1 << stages.size(); }

    /** The level whose kernels initProcessing() chose. */
    simd::Level getLevel() const noexcept { return level; }

    /** Allpass sections per vector: the longer path of one direction of one stage. */
    static constexpr int maxSectionsPerPath = 8;

    /** Runs numSteps steps of one direction of one stage; the layouts are fixed per kernel. */
    using Kernel = void (*) (const float* coefficients, float* state, const float* inLeft, const float* inRight, float* outLeft, float* outRight, size_t numSteps);

private:
    struct Direction
    {
        /** Per section, four lanes: {a, a, b, b}; 1 in the lanes of a path with fewer sections. */
        std::vector<float> coefficients;
        /** Per section four lanes of filter state, then (way down) four lanes holding the last delayed-path output. */
        std::vector<float> state;
        int numSections = 0;
    };

    struct Stage
    {
        Direction up, down;
        Kernel upKernel = nullptr, downKernel = nullptr;
    };

    static void designDirection (Direction& direction, float transitionWidth, float stopbandDb, float& latency);
    void snapStatesToZero (bool isWayUp) noexcept;
    void applyFractionalDelay (juce::dsp::AudioBlock<float>& output) noexcept;

    std::vector<Stage> stages;
    simd::Level level = simd::Level::sse2;
    size_t maxSamples = 0;
    // Stage k's upsampled samples: planar for the last stage (handed to the caller), interleaved otherwise.
    std::vector<std::vector<float>> buffers;
    std::array<float*, numChannels> upChannels{};

    float latencySamples = 0.0f;
    // First-order allpass that pads the latency to a whole number of samples; 0 when none is needed.
    float fractionalDelay = 0.0f;
    float fractionalAlpha = 0.0f;
    std::array<float, numChannels> delayLastInput{}, delayLastOutput{};
};
