/*
 * Tests an LFO whose output passes through a one-pole smoother at 100 Hz: once the smoother has
 * settled, a sine at the set rate and start phase must come out scaled and shifted by that
 * filter's complex response, and zero depth must give exact silence.
 */
#include "SmoothedLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
constexpr auto twoPi = juce::MathConstants<double>::twoPi;
}

TEST (SmoothedLfo, SineComesOutThroughTheHundredHertzOnePoleAtItsRateAndPhase)
{
    struct Case
    {
        double rateHz;
        double sampleRate;
        double startPhase;
    };

    const Case cases[] = {{1.0, 48000.0, 0.0}, {50.0, 44100.0, 1.0}, {100.0, 96000.0, 3.0}, {400.0, 48000.0, 0.0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rateHz << " Hz at " << c.sampleRate << " Hz from phase " << c.startPhase);

        SmoothedLfo lfo;
        lfo.setRampTime (0.0); // the rate jumps
        lfo.setRate (c.rateHz);
        lfo.prepare (c.sampleRate);
        lfo.reset (c.startPhase);

        // steady state of y[n] = (1 - a) x[n] + a y[n - 1] for x[n] = sin (w n + phase)
        const auto a = std::exp (-twoPi * 100.0 / c.sampleRate);
        const auto w = twoPi * c.rateHz / c.sampleRate;
        const auto response = (1.0 - a) / (1.0 - a * std::polar (1.0, -w));
        // e.g. 20 / 0.0130, about 1538 samples at 48 kHz.
        const auto settledAfter = (int) (20.0 / (1.0 - a)); // a^n below 1e-8

        for (int n = 0; n < settledAfter + 2000; ++n)
        {
            const auto y = lfo.getNextSample();

            if (n >= settledAfter)
            {
                // Sample n of the sine is expected at phase w n + startPhase, so the first output
                // must use the phase set by reset.
                const auto expected = std::abs (response) * std::sin (w * n + c.startPhase + std::arg (response));
                ASSERT_NEAR (y, expected, 1.0e-5) << "sample " << n;
            }
        }
    }
}

TEST (SmoothedLfo, ZeroDepthGivesSilence)
{
    SmoothedLfo lfo;
    lfo.setDepth (0.0f);
    lfo.setShape (1);
    lfo.prepare (48000.0);

    for (int n = 0; n < 4800; ++n)
        ASSERT_EQ (lfo.getNextSample(), 0.0f) << "sample " << n;
}
