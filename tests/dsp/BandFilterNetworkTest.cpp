/*
 * Checks BandFilterNetwork, a ten-band bank whose bands each run two high-pass and two low-pass
 * sections in series before an error-function limiter. The steady-state checks use setUp, which
 * prepares a network and snaps every smoothed gain so nothing ramps. measureGain then drives a
 * very quiet sine through processBlock and fits its amplitude, and the result is compared with
 * erfSlope x boost x band gain x the analytic response from bandResponse. The ramp checks apply
 * the same target changes to a processSample reference and to the block path at each SIMD level,
 * cut into uneven blocks, and require agreement relative to the reference peak.
 */
#include "BandFilterNetwork.h"
#include "BandFilterTestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace bandfiltertest;

namespace
{
// Cutoffs and construction resonances of the ten bands: label Hz, high-pass Hz, low-pass Hz, resonance.
struct Band
{
    double labelHz;
    double highPassHz;
    double lowPassHz;
    double resonance;
};

// Every band uses resonance 0.8232 except bands 6 and 7 (2 kHz and 4 kHz), which use 0.79.
constexpr Band bands[BandFilterNetwork::numBands] = {
    {31.5, 20.0, 37.0, 0.8232},
    {63.0, 45.0, 94.0, 0.8232},
    {125.0, 90.0, 193.0, 0.8232},
    {250.0, 180.0, 356.0, 0.8232},
    {500.0, 363.0, 726.0, 0.8232},
    {1000.0, 666.0, 1500.0, 0.8232},
    {2000.0, 1400.0, 2900.0, 0.79},
    {4000.0, 2900.0, 5700.0, 0.79},
    {8000.0, 5500.0, 11100.0, 0.8232},
    {16000.0, 10900.0, 20000.0, 0.8232},
};

constexpr double boost = 6.309573;            // +16 dB
const double erfSlope = 2.0 / std::sqrt (pi); // erf(x) = 2x / sqrt(pi) for small x

// Defaults: no dry signal, unity input gain, no band selected (-1), and every knob at 0. selection
// applies only to selectedBand.
struct Gains
{
    float dryWeight = 0.0f;
    float inputGain = 1.0f;
    int selectedBand = -1;
    float selection = 1.0f;
    float knob[BandFilterNetwork::numBands] = {};
};

// A network at rate with its gains snapped, so nothing ramps.
void setUp (BandFilterNetwork& network, double rate, const Gains& gains)
{
    network.prepare (rate);
    // Setting current and target together means the gains hold from the first sample, so
    // measurements include no ramp.
    network.dryWeight.setCurrentAndTargetValue (gains.dryWeight);
    network.inputGain.setCurrentAndTargetValue (gains.inputGain);

    for (int k = 0; k < BandFilterNetwork::numBands; ++k)
    {
        // Only the selected band gets a selection gain; all others get 0.
        network.selectionGains[(size_t) k].setCurrentAndTargetValue (k == gains.selectedBand ? gains.selection : 0.0f);
        network.bandGains[(size_t) k].setCurrentAndTargetValue (gains.knob[k]);
    }
}

// |H| of band k's four sections in series at hz, with the given resonances (the Nyquist cap applied).
double bandResponse (int k, double hz, double rate, double firstResonance, double secondResonance)
{
    // Cutoffs are capped at 22 kHz or just under Nyquist. At 48 kHz the cap is 22000; at 32 kHz it
    // is (32000 - 2) / 2 = 15999.
    const double cap = std::min (22000.0, (rate - 2.0) / 2.0);
    const double highPass = std::min (bands[k].highPassHz, cap);
    const double lowPass = std::min (bands[k].lowPassHz, cap);
    // The sections take 1 minus the resonance. The first pair of sections uses the first resonance
    // and the second pair the second.
    const double r1 = 1.0 - firstResonance;
    const double r2 = 1.0 - secondResonance;
    // The magnitude of the product of the four complex section responses.
    return std::abs (sectionResponse (Section::highPass, highPass, r1, hz, rate) * sectionResponse (Section::lowPass, lowPass, r1, hz, rate) * sectionResponse (Section::highPass, highPass, r2, hz, rate) * sectionResponse (Section::lowPass, lowPass, r2, hz, rate));
}

double bandResponse (int k, double hz, double rate)
{
    return bandResponse (k, hz, rate, bands[k].resonance, bands[k].resonance);
}

// Time for band k to ring down: 16 time constants 1 / (R wc) of its high-pass, plus 20 ms for
// sections near Nyquist, where the bilinear transform slows the decay.
double settleSeconds (int k, double lowestResonance)
{
    // For example, band 0 at 0.8232: 16 / (0.1768 x 2 pi x 20) ≈ 0.72 s, plus 0.02 s, gives about
    // 0.74 s.
    return 16.0 / ((1.0 - lowestResonance) * 2.0 * pi * bands[k].highPassHz) + 0.02;
}

// Steady-state gain (left channel; the right must agree) of a quiet sine through the block path.
double measureGain (BandFilterNetwork& network, double rate, double hz, double settle)
{
    const double amplitude = 1.0e-5; // keeps erf() linear to 1e-7
    // Samples left to ring in before the fit starts.
    const int first = (int) (settle * rate);
    // At least six periods or 20 ms, whichever is longer. At 1 kHz and 48 kHz that is 0.02 s, or
    // 960 samples.
    const int measure = (int) (std::max (6.0 / hz, 0.02) * rate);
    auto left = makeSine (rate, hz, amplitude, first + measure);
    auto right = left;

    network.processBlock (left.data(), right.data(), (int) left.size());

    // The amplitude is fitted only from sample first on, where the response has settled.
    const double gain = fitAmplitude (left, rate, hz, first) / amplitude;
    // Both channels get the same input and must agree to one part per million.
    EXPECT_NEAR (fitAmplitude (right, rate, hz, first) / amplitude, gain, 1.0e-6 * gain);
    return gain;
}

void expectRelativelyNear (double measured, double expected, double tolerance)
{
    EXPECT_NEAR (measured / expected, 1.0, tolerance) << "measured " << measured << ", expected " << expected;
}
} // namespace

