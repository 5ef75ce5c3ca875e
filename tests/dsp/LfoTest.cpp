/*
 * Checks an oscillator against waveforms computed independently here, predicting every output from
 * the start phase plus n times the per-sample increment. Rate and depth changes are checked as
 * linear ramps, the sample-and-hold shape against the edges of the pulse it follows, and the phase
 * setters for wrapping into one cycle. Most tests call prepareAtRate first and only then setPhase,
 * so the predictions can use a constant increment from a known phase.
 */
#include "Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
constexpr auto pi = juce::MathConstants<double>::pi;
constexpr auto twoPi = juce::MathConstants<double>::twoPi;

/** The waveforms written independently of the oscillator: x in [0, 2 pi). */
double expectedWaveform (int shape, double x, double pulseWidth)
{
    // Shape numbers map to the formulas below, each bounded to [-1, 1] for x in [0, 2 pi); any
    // number not listed, such as 42 in the cases table, expects silence.
    switch (shape)
    {
        case 0:
            return std::sin (x);
        case 1:
            return 2.0 / pi * std::asin (std::sin (x)); // triangle through 0 at phase 0, peak at pi / 2
        case 2:
            // Rising ramp from -1 at phase 0 towards +1 just before 2 pi, so it jumps at the wrap;
            // shape 3 is its mirror.
            return x / pi - 1.0;
        case 3:
            return 1.0 - x / pi;
        case 4:
            // Pulse of +1 while the phase is under pulseWidth of a cycle, e.g. width 0.25 gives +1
            // for x below pi / 2; width 1 gives a constant +1, which the depth test relies on.
            return x < pulseWidth * twoPi ? 1.0 : -1.0;
        case 5:
            // Half a cosine per cycle, from -1 at phase 0 up to +1 at 2 pi, so this shape also
            // jumps at the wrap; shape 6 runs the other way.
            return -std::cos (x / 2.0);
        case 6:
            return std::cos (x / 2.0);
        case 7:
            // Starts at -1 at phase 0 and rises towards +1 as (1 + x)^-x shrinks, e.g. at x = 1 it
            // is 1 - 2 / 2 = 0; shape 8 is its negation.
            return 1.0 - 2.0 * std::pow (1.0 + x, -x);
        case 8:
            return 2.0 * std::pow (1.0 + x, -x) - 1.0;
        default:
            return 0.0;
    }
}

/** An oscillator at rateHz with its rate ramp run out, so that it runs at exactly that rate. */
void prepareAtRate (Lfo& lfo, double sampleRate, float rateHz)
{
    lfo.prepare (sampleRate);
    lfo.setRate (rateHz);

    for (int i = 0; i < 2205; ++i) // the rate ramp's length, floor (0.05 s x 44100)
        lfo.getNextSample();
}

/** Distance of x from the nearest jump of the waveform (0, 2 pi and the pulse edge). */
double distanceToJump (double x, double pulseWidth)
{
    // Used with a 1e-9 threshold, so only samples landing on or within a hair of a jump are
    // skipped, where rounding could put the oscillator on either side.
    return std::min ({x, twoPi - x, std::abs (x - pulseWidth * twoPi)});
}
} // namespace

