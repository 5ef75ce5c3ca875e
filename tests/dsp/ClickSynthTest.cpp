/*
 * Checks the click generator from outside its class. With the noise burst set to zero, the
 * output's spectrum at the impulse filter's centre must have the magnitude of a filtered
 * two-sample impulse, at every rate from 44.1 to 768 kHz. A retrigger on channel 0 must leave
 * channel 1 bit-exact. Gain zero must leave even the retriggered channel unchanged. Each case sets
 * gain and filters, prepares, then sets the impulse length and retriggers, in that order.
 */
#include "ClickSynth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

TEST (ClickSynth, TwoSampleImpulseHasUnitPeakFilterGainAtTheCentreAtEveryRate)
{
    // with the noise burst off, the click is the impulse filter's response to two unit
    // samples: at the filter's centre (gain 1) its spectrum is gain x |1 + e^-jw| = gain x 2 cos (w / 2)
    const double rates[] = {44100.0, 48000.0, 96000.0, 192000.0, 768000.0};
    const float gain = 0.5f;
    const double centreHz = 200.0;

    for (const auto sampleRate : rates)
    {
        SCOPED_TRACE (testing::Message() << sampleRate << " Hz");

        ClickSynth click;
        click.setGain (gain);
        click.setImpulseFilter ((float) centreHz, 2.0f);
        click.setNoiseBurst (0.0f, 100.0f, 2.0f);
        click.prepare (512, 1, sampleRate);
        // Two samples at each rate, e.g. 2 / 48000 s is two samples at 48 kHz, so the impulse
        // matches the two unit samples the expected spectrum assumes.
        click.setImpulseLength (2.0f / (float) sampleRate);
        click.retrigger (0);

        // At 48 kHz w = 2 pi 200 / 48000 ≈ 0.02618 rad, so the expected magnitude is 0.5 × 2 × cos
        // (0.01309) ≈ 0.99991.
        const auto w = juce::MathConstants<double>::twoPi * centreHz / sampleRate;
        std::complex<double> spectrum;

        // The input is zero, so this sums only the click against e^-jwn, one bin of its transform
        // at the centre frequency; 0.25 s is 12000 samples at 48 kHz.
        for (int n = 0; n < (int) (0.25 * sampleRate); ++n) // the ringing has long died away
            spectrum += (double) click.processSample (0, 0.0f) * std::polar (1.0, -w * n);

        EXPECT_NEAR (std::abs (spectrum), gain * 2.0 * std::cos (w / 2.0), 1.0e-4);
    }
}

TEST (ClickSynth, OnlyTheRetriggeredChannelClicksAndGainZeroPassesTheInputUnchanged)
{
    for (const auto gain : {0.0f, 0.5f})
    {
        SCOPED_TRACE (testing::Message() << "gain " << gain);

        ClickSynth click;
        click.setGain (gain);
        click.setImpulseFilter (200.0f, 2.0f);
        click.setNoiseBurst (0.005f, 100.0f, 2.0f);
        click.prepare (256, 2, 48000.0);
        click.setImpulseLength (2.0f / 48000.0f);
        click.retrigger (0);

        juce::AudioBuffer<float> buffer (2, 256);

        // A varied input between -0.06 and 0.06 on both channels, so "unchanged" is checked
        // against real signal and not against silence.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, 0.01f * (float) ((i * 7 + c) % 13) - 0.06f);

        const juce::AudioBuffer<float> input (buffer);
        juce::dsp::AudioBlock<float> block (buffer);
        click.process (block);

        double difference = 0.0;

        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i)) << "channel 1, sample " << i;
            difference += std::abs (buffer.getSample (0, i) - input.getSample (0, i));
        }

        // Exact equality: at gain zero the output must match bit for bit even though the noise
        // burst is on, not merely come out small.
        if (gain == 0.0f)
            EXPECT_EQ (difference, 0.0);
        else
            EXPECT_GT (difference, 0.0);
    }
}