TEST (BandFilterNetwork, SelectedBandMatchesTheAnalyticResponseOfItsFourSections)
{
    constexpr double rate = 48000.0;

    for (int k = 0; k < BandFilterNetwork::numBands; ++k)
    {
        // Half and double the label frequency; 32 kHz is beyond Nyquist, so band 9 uses 21 kHz.
        const double label = bands[k].labelHz;
        for (const double hz : {0.5 * label, label, k == 9 ? 21000.0 : 2.0 * label})
        {
            SCOPED_TRACE ("band " + std::to_string (k) + " at " + std::to_string (hz) + " Hz");
            BandFilterNetwork network;
            Gains gains;
            gains.selectedBand = k;
            setUp (network, rate, gains);

            // 0.99 is the cap on the selected band's gain of 1. erfSlope (about 1.128) is the
            // limiter's small-signal gain.
            const double expected = erfSlope * boost * 0.99 * bandResponse (k, hz, rate);
            expectRelativelyNear (measureGain (network, rate, hz, settleSeconds (k, bands[k].resonance)), expected, 1.0e-4);
        }
    }
}

TEST (BandFilterNetwork, LinearPassesTheInputUnchangedAndBandBypassWithKnobsAtZeroIsSilent)
{
    struct Case
    {
        const char* name;
        float dryWeight;
        int selectedBand;
        float selection;
        bool isTransparent; // else silent
    };

    // The owner turns "Band Bypass" into selection gain 0 for the selected band.
    const Case cases[] = {
        {"LINEAR, every band gain 0", 1.0f, -1, 0.0f, true},
        {"band 3 selected, Band Bypass on", 0.0f, 3, 0.0f, false},
        {"band 9 selected, Band Bypass on", 0.0f, 9, 0.0f, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BandFilterNetwork network;
        Gains gains;
        gains.dryWeight = c.dryWeight;
        gains.inputGain = 0.666f;
        gains.selectedBand = c.selectedBand;
        gains.selection = c.selection;
        setUp (network, 48000.0, gains);

        // Different seeds per channel, so a crossed channel would show.
        const auto inLeft = makeNoise (4800, 1.0f, 1);
        const auto inRight = makeNoise (4800, 1.0f, 2);
        auto left = inLeft;
        auto right = inRight;
        network.processBlock (left.data(), right.data(), (int) left.size());

        for (size_t n = 0; n < left.size(); ++n)
        {
            ASSERT_EQ (left[n], c.isTransparent ? inLeft[n] : 0.0f) << "sample " << n;
            ASSERT_EQ (right[n], c.isTransparent ? inRight[n] : 0.0f) << "sample " << n;
        }
    }
}

TEST (BandFilterNetwork, BandGainIsKnobPlusSelectionCappedAtPointNineNine)
{
    struct Case
    {
        float knob;
        float selection;
        double expectedGain;
    };

    // Expected gain is knob plus selection, capped at 0.99. For example, 0.3 + 0.5 = 0.8, while
    // 0.5 + 1 is capped to 0.99.
    const Case cases[] = {
        {0.2475f, 0.0f, 0.2475}, // knob at 0.5: 0.5^2 x 0.99
        {0.99f, 0.0f, 0.99},
        {0.3f, 0.5f, 0.8},
        {0.0f, 1.0f, 0.99}, // selected band: 1 capped
        {0.5f, 1.0f, 0.99},
    };

    constexpr double rate = 48000.0;
    constexpr int k = 5;

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("knob " + std::to_string (c.knob) + ", selection " + std::to_string (c.selection));
        BandFilterNetwork network;
        Gains gains;
        gains.selectedBand = k;
        gains.selection = c.selection;
        gains.knob[k] = c.knob;
        setUp (network, rate, gains);

        // Without the 0.99 factor, so the measured ratio is the band gain itself.
        const double unitGain = erfSlope * boost * bandResponse (k, 1000.0, rate);
        expectRelativelyNear (measureGain (network, rate, 1000.0, settleSeconds (k, bands[k].resonance)) / unitGain,
                              c.expectedGain,
                              1.0e-4);
    }
}

