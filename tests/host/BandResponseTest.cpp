#include "BandAnalysis.h"

using namespace bandanalysis;

namespace
{
void expectGainNear (const StereoGain& measured, double expected, double relativeTolerance)
{
    EXPECT_NEAR (measured.left / expected, 1.0, relativeTolerance) << "left " << measured.left << ", expected " << expected;
    EXPECT_NEAR (measured.right / expected, 1.0, relativeTolerance) << "right " << measured.right << ", expected " << expected;
}

/** The bank's settings, and the test frequency when hz > 0, for SCOPED_TRACE. */
std::string describe (const Bank& bank, double hz = 0.0)
{
    std::string knobs;
    for (int k = 0; k < numBands; ++k)
        if (bank.knobs[(size_t) k] != 0.0f)
            knobs += " knob" + std::to_string (k) + "=" + std::to_string (bank.knobs[(size_t) k]);

    return "Frequency " + std::to_string (bank.frequency) + (bank.isBandBypassed ? " bypassed" : "") + " impedance " + std::to_string (bank.impedance) + knobs + (hz > 0.0 ? " at " + std::to_string (hz) + " Hz" : "");
}

// Relative error allowed without oversampling: the float filters against the double formula.
constexpr double directTolerance = 2.0e-5;
} // namespace

using BandResponse = HostTest;

TEST_F (BandResponse, EachSelectedBandMatchesItsFourSectionsAtHalfItsLabelItsLabelAndDouble)
{
    constexpr double rate = 48000.0;

    for (int k = 0; k < numBands; ++k)
    {
        Bank bank;
        bank.frequency = k + 1;
        bank.knobs[(size_t) k] = 0.6f; // the selection's unit gain plus the knob's, capped at 0.99

        auto plugin = loadPrepared (rate, 256, settingsOf (bank));
        ASSERT_NE (plugin, nullptr);

        // Double the top label is past Nyquist: 21 kHz stands in for it.
        const double label = bands[(size_t) k].labelHz;
        for (const double hz : {0.5 * label, label, k == 9 ? 21000.0 : 2.0 * label})
        {
            SCOPED_TRACE (describe (bank, hz));
            expectGainNear (measureGain (*plugin, rate, hz, settleSeconds (bank)), expectedGain (bank, hz, rate), directTolerance);
        }
    }
}

TEST_F (BandResponse, LinearWithEveryBandGainAtZeroPassesTheInputScaledByInputAndOutput)
{
    struct Case
    {
        double rate;
        float impedance;
        float inputValue; // normalised "Input"
        float peak;
    };

    // Any level: with every band silent the limiter sees 0, so the full-scale rows stay linear too.
    const Case cases[] = {
        {48000.0, 0.5f, 0.5f, 0.5f},
        {44100.0, 1.0f, 0.5f, 1.0f},
        {96000.0, 0.0f, 1.0f, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", impedance " + std::to_string (c.impedance) + ", input " + std::to_string (c.inputValue));
        Bank bank;
        bank.frequency = 0;
        bank.impedance = c.impedance;
        auto settings = settingsOf (bank);
        settings.push_back ({HostIndex::input, c.inputValue});
        auto plugin = loadPrepared (c.rate, 256, settings);
        ASSERT_NE (plugin, nullptr);

        Signal out;
        plugin->process (silence (2, 4800), out, 256); // the parameter ramps
        const auto in = noiseSignal (2, 4800, c.peak, 5);
        plugin->process (in, out, 256);
        const float gain = gainAt (c.inputValue) * centreGain();

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < in[ch].size(); ++i)
                ASSERT_NEAR (out[ch][i], in[ch][i] * gain, 2.0e-6f * gain) << "channel " << ch << " sample " << i;
    }
}