TEST (Lfo, EveryWaveformHasItsShapePeriodAndPhaseAtSeveralRates)
{
    struct Case
    {
        int shape;
        float rateHz;
        double sampleRate;
        double startPhase;
        float pulseWidth;
    };

    // Start phases are in radians and wrapped with fmod below; rates from 0.5 Hz to 1000 Hz cover
    // both slow cycles and ones only 96 samples long.
    const Case cases[] = {
        {0, 1.0f, 48000.0, 0.0, 0.5f},
        {0, 250.0f, 44100.0, 1.0, 0.5f},
        {1, 3.0f, 48000.0, 0.0, 0.5f},
        {1, 1000.0f, 96000.0, 4.0, 0.5f},
        {2, 10.0f, 48000.0, 0.5, 0.5f},
        {3, 0.5f, 44100.0, 0.0, 0.5f},
        {4, 100.0f, 48000.0, 0.0, 0.25f}, // +1 for the first quarter of each cycle
        {4, 7.5f, 48000.0, 2.0, 0.5f},
        {5, 20.0f, 48000.0, 0.0, 0.5f},
        {6, 20.0f, 48000.0, 3.0, 0.5f},
        {7, 40.0f, 48000.0, 0.0, 0.5f},
        {8, 40.0f, 192000.0, 0.0, 0.5f},
        {42, 40.0f, 48000.0, 0.0, 0.5f}, // unknown shapes are silent
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "shape " << c.shape << " at " << c.rateHz << " Hz, rate " << c.sampleRate
                                         << ", start phase " << c.startPhase << ", pulse width " << c.pulseWidth);

        Lfo lfo;
        // Shape and pulse width go in before prepare, and the phase after the rate ramp, so the
        // prediction at sample 0 is exactly startPhase.
        lfo.setShape (c.shape);
        lfo.setPulseWidth (c.pulseWidth);
        prepareAtRate (lfo, c.sampleRate, c.rateHz);
        lfo.setPhase (c.startPhase);

        // Phase step in radians, e.g. 2 pi x 250 / 44100, about 0.0356, for the second case.
        const auto increment = twoPi * (double) c.rateHz / c.sampleRate;
        // e.g. 2.5 x 44100 / 0.5 = 220500 samples for the 0.5 Hz case.
        const auto numSamples = (int) (2.5 * c.sampleRate / (double) c.rateHz); // two and a half cycles

        for (int n = 0; n < numSamples; ++n)
        {
            // Phase accumulated in double from startPhase; matching to 1e-5 over two and a half
            // cycles means any drift in the oscillator's own accumulator fails here.
            const auto x = std::fmod (c.startPhase + n * increment, twoPi);
            const auto y = lfo.getNextSample();

            if (distanceToJump (x, c.pulseWidth) < 1.0e-9)
                continue;

            ASSERT_NEAR (y, expectedWaveform (c.shape, x, c.pulseWidth), 1.0e-5) << "sample " << n;
        }
    }
}

TEST (Lfo, RateChangesRampLinearlyOverTheSmoothingTime)
{
    const double sampleRate = 48000.0;
    Lfo lfo;
    lfo.setShape (2);
    lfo.prepare (sampleRate);
    // 0.01 s at 48 kHz gives the 480 steps below; the expectation assumes the ramp starts at 0.01
    // Hz.
    lfo.setSmoothingTime (0.01);
    lfo.setRate (100.0);

    // 480 steps from 0.01 Hz to 100 Hz: the phase is the sum of the ramped increments
    const int steps = 480;
    double expectedPhase = 0.0;

    for (int n = 1; n <= steps + 100; ++n)
    {
        lfo.getNextSample();
        // Rate after n ramp steps, e.g. n = 240 gives 0.01 + 99.99 / 2 = 50.005 Hz; from n = 480
        // it holds 100 Hz, and the extra 100 samples check that it stays there.
        const auto hz = n >= steps ? 100.0 : 0.01 + (100.0 - 0.01) * n / steps;
        // The phase is read after getNextSample, so the expectation includes this sample's
        // increment, wrapped to [0, 2 pi).
        expectedPhase = std::fmod (expectedPhase + twoPi * hz / sampleRate, twoPi);
        ASSERT_NEAR (lfo.getPhase(), expectedPhase, 1.0e-4) << "sample " << n;
    }
}

