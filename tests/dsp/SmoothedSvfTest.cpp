/*
 * Tests a state-variable filter whose settings move to new targets by linear ramps. Steady-state
 * sine gains through channel 0 are compared for each mode with the analytic trapezoidal responses
 * from the shared band-filter test signals, cutoffs must be clamped between 1 Hz and just below
 * Nyquist, degenerate settings must leave the filter damped and finite, and ramps must last the
 * single-precision 10 ms and move linearly. makeFilter sets every parameter, then the sample rate,
 * then calls reset (true), which the tests rely on to leave no ramp running.
 */
#include "BandFilterTestSignals.h"
#include "SmoothedSvf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace bandfiltertest;

namespace
{
SmoothedSvf makeFilter (int mode, double rate, float cutoffHz, float resonance, float gain = 0.0f)
{
    SmoothedSvf filter;
    filter.setMode (mode);
    filter.setFrequency (cutoffHz);
    // Resonance is 1 minus the damping R used in the analytic responses.
    filter.setResonance (resonance);
    filter.setGain (gain);
    filter.setSampleRate (rate);
    filter.reset (true);
    return filter;
}

// Steady-state gain of a sine through channel 0 after settleSeconds.
double measureGain (SmoothedSvf& filter, double rate, double hz, double settleSeconds)
{
    const double amplitude = 0.5;
    const int settle = (int) (settleSeconds * rate);
    // At least eight cycles and at least 20 ms, e.g. 8 / 250 = 32 ms at 250 Hz, while 1000 Hz and
    // above get the 20 ms floor.
    const int measure = (int) (std::max (8.0 / hz, 0.02) * rate);
    auto y = makeSine (rate, hz, amplitude, settle + measure);

    for (auto& v : y)
        v = filter.processSample (v, 0);

    // settle is passed so the fit can skip the start-up transient; dividing by the input amplitude
    // gives the gain.
    return fitAmplitude (y, rate, hz, settle) / amplitude;
}

int countRampSamples (SmoothedSvf& filter)
{
    int samples = 0;
    while (filter.isSmoothing())
    {
        // Silence is fed so that only the ramp matters.
        filter.processSample (0.0f, 0);
        ++samples;
    }
    return samples;
}
} // namespace

TEST (SmoothedSvf, EveryModeMatchesTheAnalyticResponseOfTheTrapezoidalFilter)
{
    constexpr double rate = 48000.0;
    constexpr double cutoff = 1000.0;
    constexpr double resonance = 0.6;
    // e.g. resonance 0.6 gives R = 0.4.
    constexpr double damping = 1.0 - resonance;
    constexpr double gain = 2.0;

    struct Case
    {
        int mode;
        std::function<std::complex<double> (double hz)> response;
    };

    const auto lp = [&] (double hz)
    { return sectionResponse (Section::lowPass, cutoff, damping, hz, rate); };
    const auto bp = [&] (double hz)
    { return sectionResponse (Section::bandPass, cutoff, damping, hz, rate); };
    const auto hp = [&] (double hz)
    { return sectionResponse (Section::highPass, cutoff, damping, hz, rate); };

    // Derived modes come from the band-pass: 2R bp has unity peak and is scaled and added or
    // subtracted for band gain, notch and all-pass; peak is low-pass minus high-pass, and mode 8
    // must give silence.
    const Case cases[] = {
        {SmoothedSvf::lowPass, lp},
        {SmoothedSvf::bandPass, bp},
        {SmoothedSvf::highPass, hp},
        {SmoothedSvf::unityBandPass, [&] (double hz)
         { return 2.0 * damping * bp (hz); }},
        {SmoothedSvf::bandGain, [&] (double hz)
         { return 1.0 + gain * 2.0 * damping * bp (hz); }},
        {SmoothedSvf::notch, [&] (double hz)
         { return 1.0 - 2.0 * damping * bp (hz); }},
        {SmoothedSvf::allPass, [&] (double hz)
         { return 1.0 - 4.0 * damping * bp (hz); }},
        {SmoothedSvf::peak, [&] (double hz)
         { return lp (hz) - hp (hz); }},
        {8, [] (double)
         { return std::complex<double>{}; }},
    };

    for (const auto& c : cases)
    {
        for (const double hz : {250.0, 1000.0, 4000.0})
        {
            SCOPED_TRACE ("mode " + std::to_string (c.mode) + " at " + std::to_string (hz) + " Hz");
            auto filter = makeFilter (c.mode, rate, (float) cutoff, (float) resonance, (float) gain);
            // 50 ms of settling, then a gain tolerance of 2e-5.
            EXPECT_NEAR (measureGain (filter, rate, hz, 0.05), std::abs (c.response (hz)), 2.0e-5);
        }
    }
}