TEST (BandFilterNetwork, ImpedanceSetsTheResonanceOfEverySectionOfABand)
{
    struct Case
    {
        double impedance;
        float bankGain; // 0.666 up to impedance^2 = 0.5, then down to 0.15 at 1
    };

    constexpr double rate = 48000.0;
    constexpr int k = 6; // built with resonance 0.79, so every case changes it

    for (const auto& c : {Case{0.0, 0.666f}, Case{0.5, 0.666f}, Case{1.0, 0.15f}})
    {
        // The resonances scale with impedance squared. For example, impedance 0.5 gives i = 0.25,
        // so 0.2037 and 0.2016.
        const double i = c.impedance * c.impedance;
        const double first = 0.8148 * i;
        const double second = 0.8064 * i;

        for (const double hz : {1000.0, 2000.0, 4000.0})
        {
            SCOPED_TRACE ("impedance " + std::to_string (c.impedance) + " at " + std::to_string (hz) + " Hz");
            BandFilterNetwork network;
            Gains gains;
            gains.inputGain = c.bankGain;
            gains.selectedBand = k;
            setUp (network, rate, gains);
            network.setBandResonances ((float) first, (float) second);
            network.reset(); // lands the resonance ramps

            // The bank gain multiplies the whole wet path before the limiter.
            const double expected = erfSlope * boost * c.bankGain * 0.99 * bandResponse (k, hz, rate, first, second);
            // The larger resonance rings longest. At impedance 1: 16 / (0.1852 x 2 pi x 1400) ≈
            // 9.8 ms, plus 20 ms.
            expectRelativelyNear (measureGain (network, rate, hz, settleSeconds (k, std::max (first, second))), expected, 1.0e-4);
        }
    }
}