TEST_F (BandResponse, BandBypassWithTheSelectedKnobAtZeroIsSilent)
{
    struct Case
    {
        int frequency;
        int oversampling;
    };

    for (const auto& c : {Case{1, 0}, Case{5, 0}, Case{10, 0}, Case{5, 2}, Case{10, 4}})
    {
        SCOPED_TRACE ("Frequency " + std::to_string (c.frequency) + ", oversampling " + std::to_string (c.oversampling));
        Bank bank;
        bank.frequency = c.frequency;
        bank.isBandBypassed = true;
        auto settings = settingsOf (bank, c.oversampling);
        settings.push_back ({HostIndex::input, 1.0f}); // +24 dB, so any leak would show
        auto plugin = loadPrepared (48000.0, 256, settings);
        ASSERT_NE (plugin, nullptr);

        Signal out;
        plugin->process (silence (2, 960), out, 256); // the gains' first ramps
        plugin->process (noiseSignal (2, 9600, 1.0f, 9), out, 256);
        EXPECT_EQ (peak (out, 0, out[0].size()), 0.0f);
    }
}

TEST_F (BandResponse, BandGainIsTheSquareOfItsKnobTimesPointNineNineSummedWithTheOtherPaths)
{
    constexpr double rate = 48000.0;

    struct Case
    {
        int frequency;
        bool isBandBypassed;
        int knobBand;
        float knob;
        double hz;
    };

    const Case cases[] = {
        // Band Bypass on: the selected band carries its knob gain alone.
        {6, true, 5, 0.25f, 1000.0},
        {6, true, 5, 0.5f, 1000.0},
        {6, true, 5, 1.0f, 1000.0},
        {6, true, 5, 0.5f, 2000.0},
        // An unselected band's knob adds to the selected band (Band Bypass off) ...
        {3, false, 5, 0.7f, 1000.0},
        // ... and to the dry signal of LINEAR, phases included.
        {0, false, 5, 0.5f, 1000.0},
        {0, false, 5, 1.0f, 700.0},
    };

    for (const auto& c : cases)
    {
        Bank bank;
        bank.frequency = c.frequency;
        bank.isBandBypassed = c.isBandBypassed;
        bank.knobs[(size_t) c.knobBand] = c.knob;
        SCOPED_TRACE (describe (bank, c.hz));

        auto plugin = loadPrepared (rate, 256, settingsOf (bank));
        ASSERT_NE (plugin, nullptr);
        expectGainNear (measureGain (*plugin, rate, c.hz, settleSeconds (bank)), expectedGain (bank, c.hz, rate), directTolerance);
    }
}

TEST_F (BandResponse, ImpedanceSetsTheResonanceOfEverySectionAndTheBankGain)
{
    constexpr double rate = 48000.0;
    constexpr int k = 6; // "2000 Hz"

    // 0: damping 1 and bank gain 0.666; 0.5: resonance 0.2037 / 0.2016; 0.8: the bank gain law's
    // falling part (0.52152); 1: resonance 0.8148 / 0.8064 and bank gain 0.15.
    for (const float impedance : {0.0f, 0.5f, 0.8f, 1.0f})
    {
        Bank bank;
        bank.frequency = k + 1;
        bank.impedance = impedance;
        auto plugin = loadPrepared (rate, 256, settingsOf (bank));
        ASSERT_NE (plugin, nullptr);

        for (const double hz : {1000.0, 1400.0, 2000.0, 2900.0, 4000.0})
        {
            SCOPED_TRACE (describe (bank, hz));
            expectGainNear (measureGain (*plugin, rate, hz, settleSeconds (bank)), expectedGain (bank, hz, rate), directTolerance);
        }
    }
}

