#pragma once

#include "LinearRamp.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

/**
    A state-variable high-pass whose integrator states can be soft-saturated with tanh, whose
    cutoff can follow the signal, and whose output can pass a further one-pole high-pass at the
    same cutoff. Single (float) or double precision, one state set per channel.

    Cutoff in Hz (the coefficients use it clamped to [0, 0.4999 x sampleRate]), Q clamped to at
    least minimumQ, saturation 0 (linear) to 1 (fully tanh-saturated states).
    prepare() allocates; processSample() and process() do not. All calls from one thread.
*/
template <typename SampleType>
class SaturatingSvf
{
public:
    /** Smallest Q the filter accepts; 1/Q must stay finite. */
    static constexpr SampleType minimumQ = (SampleType) 0.01;

    SaturatingSvf()
    {
        updateCoefficients();
        updateSmoothingCoefficient();
    }

    /** Sizes the per-channel states, recomputes every coefficient, re-times the cutoff ramp to
        10 ms and clears the states. blockSize is unused. */
    void prepare (int blockSize, int numChannels, double newSampleRate)
    {
        juce::ignoreUnused (blockSize);
        sampleRate = newSampleRate;

        const auto channels = (size_t) juce::jmax (1, numChannels);

        for (auto* states : {&s1, &s2, &highpassState, &lastInput, &lastOutput, &smoothedCutoff})
            states->assign (channels, SampleType (0));

        updateCoefficients();
        updateSmoothingCoefficient();
        rampSampleRate = newSampleRate;
        cutoffRamp.setSteps ((int) std::floor (newSampleRate * (double) 0.01f));
        reset();
    }

    /** Clears the states; the signal-following cutoff restarts at the set cutoff. */
    void reset() noexcept
    {
        for (auto* states : {&s1, &s2, &highpassState, &lastInput, &lastOutput})
            std::fill (states->begin(), states->end(), SampleType (0));

        std::fill (smoothedCutoff.begin(), smoothedCutoff.end(), cutoff);
    }

    /** Sets the cutoff in Hz at once; its ramped copy walks there over the ramp length. */
    void setCutoff (SampleType hz) noexcept
    {
        cutoff = hz;
        cutoffRamp.setTarget ((float) hz);
        updateCoefficients();
    }

    SampleType getCutoff() const noexcept { return cutoff; }

    /** The Q, clamped to at least minimumQ. */
    void setQ (SampleType newQ) noexcept
    {
        q = juce::jmax (minimumQ, newQ);
        updateCoefficients();
    }

    /** Lets the cutoff follow the difference between input and output. */
    void setFollowSignal (bool shouldFollow) noexcept
    {
        followSignal = shouldFollow;
        updateCoefficients();
    }

    /** Time constant in seconds of the signal-following cutoff's smoother (above 0). */
    void setSmoothingTime (float seconds) noexcept
    {
        smoothingTime = (SampleType) seconds;
        updateSmoothingCoefficient();
    }

    /** Blend of the saturated states, 0 (linear) to 1 (tanh). */
    void setSaturation (SampleType amount) noexcept { saturation = amount; }
    /** Scale of the signal term of the signal-following cutoff. */
    void setSensitivity (double newSensitivity) noexcept { sensitivity = newSensitivity; }
    void setOutputHighpass (bool shouldFilter) noexcept { outputHighpass = shouldFilter; }
    void setSaturate (bool shouldSaturate) noexcept { saturate = shouldSaturate; }
    /** Makes the signal-following cutoff (and the block form's coefficients) use the ramped cutoff. */
    void setUseRamp (bool shouldUseRamp) noexcept { useRamp = shouldUseRamp; }

    /** One sample of one channel (below the prepared channel count); audio thread. The cutoff
        ramp takes one step per sample frame, on channel 0: call channel 0 first in each frame,
        so that every channel of the frame uses the same ramped cutoff. */
    SampleType processSample (int channel, SampleType x) noexcept
    {
        const auto c = (size_t) channel;

        if (c == 0 || !useRamp)
            frameBase = nextBaseCutoff();

        const auto yHP = filterStep (c, x, frameBase);
        auto output = yHP;

        if (outputHighpass)
            output = yHP - onePoleLowpass (c, yHP);

        lastInput[c] = x;
        lastOutput[c] = yHP;
        return output;
    }