TEST (SmoothedSvf, CutoffIsHeldBetweenOneHertzAndJustBelowNyquist)
{
    struct Case
    {
        double rate;
        float requestHz;
        float expectedHz;
    };

    // Below 1 Hz or negative gives 1 Hz; the top is the smaller of 22000 Hz and (rate - 2) / 2, so
    // 22000 Hz at 44.1 and 48 kHz but 15999 Hz at 32 kHz.
    const Case cases[] = {
        {44100.0, 0.5f, 1.0f},
        {44100.0, 30000.0f, 22000.0f}, // the absolute cap
        {32000.0, 30000.0f, 15999.0f}, // (rate - 2) / 2
        {32000.0, 16000.0f, 15999.0f}, // Nyquist itself
        {48000.0, 1000.0f, 1000.0f},
        {48000.0, std::numeric_limits<float>::infinity(), 22000.0f},
        {8000.0, -50.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.rate) + " Hz rate, " + std::to_string (c.requestHz) + " Hz asked");
        auto filter = makeFilter (SmoothedSvf::lowPass, c.rate, c.requestHz, 0.5f);

        // Both the target and the current value must be clamped, and g must be finite even for an
        // infinite request.
        EXPECT_EQ (filter.getFrequencyTarget(), c.expectedHz);
        EXPECT_EQ (filter.getFrequency(), c.expectedHz);
        EXPECT_TRUE (std::isfinite (filter.getStepCoefficients().g));
    }
}

TEST (SmoothedSvf, RisingSampleRateRestoresTheNominalCutoffThatALowRateCapped)
{
    auto filter = makeFilter (SmoothedSvf::lowPass, 44100.0, 20000.0f, 0.5f);

    // Clamped to 15999 Hz at 32 kHz, but the requested 20000 Hz must be kept so that raising the
    // rate and resetting can bring it back.
    filter.setSampleRate (32000.0);
    EXPECT_EQ (filter.getFrequency(), 15999.0f);

    filter.setSampleRate (96000.0);
    filter.reset (true);
    EXPECT_EQ (filter.getFrequency(), 20000.0f);
    EXPECT_FALSE (filter.isSmoothing());

    // At the restored cutoff a low-pass with damping R has gain 1 / (2R) = 1.
    for (const double hz : {10000.0, 20000.0, 30000.0})
    {
        SCOPED_TRACE (hz);
        EXPECT_NEAR (measureGain (filter, 96000.0, hz, 0.02),
                     std::abs (sectionResponse (Section::lowPass, 20000.0, 0.5, hz, 96000.0)),
                     2.0e-5);
    }
}