TEST_F (BandResponse, LimiterKeepsTheBandSumWithinTheErrorFunctionBoundAtAnyInputGain)
{
    struct Case
    {
        int frequency;
        float knobs;
        float impedance;
        float inputValue;
        bool reachesBound; // loud enough to saturate erf
    };

    const Case cases[] = {
        {4, 0.0f, 0.5f, 0.5f, false}, // "250 Hz" selected, "Input" 0 dB
        {4, 0.0f, 1.0f, 0.75f, true}, // resonant sections, "Input" +12 dB
        {4, 1.0f, 0.0f, 1.0f, true},  // every band at 0.99, "Input" +24 dB
        {0, 1.0f, 0.5f, 1.0f, true},  // LINEAR: the dry signal rides on top of the limited sum
    };

    constexpr double rate = 48000.0;

    for (const auto& c : cases)
    {
        Bank bank;
        bank.frequency = c.frequency;
        bank.impedance = c.impedance;
        bank.knobs.fill (c.knobs);
        SCOPED_TRACE (describe (bank) + ", input " + std::to_string (c.inputValue));

        auto settings = settingsOf (bank);
        settings.push_back ({HostIndex::input, c.inputValue});
        auto plugin = loadPrepared (rate, 256, settings);
        ASSERT_NE (plugin, nullptr);

        Signal out;
        plugin->process (silence (2, 4800), out, 256);
        // Half a sine at the band's label, half noise: enough to drive the limiter at 0 dB.
        auto in = sine (rate, bands[3].labelHz, 0.5, 19200);
        const auto noise = noiseSignal (2, 19200, 0.5f, 4);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < in[ch].size(); ++i)
                in[ch][i] += noise[ch][i];

        plugin->process (in, out, 256);

        // |erf| <= 1, so |output| <= (|dry weight x input x Input gain| + 1) x Output gain.
        const float dryWeight = c.frequency == 0 ? 1.0f : 0.0f;
        const float inputGain = gainAt (c.inputValue);
        float closest = 0.0f; // how near the output comes to its bound (1: on it)

        for (size_t ch = 0; ch < 2; ++ch)
        {
            for (size_t i = 0; i < in[ch].size(); ++i)
            {
                const float bound = (dryWeight * std::abs (in[ch][i]) * inputGain + 1.0f) * centreGain();
                ASSERT_LE (std::abs (out[ch][i]), bound * (1.0f + 1.0e-6f)) << "channel " << ch << " sample " << i;

                const float dry = dryWeight * in[ch][i] * inputGain * centreGain();
                closest = std::max (closest, std::abs (out[ch][i] - dry) / centreGain());
            }
        }

        // The loud rows drive the limiter into saturation: the output reaches the bound, not just stays under it.
        if (c.reachesBound)
        {
            EXPECT_GT (closest, 0.99f);
        }
    }
}

TEST_F (BandResponse, OversampledBandsMatchTheirResponseAtTheInternalRateAtEveryHostRate)
{
    // The half-band filters (-90 / -80 dB stop bands) pass everything below 0.45 of the host rate
    // flat to well under 0.001 dB, and the test frequencies stay below 0.4 of it; 0.01 dB leaves
    // room for that and the float filters (measured deviations stay below 3e-5 dB) while a band
    // running at the wrong rate or resonance is off by more.
    constexpr double toleranceDb = 0.01;

    struct Row
    {
        int frequency; // 0: LINEAR, every knob 0
        std::vector<double> hz;
    };

    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        const std::vector<Row> rows = {
            {1, {15.75, 31.5, 63.0}},
            {6, {500.0, 1000.0, 2000.0}},
            {10, {8000.0, 16000.0, std::min (32000.0, 0.4 * rate)}},
            {0, {1000.0, 0.4 * rate}},
        };

        for (int factor = 0; factor < 5; ++factor)
        {
            auto plugin = loadPrepared (rate, 256, settingsOf (Bank{}, factor));
            ASSERT_NE (plugin, nullptr);

            for (const auto& row : rows)
            {
                Bank bank;
                bank.frequency = row.frequency;
                plugin->setParameter (HostIndex::frequency, (float) row.frequency / 10.0f);

                for (const double hz : row.hz)
                {
                    SCOPED_TRACE ("rate " + std::to_string (rate) + ", oversampling " + std::to_string (factor) + ", " + describe (bank, hz));
                    const auto measured = measureGain (*plugin, rate, hz, settleSeconds (bank));
                    const double expected = expectedGain (bank, hz, rate * (double) (1 << factor));
                    EXPECT_NEAR (decibels (measured.left), decibels (expected), toleranceDb);
                    EXPECT_NEAR (decibels (measured.right), decibels (expected), toleranceDb);
                }
            }
        }
    }
}