TEST (BandFilterNetwork, LimiterKeepsEachChannelWithinTheErrorFunctionBound)
{
    for (const float amplitude : {0.5f, 4.0f, 1000.0f})
    {
        for (const float dryWeight : {0.0f, 0.5f})
        {
            SCOPED_TRACE ("input amplitude " + std::to_string (amplitude) + ", dry weight " + std::to_string (dryWeight));
            BandFilterNetwork network;
            Gains gains;
            gains.dryWeight = dryWeight;
            gains.inputGain = 0.666f;
            std::fill (std::begin (gains.knob), std::end (gains.knob), 0.99f);
            setUp (network, 48000.0, gains);

            const auto input = makeNoise (9600, amplitude, 3);
            auto left = input;
            auto right = input;
            // The right channel gets the negated input, so its dry part is -dry and the channel is
            // checked separately.
            for (auto& v : right)
                v = -v;
            network.processBlock (left.data(), right.data(), (int) left.size());

            // |erf| <= 1; the dry term adds at most the rounding of one float addition.
            double wetPeak = 0.0;
            for (size_t n = 0; n < input.size(); ++n)
            {
                const double dry = (double) (dryWeight * input[n]);
                // 1 for the erf bound, plus float rounding of adding the dry part: 2^-23 x (1 +
                // |dry|).
                const double bound = 1.0 + std::ldexp (1.0 + std::abs (dry), -23);
                ASSERT_TRUE (std::isfinite (left[n]) && std::isfinite (right[n]));
                ASSERT_LE (std::abs (left[n] - dry), bound) << "sample " << n;
                ASSERT_LE (std::abs (right[n] + dry), bound) << "sample " << n;
                wetPeak = std::max (wetPeak, std::abs (left[n] - dry));
            }

            // Only loud inputs must actually reach near the bound. A 0.5 input may stay well below
            // it.
            if (amplitude >= 4.0f)
            {
                EXPECT_GT (wetPeak, 0.99) << "a loud input drives the limiter to its bound";
            }
        }
    }
}

TEST (BandFilterNetwork, ResponseMatchesTheAnalyticOneAtEveryHostRateAndOversamplingFactor)
{
    for (const double hostRate : {44100.0, 48000.0, 96000.0})
    {
        for (const int factor : {1, 2, 4, 8, 16})
        {
            // Rates run from 44.1 kHz up to 96 kHz x 16 = 1.536 MHz.
            const double rate = hostRate * factor;

            for (const int k : {0, 5, 9})
            {
                SCOPED_TRACE (std::to_string (hostRate) + " Hz x " + std::to_string (factor) + ", band " + std::to_string (k));
                BandFilterNetwork network;
                Gains gains;
                gains.selectedBand = k;
                setUp (network, rate, gains);

                const double hz = bands[k].labelHz;
                const double expected = erfSlope * boost * 0.99 * bandResponse (k, hz, rate);
                expectRelativelyNear (measureGain (network, rate, hz, settleSeconds (k, bands[k].resonance)), expected, 1.0e-4);
            }
        }
    }
}

TEST (BandFilterNetwork, RateChangeAfterALowRatePrepareRestoresTheNominalCutoff)
{
    constexpr int k = 9;
    BandFilterNetwork network;
    Gains gains;
    gains.selectedBand = k;

    // At 32 kHz the 20 kHz low-passes sit just below Nyquist, at 15999 Hz.
    setUp (network, 32000.0, gains);
    // Section 1 is a low-pass, here capped at (32000 - 2) / 2.
    EXPECT_EQ (network.getBandFilter (k, 1).getFrequency(), 15999.0f);
    expectRelativelyNear (measureGain (network, 32000.0, 14000.0, settleSeconds (k, bands[k].resonance)),
                          erfSlope * boost * 0.99 * bandResponse (k, 14000.0, 32000.0),
                          1.0e-4);

    // Preparing again at 48 kHz must recompute the cutoffs from the nominal 20 kHz, not from the
    // capped 15999 Hz.
    setUp (network, 48000.0, gains);
    EXPECT_EQ (network.getBandFilter (k, 1).getFrequency(), 20000.0f);
    // Section 3 is the second low-pass.
    EXPECT_EQ (network.getBandFilter (k, 3).getFrequency(), 20000.0f);
    expectRelativelyNear (measureGain (network, 48000.0, 18000.0, settleSeconds (k, bands[k].resonance)),
                          erfSlope * boost * 0.99 * bandResponse (k, 18000.0, 48000.0),
                          1.0e-4);
}

