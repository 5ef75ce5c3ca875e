/*
 * Checks the TptSvf filter template against its analog prototypes. For each type number and
 * parameter set, the impulse response becomes a frequency response through a single-bin DFT and is
 * compared with the bilinear-warped analog transfer function. Further tests check the Butterworth
 * gain at the cutoff and that block and per-sample processing agree bit for bit. They also check
 * that a non-positive Q, or a cutoff at or above Nyquist, still gives finite, bounded output.
 * Every test calls prepare before setting type, cutoff and resonance.
 */
#include "TptSvf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<double>;

/** The analog prototype at s = j tan (pi f / fs) / tan (pi fc / fs): the trapezoidal filter
    matches it exactly at every frequency after the bilinear frequency warp. */
Complex analogResponse (int type, double q, double cutoffHz, double frequencyHz, double sampleRate)
{
    const auto pi = juce::MathConstants<double>::pi;
    // s is purely imaginary: the warped frequency divided by the warped cutoff. At frequencyHz ==
    // cutoffHz, s = j and d = j/q, so with q = 0.70710678 the low-pass gives 1/(j/q) = -j 0.7071,
    // a magnitude of 1/sqrt 2.
    const Complex s{0.0, std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * cutoffHz / sampleRate)};
    const auto d = s * s + s / q + 1.0;

    // The numerators over the shared denominator are 1 (low-pass), s (band-pass), s/q (band-pass
    // normalised to unit peak), s^2 (high-pass), d with the sign of s/q flipped (all-pass), and
    // s^2 + 1 (notch).
    switch (type)
    {
        case 0:
            return 1.0 / d;
        case 1:
            return s / d;
        case 2:
            // At the centre s = j, so this is (j/q)/(j/q) = 1, the unit peak the case table notes.
            return (s / q) / d;
        case 3:
            return s * s / d;
        case 4:
            // The numerator is the denominator with the middle term negated, so the magnitude is 1
            // at every frequency and only the phase changes.
            return (s * s - s / q + 1.0) / d;
        case 5:
            return (s * s + 1.0) / d;
        default:
            return 0.0;
    }
}

/** Response at frequencyHz from the filter's impulse response (long enough to have died away). */
template <typename T>
Complex measuredResponse (TptSvf<T>& filter, double frequencyHz, double sampleRate)
{
    // One second of samples, for example 48000 at 48 kHz, so that the tail left after the sum is
    // negligible within the tolerances.
    const auto numSamples = (int) sampleRate;
    const auto w = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    Complex sum;

    // A one-bin DFT of the impulse response on channel 0: sum over n of h[n] e^(-jwn). The filter
    // keeps its state afterwards, so each measurement needs a fresh filter.
    for (int n = 0; n < numSamples; ++n)
        sum += (double) filter.processSample (n == 0 ? T (1) : T (0), 0) * std::polar (1.0, -w * n);

    return sum;
}

struct ResponseCase
{
    int type;
    double q;
    double cutoffHz;
    double sampleRate;
};

// Each entry is {type, Q, cutoff in Hz, sample rate in Hz}.
const ResponseCase responseCases[] = {
    {0, 0.70710678, 1000.0, 48000.0}, // Butterworth low-pass: -3 dB at the cutoff
    {0, 2.0, 50.0, 44100.0},
    {1, 2.0, 1000.0, 48000.0},
    {2, 2.0, 200.0, 48000.0},   // unit peak gain at the centre
    {2, 0.5, 20000.0, 48000.0}, // close to Nyquist: the warp matters
    {3, 0.70710678, 1000.0, 96000.0},
    {4, 1.3, 3000.0, 48000.0},
    {5, 0.9, 1000.0, 48000.0},
};