TEST (Lfo, SampleAndHoldDrawsAFreshValueAtEachEdgeOfTheSquareAndHoldsIt)
{
    const double sampleRate = 48000.0;
    const float rateHz = 110.0f; // a period of 436.36 samples, so no edge falls on a sample
    const double pulseWidth = 0.25;

    Lfo lfo;
    lfo.setShape (9);
    lfo.setPulseWidth ((float) pulseWidth);
    prepareAtRate (lfo, sampleRate, rateHz);
    lfo.setPhase (0.0);

    const auto increment = twoPi * (double) rateHz / sampleRate;
    // Start values no real sample can equal: with width 0.25 the square is +1 at phase 0, so
    // sample 0 counts as an edge, and 2 lies outside [-1, 1], so the first held value must differ.
    double previousSquare = -1.0;
    float previous = 2.0f;
    int numEdges = 0;
    std::set<float> heldValues;

    for (int n = 0; n < 4800; ++n)
    {
        const auto square = expectedWaveform (4, std::fmod (n * increment, twoPi), pulseWidth);
        const auto y = lfo.getNextSample();

        ASSERT_GE (y, -1.0f);
        ASSERT_LE (y, 1.0f);

        // At each flip of the reference pulse the held value must change; between flips it must
        // stay bit-identical.
        if (square != previousSquare)
        {
            ++numEdges;
            ASSERT_NE (y, previous) << "sample " << n;
        }
        else
        {
            ASSERT_EQ (y, previous) << "sample " << n;
        }

        previousSquare = square;
        previous = y;
        heldValues.insert (y);
    }

    // Values change only at edges, so one set entry per edge means every draw was distinct.
    EXPECT_EQ ((int) heldValues.size(), numEdges);
    EXPECT_EQ (numEdges, 22); // 4800 samples are 11 cycles at 110 Hz, two edges each
}

TEST (Lfo, DepthScalesTheOutputAfterAFiftyMillisecondRamp)
{
    const double sampleRate = 48000.0;
    Lfo lfo;
    lfo.setShape (4);
    lfo.setPulseWidth (1.0f); // constant +1
    prepareAtRate (lfo, sampleRate, 1.0f);
    // Set after the rate ramp; the output must fall from 1 to 0.25 over 2400 steps at 48 kHz.
    lfo.setDepth (0.25f);

    const int steps = (int) std::floor (0.05 * sampleRate);

    for (int n = 1; n <= steps + 10; ++n)
    {
        // e.g. n = 1200 gives 1 - 0.75 x 0.5 = 0.625.
        const auto expected = n >= steps ? 0.25 : 1.0 - 0.75 * n / steps;
        ASSERT_NEAR (lfo.getNextSampleWithDepth(), expected, 1.0e-4) << "sample " << n;
    }
}

TEST (Lfo, PhaseSettersWrapIntoOneCycle)
{
    struct Case
    {
        double seconds;
        double offset;
        double expectedPhase;
    };

    // at 1 Hz and 48 kHz one second is one cycle
    const Case syncCases[] = {{0.25, 0.0, pi / 2.0}, {1.25, 0.0, pi / 2.0}, {0.5, -2.0 * twoPi, pi}, {0.0, 7.0, 7.0 - twoPi}};

    for (const auto& c : syncCases)
    {
        SCOPED_TRACE (testing::Message() << "sync to " << c.seconds << " s with offset " << c.offset);
        Lfo lfo;
        prepareAtRate (lfo, 48000.0, 1.0f);
        lfo.syncToTime (c.seconds, c.offset);
        EXPECT_NEAR (lfo.getPhase(), c.expectedPhase, 1.0e-6);
    }

    Lfo lfo;
    // An unprepared oscillator: a negative phase is expected to become 0 rather than wrap to 2 pi
    // - 1, while values past 2 pi lose whole cycles.
    lfo.setPhase (-1.0);
    EXPECT_EQ (lfo.getPhase(), 0.0);
    lfo.setPhase (twoPi + 0.5);
    EXPECT_NEAR (lfo.getPhase(), 0.5, 1.0e-12);
    // reset takes a phase too and must wrap it the same way.
    lfo.reset (twoPi + 1.0);
    EXPECT_NEAR (lfo.getPhase(), 1.0, 1.0e-12);
}