    /** Filters every channel of block in place (at most the prepared channel count); audio
        thread. The cutoff ramp takes one step per sample frame, shared by all channels. */
    void process (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        const auto numChannels = juce::jmin (block.getNumChannels(), s1.size());
        const auto numSamples = block.getNumSamples();

        for (size_t i = 0; i < numSamples; ++i)
        {
            if (useRamp && cutoffRamp.isMoving())
                updateCoefficientsFrom ((SampleType) cutoffRamp.getCurrentValue(), true);

            const auto base = nextBaseCutoff();

            for (size_t c = 0; c < numChannels; ++c)
            {
                auto& sample = block.getChannelPointer (c)[i];
                const auto x = sample;
                const auto yHP = filterStep (c, x, base);
                lastInput[c] = x;
                lastOutput[c] = yHP;
                sample = yHP;
            }
        }

        if (outputHighpass)
            for (size_t c = 0; c < numChannels; ++c)
            {
                auto* samples = block.getChannelPointer (c);

                for (size_t i = 0; i < numSamples; ++i)
                    samples[i] -= onePoleLowpass (c, samples[i]);
            }
    }

private:
    SampleType nextBaseCutoff() noexcept { return useRamp ? (SampleType) cutoffRamp.getNextValue() : cutoff; }

    SampleType filterStep (size_t c, SampleType x, SampleType base) noexcept
    {
        if (followSignal)
        {
            constexpr double restingTerm = 39.788735751313816; // 250 / 2 pi
            const auto twoPi = juce::MathConstants<double>::twoPi;
            const auto difference = std::abs ((double) lastInput[c] - (double) lastOutput[c]);
            const auto k = 600.0 / ((double) base * twoPi);
            const auto e = difference * sensitivity + restingTerm;
            auto target = (600.0 / ((k * restingTerm * restingTerm / (e * e)) * twoPi) - (double) base) * 0.99 + (double) base;
            target = juce::jlimit (10.0, 0.4999 * sampleRate, target);

            const auto v = ((SampleType) target - smoothedCutoff[c]) * smoothingCoefficient;
            const auto modulatedCutoff = smoothedCutoff[c] + v;
            smoothedCutoff[c] = modulatedCutoff + v;
            updateCoefficientsFrom (modulatedCutoff, false);
        }

        const auto yHP = h * (x - R2plusG * s1[c] - s2[c]);
        const auto yBP = g * yHP + s1[c];
        s1[c] = g * yHP + yBP;
        const auto yLP = g * yBP + s2[c];
        s2[c] = g * yBP + yLP;

        if (saturate)
        {
            s1[c] += (std::tanh (s1[c]) - s1[c]) * saturation;
            s2[c] += (std::tanh (s2[c]) - s2[c]) * saturation;
        }

        return yHP;
    }

    SampleType onePoleLowpass (size_t c, SampleType x) noexcept
    {
        const auto v = (x - highpassState[c]) * a;
        const auto lp = highpassState[c] + v;
        highpassState[c] = lp + v;
        return lp;
    }

    void updateCoefficients() noexcept { updateCoefficientsFrom (cutoff, true); }

    void updateCoefficientsFrom (SampleType hz, bool includeOnePole) noexcept
    {
        const auto clamped = juce::jlimit (0.0, 0.4999 * sampleRate, (double) hz);
        g = (SampleType) std::tan (clamped * juce::MathConstants<double>::pi / sampleRate);
        R2 = SampleType (1) / q;
        R2plusG = R2 + g;
        h = SampleType (1) / (g * R2plusG + SampleType (1));

        if (includeOnePole)
            a = g / (SampleType (1) + g);
    }

    void updateSmoothingCoefficient() noexcept
    {
        const auto t = std::tan (juce::MathConstants<double>::pi / (double) smoothingTime / sampleRate);
        smoothingCoefficient = (SampleType) (t / (1.0 + t));
    }

    SampleType g = 0, h = 1, R2 = 1, R2plusG = 1;
    SampleType a = 0;
    std::vector<SampleType> s1, s2;
    std::vector<SampleType> highpassState;
    std::vector<SampleType> lastInput;
    std::vector<SampleType> lastOutput;
    double sampleRate = 44100.0;
    SampleType cutoff = 1000;
    SampleType q = SampleType (1) / juce::MathConstants<SampleType>::sqrt2;
    SampleType saturation = 1;
    SampleType smoothingTime = (SampleType) 0.05;
    double sensitivity = 1.0;
    SampleType smoothingCoefficient = 0;
    std::vector<SampleType> smoothedCutoff;
    bool outputHighpass = false;
    bool saturate = false;
    bool followSignal = false;
    double rampSampleRate = 44100.0;
    LinearRamp cutoffRamp{0.01f, 0.01f, 0.0f, -1, 441};
    bool useRamp = false;
    SampleType frameBase = 1000;
};