namespace
{
// Between blocks the targets move as the parameter update moves them: band selection,
// band knobs, impedance (resonances and bank gain), LINEAR, and the bypass.
struct Step
{
    // numSamples of noise is run after change has moved the targets.
    int numSamples;
    std::function<void (BandFilterNetwork&)> change;
};

std::vector<Step> rampSteps()
{
    // band -1 means LINEAR: dry weight 1 and every selection 0. Otherwise the chosen band ramps to
    // passGain.
    const auto select = [] (int band)
    {
        return [band] (BandFilterNetwork& n)
        {
            n.dryWeight.setTargetValue (band < 0 ? 1.0f : 0.0f);
            for (int k = 0; k < BandFilterNetwork::numBands; ++k)
                n.selectionGains[(size_t) k].setTargetValue (k == band ? n.passGain : 0.0f);
        };
    };
    // Impedance maps to resonances as in the impedance test. Above i = 0.5 the input gain falls
    // linearly. For example, v = 1: (0.5 x -0.516) x 2 + 0.666 = 0.15, and at or below 0.5 it
    // stays 0.666.
    const auto impedance = [] (double v)
    {
        return [v] (BandFilterNetwork& n)
        {
            const double i = v * v;
            n.setBandResonances ((float) (0.8148 * i), (float) (0.8064 * i));
            n.inputGain.setTargetValue (i > 0.5 ? (float) ((i - 0.5) * -0.516) * 2.0f + 0.666f : 0.666f);
        };
    };

    // The steps include a one-sample step, a long step with no change where the ramps finish, and
    // odd lengths, so ramps end mid-block.
    return {
        {700, impedance (0.3)},
        {1, select (4)},
        {333, [] (BandFilterNetwork& n)
         { n.bandGains[2].setTargetValue (0.5f); }},
        {1000, impedance (1.0)},
        {4096, [] (BandFilterNetwork&) {}},
        {129, select (-1)},
        {2000, [] (BandFilterNetwork& n)
         {
             // With passGain 0, the later select(8) ramps every selection to 0, as the bypass
             // does.
             n.passGain = 0.0f;
             n.bandGains[7].setTargetValue (0.99f);
         }},
        {777, select (8)},
        {3000, impedance (0.0)},
    };
}

/**
    Runs the steps through tested's block path and reference's processSample(), each step's
    noise cut into blocks of the given lengths in turn (none: the whole step in one block), and
    expects every output sample within tolerance times the step's reference peak, or times
    minimumScale where that is larger.
*/
void expectMatchesTheReference (BandFilterNetwork& reference, BandFilterNetwork& tested, const std::vector<Step>& steps,
                                const std::vector<int>& blockLengths, float tolerance, float minimumScale)
{
    // Each channel of each step gets its own seed, so no two noise runs repeat.
    std::uint32_t seed = 11;
    // The index into blockLengths carries over between steps, so block boundaries do not restart
    // at each step.
    size_t nextLength = 0;

    for (size_t s = 0; s < steps.size(); ++s)
    {
        SCOPED_TRACE ("step " + std::to_string (s));
        const auto& step = steps[s];
        step.change (reference);
        step.change (tested);

        const auto inLeft = makeNoise (step.numSamples, 0.5f, seed++);
        const auto inRight = makeNoise (step.numSamples, 0.5f, seed++);
        auto left = inLeft;
        auto right = inRight;
        auto refLeft = inLeft;
        auto refRight = inRight;

        for (int start = 0; start < step.numSamples;)
        {
            // Lengths cycle through blockLengths, clipped to what is left. For example, a
            // 700-sample step with {1, 7, 128, 129, 256, 1000} gives 1, 7, 128, 129, 256 and then
            // the remaining 179.
            int length = step.numSamples - start;
            if (!blockLengths.empty())
                length = std::min (length, blockLengths[nextLength++ % blockLengths.size()]);
            tested.processBlock (left.data() + start, right.data() + start, length);
            start += length;
        }

        // The reference runs per sample over the same input after the same change.
        for (int n = 0; n < step.numSamples; ++n)
            reference.processSample (refLeft[(size_t) n], refRight[(size_t) n]);

        // Starting at minimumScale keeps the tolerance from shrinking to nothing on quiet steps.
        // With 1.0 it is at least the absolute tolerance.
        float peak = minimumScale;
        for (int n = 0; n < step.numSamples; ++n)
            peak = std::max ({peak, std::abs (refLeft[(size_t) n]), std::abs (refRight[(size_t) n])});

        for (int n = 0; n < step.numSamples; ++n)
        {
            ASSERT_NEAR (left[(size_t) n], refLeft[(size_t) n], tolerance * peak) << "sample " << n;
            ASSERT_NEAR (right[(size_t) n], refRight[(size_t) n], tolerance * peak) << "sample " << n;
        }
    }
}
} // namespace