TEST (SmoothedSvf, DegenerateSettingsLeaveTheFilterDampedAndFinite)
{
    constexpr double rate = 48000.0;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        std::function<void (SmoothedSvf&)> apply;
    };

    // Each case drives one or more settings to or past a limit; the filter must clamp them so
    // damping stays positive and the cutoff below Nyquist.
    const Case cases[] = {
        {"resonance 1", [] (SmoothedSvf& f)
         { f.setResonance (1.0f); }},
        {"resonance 1 at once", [] (SmoothedSvf& f)
         { f.setResonanceNow (true, 1.0f); }},
        {"resonance above 1", [] (SmoothedSvf& f)
         { f.setResonance (3.0f); }},
        {"Q of 0", [] (SmoothedSvf& f)
         { f.setQ (0.0f); }},
        {"negative Q", [] (SmoothedSvf& f)
         { f.setQ (-2.0f); }},
        {"infinite Q", [=] (SmoothedSvf& f)
         { f.setQ (inf); }},
        {"cutoff at Nyquist", [] (SmoothedSvf& f)
         { f.setFrequency (24000.0f); }},
        {"cutoff far above Nyquist at once", [] (SmoothedSvf& f)
         { f.setFrequencyNow (true, 1.0e9f); }},
        {"all at once out of range", [] (SmoothedSvf& f)
         { f.setAll (SmoothedSvf::bandPass, 30000.0f, 1.0f, 0.0f); }},
        {"MIDI note far above Nyquist", [] (SmoothedSvf& f)
         { f.setMidiNote (200.0f); }},
        {"NaN everywhere", [=] (SmoothedSvf& f)
         {
             f.setFrequency (nan);
             f.setResonance (nan);
             f.setQ (nan);
             f.setGain (nan);
             f.setMidiNote (nan);
         }},
        {"rate drop below the cutoff, then reset", [] (SmoothedSvf& f)
         {
             f.setFrequency (20000.0f);
             f.setSampleRate (32000.0);
             f.reset (true);
         }},
        {"reset without coefficients", [] (SmoothedSvf& f)
         { f.reset (false); }},
        {"zero-length ramps", [] (SmoothedSvf& f)
         {
             f.setRampSeconds (0.0f);
             f.setResonance (1.0f);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Band-pass at 1 kHz, resonance 0.5, before each degenerate change.
        auto filter = makeFilter (SmoothedSvf::bandPass, rate, 1000.0f, 0.5f);
        c.apply (filter);

        const auto noise = makeNoise (4800, 1.0f, 7);
        float peak = 0.0f;
        bool isFinite = true;

        for (const float x : noise)
        {
            const float y = filter.processSample (x, 0);
            isFinite = isFinite && std::isfinite (y);
            peak = std::max (peak, std::abs (y));
        }

        // Two seconds of silence: a damped filter rings down, an undamped one would not.
        float tail = 0.0f;
        for (int n = 0; n < 96000; ++n)
        {
            const float y = filter.processSample (0.0f, 0);
            isFinite = isFinite && std::isfinite (y);
            // Only the last 1000 of the 96000 silent samples count toward the tail.
            if (n >= 95000)
                tail = std::max (tail, std::abs (y));
        }

        EXPECT_TRUE (isFinite);
        EXPECT_GT (filter.getDamping(), 0.0f);
        EXPECT_LT (filter.getFrequency(), 0.5 * filter.getSampleRate());
        // The tail must fall below a thousandth of the peak, or of 1 when the peak was smaller.
        EXPECT_LT (tail, 1.0e-3f * std::max (peak, 1.0f));
    }

    SCOPED_TRACE ("freshly constructed");
    // Never prepared, yet it must give finite output on channels 0 and 1.
    SmoothedSvf fresh;
    EXPECT_TRUE (std::isfinite (fresh.processSample (1.0f, 0)));
    EXPECT_TRUE (std::isfinite (fresh.processSample (1.0f, 1)));
}

TEST (SmoothedSvf, RampsLastTheSinglePrecisionTenMillisecondsAndMoveLinearly)
{
    // floor(0.01f x rate) with 0.01f = 0.009999999776 in double precision.
    struct Case
    {
        double rate;
        int steps;
    };

    // e.g. 0.009999999776 x 48000 = 479.99999 floors to 479, one short of the 480 that 0.01 in
    // double would give.
    for (const auto& c : {Case{44100.0, 440}, Case{48000.0, 479}, Case{96000.0, 959}})
    {
        SCOPED_TRACE (c.rate);
        auto filter = makeFilter (SmoothedSvf::lowPass, c.rate, 1000.0f, 0.2f);
        // g depends on the cutoff only, so it must stay fixed while just the resonance ramps.
        const float cutoffG = filter.getStepCoefficients().g;

        filter.setResonance (0.2f);
        EXPECT_FALSE (filter.isSmoothing()) << "an unchanged target starts no ramp";

        filter.setResonance (0.8f);
        for (int n = 0; n < c.steps / 2; ++n)
            filter.processSample (0.0f, 0);

        // Damping R = 1 - resonance moves linearly from 0.8 to 0.2; the cutoff stays put.
        const double halfway = 1.0 - (0.2 + 0.6 * (double) (c.steps / 2) / c.steps);
        EXPECT_NEAR (filter.getDamping(), halfway, 1.0e-5);
        EXPECT_EQ (filter.getStepCoefficients().g, cutoffG);

        // Samples already run plus those left must add up to exactly steps, pinning the ramp
        // length to the sample.
        EXPECT_EQ (countRampSamples (filter) + c.steps / 2, c.steps);
        EXPECT_NEAR (filter.getDamping(), 0.2f, 1.0e-6);
    }
}
