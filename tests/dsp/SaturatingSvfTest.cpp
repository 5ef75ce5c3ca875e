/*
 * Tests a state-variable high-pass filter with optional saturation, templated on sample type. Its
 * frequency response is measured by a one-second impulse response transformed at one frequency,
 * and compared with the analog high-pass after bilinear frequency warping, optionally times a
 * first-order high-pass. Further tests require block and per-sample processing to agree bit for
 * bit, extreme settings to stay finite, and identical channels to stay identical while the cutoff
 * ramps.
 */
#include "SaturatingSvf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using Complex = std::complex<double>;

// Sums y[n] e^(-iwn) over one second of the channel 0 impulse response, giving H at w; the 1e-9
// tolerance assumes the response has died out within that second.
Complex measuredResponse (SaturatingSvf<double>& filter, double frequencyHz, double sampleRate)
{
    const auto w = juce::MathConstants<double>::twoPi * frequencyHz / sampleRate;
    Complex sum;

    for (int n = 0; n < (int) sampleRate; ++n)
        sum += filter.processSample (0, n == 0 ? 1.0 : 0.0) * std::polar (1.0, -w * n);

    return sum;
}
} // namespace

TEST (SaturatingSvf, WithoutSaturationItIsTheLinearHighpassAndTheOutputStageAddsAOnePoleHighpass)
{
    struct Case
    {
        double cutoffHz;
        double q;
        bool outputHighpass;
    };

    const Case cases[] = {{1000.0, 0.70710678, false}, {150.0, 2.0, false}, {1000.0, 0.70710678, true}, {5000.0, 4.0, true}};
    const double sampleRate = 48000.0;
    const auto pi = juce::MathConstants<double>::pi;

    for (const auto& c : cases)
    {
        for (const auto ratio : {0.5, 1.0, 2.0})
        {
            const auto frequencyHz = c.cutoffHz * ratio;
            SCOPED_TRACE (testing::Message() << "cutoff " << c.cutoffHz << " Hz, Q " << c.q << ", output high-pass "
                                             << c.outputHighpass << ", at " << frequencyHz << " Hz");

            SaturatingSvf<double> filter;
            filter.prepare (512, 1, sampleRate);
            filter.setCutoff (c.cutoffHz);
            filter.setQ (c.q);
            filter.setSaturate (true);
            // Saturation switched on but set to 0, so the nonlinear path must reduce exactly to
            // the linear filter.
            filter.setSaturation (0.0);
            filter.setOutputHighpass (c.outputHighpass);

            // analog prototypes after the bilinear frequency warp
            const Complex s{0.0, std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * c.cutoffHz / sampleRate)};
            auto expected = s * s / (s * s + s / c.q + 1.0);

            if (c.outputHighpass)
                expected *= s / (s + 1.0);

            const auto measured = measuredResponse (filter, frequencyHz, sampleRate);
            EXPECT_NEAR (measured.real(), expected.real(), 1.0e-9);
            EXPECT_NEAR (measured.imag(), expected.imag(), 1.0e-9);
        }
    }
}

TEST (SaturatingSvf, BlockAndSampleProcessingGiveIdenticalOutput)
{
    SaturatingSvf<float> bySample, byBlock;

    for (auto* filter : {&bySample, &byBlock})
    {
        filter->prepare (128, 2, 44100.0);
        filter->setCutoff (300.0f);
        filter->setQ (1.5f);
        filter->setSaturate (true);
        filter->setSaturation (0.7f);
        filter->setOutputHighpass (true);
    }

    juce::AudioBuffer<float> buffer (2, 128);
    // Seed 7 and inputs in [-2, 2) make the run repeatable.
    juce::Random random (7);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            buffer.setSample (c, i, 4.0f * (random.nextFloat() - 0.5f));

    juce::AudioBuffer<float> expected (buffer);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            expected.setSample (c, i, bySample.processSample (c, expected.getSample (c, i)));

    juce::dsp::AudioBlock<float> block (buffer);
    byBlock.process (block);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST (SaturatingSvf, ZeroQAndASignalFollowingCutoffDrivenHardStayFinite)
{
    SaturatingSvf<float> filter;
    filter.prepare (512, 1, 48000.0);
    filter.setCutoff (20000.0f);
    // Q of 0, a cutoff near Nyquist, signal following at sensitivity 1000 and a square of plus and
    // minus 10 switching every 7 samples push the coefficients to extremes; only finiteness is
    // checked.
    filter.setQ (0.0f);
    filter.setFollowSignal (true);
    filter.setSensitivity (1000.0);
    filter.setSaturate (true);

    for (int n = 0; n < 48000; ++n)
    {
        const auto y = filter.processSample (0, (n / 7) % 2 == 0 ? 10.0f : -10.0f);
        ASSERT_TRUE (std::isfinite (y)) << "sample " << n;
    }
}

TEST (SaturatingSvf, IdenticalChannelsStayIdenticalThroughACutoffRamp)
{
    struct Case
    {
        const char* name;
        bool followSignal, outputHighpass, blockForm;
    };
    const Case cases[] = {
        {"block form", false, false, true},
        {"block form, signal-following, output high-pass", true, true, true},
        {"sample form, channel 0 first", false, false, false},
        {"sample form, signal-following", true, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SaturatingSvf<float> filter;
        filter.prepare (256, 2, 48000.0);
        filter.setUseRamp (true);
        filter.setFollowSignal (c.followSignal);
        filter.setOutputHighpass (c.outputHighpass);
        filter.setSaturate (true);
        filter.setCutoff (200.0f);
        // The ramp from 200 Hz runs past the first block's end, so later blocks start partway
        // through it.
        filter.setCutoff (4000.0f); // a ramp of 480 samples, longer than the 256-sample blocks

        juce::AudioBuffer<float> buffer (2, 256);
        juce::Random random (5);

        for (int block = 0; block < 4; ++block)
        {
            for (int n = 0; n < 256; ++n)
            {
                const float x = random.nextFloat() - 0.5f;
                buffer.setSample (0, n, x);
                buffer.setSample (1, n, x);
            }

            if (c.blockForm)
            {
                juce::dsp::AudioBlock<float> audio (buffer);
                filter.process (audio);
            }
            else
            {
                for (int n = 0; n < 256; ++n)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, n, filter.processSample (ch, buffer.getSample (ch, n)));
            }

            for (int n = 0; n < 256; ++n)
                ASSERT_EQ (buffer.getSample (0, n), buffer.getSample (1, n)) << "block " << block << ", sample " << n;
        }
    }
}