TEST (BandFilterNetwork, BlockPathEqualsTheScalarReferenceOnNoiseThroughEveryRamp)
{
    // 768 kHz is 48 kHz x 16, the highest oversampled rate.
    for (const double rate : {48000.0, 768000.0})
    {
        SCOPED_TRACE (rate);
        BandFilterNetwork reference;
        BandFilterNetwork vectorised;
        reference.prepare (rate);
        vectorised.prepare (rate);
        // No splitting here: each step goes through the block path in one call, within 1e-6 of the
        // reference peak.
        expectMatchesTheReference (reference, vectorised, rampSteps(), {}, 1.0e-6f, 0.0f);
    }
}

/** Each vector level's block path; the AVX2 one is skipped where the processor lacks it. */
class BandFilterNetworkKernel : public ::testing::TestWithParam<simd::Level>
{
protected:
    void SetUp() override
    {
        // Only the AVX2 level is skipped, and only when the detected level is not AVX2.
        if (GetParam() == simd::Level::avx2 && simd::detectedLevel() != simd::Level::avx2)
            GTEST_SKIP() << "this processor has no AVX2 with FMA";
    }
};

TEST_P (BandFilterNetworkKernel, MatchesTheScalarReferenceAtEveryRateThroughEveryRampInOddlySplitBlocks)
{
    // The outputs stay within about 1.5 (the limiter's bound plus the dry weight times the
    // input). Rounding alone (1/d for a division, fused multiply-adds, another summing order)
    // drifts the filter states by up to 1.6e-6 of that here; a wrong coefficient, gain or
    // lane shows at 1e-3 and above.
    constexpr float tolerance = 4.0e-6f;

    for (const double hostRate : {44100.0, 48000.0})
    {
        for (const int factor : {1, 2, 4, 8, 16})
        {
            SCOPED_TRACE (std::to_string (hostRate) + " Hz x " + std::to_string (factor));
            BandFilterNetwork reference;
            BandFilterNetwork tested;
            reference.prepare (hostRate * factor);
            // The vector level is forced, and the assertion confirms the network kept it rather
            // than falling back.
            tested.prepare (hostRate * factor, GetParam());
            ASSERT_EQ (tested.getSimdLevel(), GetParam());
            expectMatchesTheReference (reference, tested, rampSteps(), {1, 7, 128, 129, 256, 1000}, tolerance, 1.0f);
        }
    }
}

// Each instance is named by simd::getName, so test names show the level.
INSTANTIATE_TEST_SUITE_P (EveryLevel, BandFilterNetworkKernel, ::testing::Values (simd::Level::sse2, simd::Level::avx2),
                          [] (const ::testing::TestParamInfo<simd::Level>& info)
                          { return std::string (simd::getName (info.param)); });

TEST (BandFilterNetwork, ExtremeResonanceSettingsKeepTheOutputFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float first;
        float second;
    };

    // Cases: resonance 1 (no damping), values outside 0 to 1, and NaN with infinity.
    for (const auto& c : {Case{1.0f, 1.0f}, Case{-5.0f, 2.0f}, Case{nan, inf}})
    {
        SCOPED_TRACE (std::to_string (c.first) + ", " + std::to_string (c.second));
        BandFilterNetwork network;
        Gains gains;
        gains.dryWeight = 1.0f;
        std::fill (std::begin (gains.knob), std::end (gains.knob), 0.99f);
        setUp (network, 48000.0, gains);
        network.setBandResonances (c.first, c.second);

        const auto input = makeNoise (48000, 1.0f, 5);
        auto left = input;
        auto right = input;
        network.processBlock (left.data(), right.data(), (int) left.size());

        for (size_t n = 0; n < input.size(); ++n)
            ASSERT_LE (std::abs (left[n] - input[n]), 1.0f) << "sample " << n;
    }
}
