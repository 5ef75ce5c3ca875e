#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

/**
    A topology-preserving (trapezoidal) state-variable filter with six output types and one
    state pair per channel, in single (float) or double precision.

    Output types: 0 low-pass, 1 band-pass, 2 band-pass with unit peak gain (band-pass x 1/Q),
    3 high-pass, 4 all-pass, 5 band-reject. Cutoff in Hz, resonance is the Q.
    Setters recompute the coefficients at once; call them from the thread that processes.
    prepare() allocates; processSample() and process() do not.
*/
template <typename SampleType>
class TptSvf
{
public:
    /** Smallest Q the filter accepts; 1/Q must stay finite. */
    static constexpr SampleType minimumResonance = (SampleType) 0.01;

    TptSvf() { updateCoefficients(); }

    /** Stores the rate, sizes the states for numChannels channels and clears them. blockSize is unused. */
    void prepare (int blockSize, int numChannels, double newSampleRate)
    {
        juce::ignoreUnused (blockSize);
        sampleRate = newSampleRate;
        s1.assign ((size_t) juce::jmax (1, numChannels), SampleType (0));
        s2.assign ((size_t) juce::jmax (1, numChannels), SampleType (0));
        updateCoefficients();
    }

    /** Whether both states of a channel are exactly zero, so silence in gives silence out. */
    bool isChannelAtRest (int channel) const noexcept
    {
        const auto c = (size_t) channel;
        return c < s1.size() && s1[c] == SampleType (0) && s2[c] == SampleType (0);
    }

    /** Clears every state. */
    void reset() noexcept
    {
        std::fill (s1.begin(), s1.end(), SampleType (0));
        std::fill (s2.begin(), s2.end(), SampleType (0));
    }

    /** Output type 0 to 5 (see the class comment); another value gives the low-pass from
        processSample() and leaves blocks untouched in process(). */
    void setType (int newType) noexcept { type = newType; }
    int getType() const noexcept { return type; }

    /** Cutoff in Hz; the coefficients use it clamped to [0, 0.4999 x sampleRate]. */
    void setCutoff (SampleType hz) noexcept
    {
        cutoff = hz;
        updateCoefficients();
    }

    SampleType getCutoff() const noexcept { return cutoff; }

    /** The Q, clamped to at least minimumResonance. */
    void setResonance (SampleType q) noexcept
    {
        resonance = juce::jmax (minimumResonance, q);
        updateCoefficients();
    }

    SampleType getResonance() const noexcept { return resonance; }

    /** One sample of one channel (below the prepared channel count); audio thread. */
    SampleType processSample (SampleType x, int channel) noexcept
    {
        auto& z1 = s1[(size_t) channel];
        auto& z2 = s2[(size_t) channel];

        const auto yHP = h * (x - R2plusG * z1 - z2);
        const auto yBP = g * yHP + z1;
        z1 = g * yHP + yBP;
        const auto yLP = g * yBP + z2;
        z2 = g * yBP + yLP;

        switch (type)
        {
            case 1:
                return yBP;
            case 2:
                return R2 * yBP;
            case 3:
                return yHP;
            case 4:
                return yHP - R2 * yBP + yLP;
            case 5:
                return yHP + yLP;
            default:
                return yLP;
        }
    }

    /** Filters every channel of block in place (at most the prepared channel count); audio thread. */
    void process (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        if (type < 0 || type > 5)
            return;

        const auto numChannels = juce::jmin (block.getNumChannels(), s1.size());
        const auto numSamples = block.getNumSamples();

        for (size_t channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = block.getChannelPointer (channel);

            for (size_t i = 0; i < numSamples; ++i)
                samples[i] = processSample (samples[i], (int) channel);
        }
    }

    /** Flushes every state whose magnitude is at most 1e-8 to 0. */
    void snapToZero() noexcept
    {
        for (auto* states : {&s1, &s2})
            for (auto& s : *states)
                if (std::abs (s) <= SampleType (1.0e-8))
                    s = SampleType (0);
    }

private:
    void updateCoefficients() noexcept
    {
        const auto hz = juce::jlimit (SampleType (0), (SampleType) (0.4999 * sampleRate), cutoff);
        // pi x cutoff in the filter's own precision, the division by the rate in double
        const SampleType piTimesCutoff = juce::MathConstants<SampleType>::pi * hz;
        g = (SampleType) std::tan ((double) piTimesCutoff / sampleRate);
        R2 = SampleType (1) / resonance;
        R2plusG = R2 + g;
        h = SampleType (1) / (g * R2plusG + SampleType (1));
    }

    SampleType g = 0, h = 1, R2 = 1, R2plusG = 1;
    std::vector<SampleType> s1 = std::vector<SampleType> (2, SampleType (0));
    std::vector<SampleType> s2 = std::vector<SampleType> (2, SampleType (0));
    double sampleRate = 44100.0;
    int type = 0;
    SampleType cutoff = 1000;
    SampleType resonance = SampleType (1) / juce::MathConstants<SampleType>::sqrt2;
};