template <typename T>
void checkResponses (double tolerance)
{
    for (const auto& c : responseCases)
    {
        // Each case is measured below, at and above its cutoff. For the 20 kHz case at 48 kHz, the
        // 32 kHz point is skipped because it is past the 24 kHz Nyquist frequency, while the 20
        // kHz point is kept.
        for (const auto ratio : {0.25, 1.0, 1.6})
        {
            const auto frequencyHz = c.cutoffHz * ratio;

            if (frequencyHz >= 0.5 * c.sampleRate)
                continue;

            SCOPED_TRACE (testing::Message() << "type " << c.type << ", Q " << c.q << ", cutoff " << c.cutoffHz
                                             << " Hz at " << c.sampleRate << " Hz, measured at " << frequencyHz << " Hz");

            // A new filter per frequency, because measuredResponse leaves state behind that would
            // leak into the next sum.
            TptSvf<T> filter;
            filter.prepare (512, 1, c.sampleRate);
            filter.setType (c.type);
            filter.setCutoff ((T) c.cutoffHz);
            filter.setResonance ((T) c.q);

            const auto expected = analogResponse (c.type, c.q, c.cutoffHz, frequencyHz, c.sampleRate);
            const auto measured = measuredResponse (filter, frequencyHz, c.sampleRate);

            // The tolerance is absolute and applies to the real and imaginary parts separately, so
            // phase is checked as well as magnitude.
            EXPECT_NEAR (measured.real(), expected.real(), tolerance);
            EXPECT_NEAR (measured.imag(), expected.imag(), tolerance);
        }
    }
}
} // namespace

TEST (TptSvf, EveryTypeMatchesItsAnalogPrototypeAtTheCutoffAndAroundIt)
{
    // The float build gets a far looser tolerance, since rounding accumulates over the
    // 48000-sample sum.
    checkResponses<double> (1.0e-9);
    checkResponses<float> (2.0e-4);
}

TEST (TptSvf, ButterworthLowpassIsThreeDecibelsDownAtTheCutoff)
{
    TptSvf<double> filter;
    filter.prepare (512, 1, 48000.0);
    filter.setCutoff (1000.0);
    // The type is left at its default. The expected gain is 20 log10(1/sqrt 2) = -10 log10 2,
    // about -3.0103 dB.
    filter.setResonance (1.0 / std::sqrt (2.0));

    const auto gainDb = 20.0 * std::log10 (std::abs (measuredResponse (filter, 1000.0, 48000.0)));
    EXPECT_NEAR (gainDb, -10.0 * std::log10 (2.0), 1.0e-9);
}

TEST (TptSvf, BlockAndSampleProcessingGiveIdenticalOutput)
{
    for (int type = 0; type <= 5; ++type)
    {
        SCOPED_TRACE (testing::Message() << "type " << type);

        // Two filters with identical settings: one is fed sample by sample, the other a whole
        // block.
        TptSvf<float> bySample, byBlock;

        for (auto* filter : {&bySample, &byBlock})
        {
            filter->prepare (64, 2, 48000.0);
            filter->setType (type);
            filter->setCutoff (700.0f);
            filter->setResonance (3.0f);
        }

        juce::AudioBuffer<float> buffer (2, 64);
        // A fixed seed makes the noise input the same on every run.
        juce::Random random (42);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);

        // A copy, so that both paths start from the same input.
        juce::AudioBuffer<float> expected (buffer);

        // Channel by channel, passing the channel index so that each channel uses its own filter
        // state.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                expected.setSample (c, i, bySample.processSample (expected.getSample (c, i), c));

        juce::dsp::AudioBlock<float> block (buffer);
        byBlock.process (block);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 64; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
    }
}

TEST (TptSvf, ZeroQAndCutoffsAtOrAboveNyquistAreClampedToAStableFilter)
{
    struct Case
    {
        float q;
        float cutoffHz;
    };

    // The cases are zero and negative Q, a cutoff exactly at Nyquist (24 kHz at 48 kHz), one far
    // above it, and zero Q together with an above-Nyquist cutoff.
    const Case cases[] = {{0.0f, 1000.0f}, {-1.0f, 1000.0f}, {0.7f, 24000.0f}, {0.7f, 1.0e6f}, {0.0f, 30000.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "Q " << c.q << ", cutoff " << c.cutoffHz << " Hz");

        TptSvf<float> filter;
        filter.prepare (512, 1, 48000.0);
        filter.setType (3);
        filter.setCutoff (c.cutoffHz);
        filter.setResonance (c.q);

        // The resonance read back must be positive, so setResonance is expected to replace
        // non-positive values.
        EXPECT_GT (filter.getResonance(), 0.0f);

        float peak = 0.0f;

        for (int n = 0; n < 48000; ++n)
        {
            // An impulse every 100 samples gives 480 kicks over the second, so a marginally stable
            // filter would keep growing or ringing.
            const auto y = filter.processSample (n % 100 == 0 ? 1.0f : 0.0f, 0);
            ASSERT_TRUE (std::isfinite (y)) << "sample " << n;
            peak = std::max (peak, std::abs (y));
        }

        // A loose bound: it only separates bounded output from growth.
        EXPECT_LT (peak, 1.0e3f);
    }
}
