/*
 * Runs ten stereo band-pass chains in parallel and mixes their limited sum with the dry signal.
 * Each band is a high-pass, low-pass, high-pass, low-pass chain of SmoothedSvf sections kept in
 * two banks, and bandFilter() maps a band and stage to its bank entry. processSample() runs the
 * sections one sample at a time. processBlock() instead copies their integrator states into kernel
 * lanes, feeds the kernels chunks of precomputed coefficients and gains, and copies the states
 * back, so the two paths can be mixed. Gains move through linear smoothers timed by prepare(),
 * which must run before audio.
 */
#include "BandFilterNetwork.h"

#include "FastMath.h"

#include <algorithm>
#include <cmath>

namespace
{
struct BandSetup
{
    float highPassHz;
    float lowPassHz;
    float resonance;
};

// Both sections of a band use the same high-pass and low-pass cutoffs and resonance.
constexpr std::array<BandSetup, BandFilterNetwork::numBands> bandSetups{{
    {20.0f, 37.0f, 0.8232f},
    {45.0f, 94.0f, 0.8232f},
    {90.0f, 193.0f, 0.8232f},
    {180.0f, 356.0f, 0.8232f},
    {363.0f, 726.0f, 0.8232f},
    {666.0f, 1500.0f, 0.8232f},
    {1400.0f, 2900.0f, 0.79f},
    {2900.0f, 5700.0f, 0.79f},
    {5500.0f, 11100.0f, 0.8232f},
    {10900.0f, 20000.0f, 0.8232f},
}};

constexpr float subsonicHz = 15.9f;

// The single-precision 10 ms widened to double: 440 steps at 44.1 kHz, 479 at 48 kHz.
constexpr double rampSeconds = (double) 0.01f;

// Advances both smoothers by one step, so it must run exactly once per band per sample for a ramp
// to last its set time. The sum is capped at maxBandGain.
float bandGain (LinearSmoother& selection, LinearSmoother& knob) noexcept
{
    const float s = selection.getNextValue();
    const float b = knob.getNextValue();
    return std::min (b + s, BandFilterNetwork::maxBandGain);
}
} // namespace

BandFilterNetwork::BandFilterNetwork() noexcept
{
    // Every smoother starts at 44.1 kHz, 441 steps, value 0.01 (LinearSmoother's construction state).
    subsonicFilter.setMode (SmoothedSvf::highPass);
    subsonicFilter.setFrequency (subsonicHz);

    for (int band = 0; band < numBands; ++band)
    {
        // Gains start at 0, so no band sounds until a target is set.
        bandGains[(size_t) band].setCurrentAndTargetValue (0.0f);
        selectionGains[(size_t) band].setCurrentAndTargetValue (0.0f);
    }

    // Padding lanes of every coefficient block are filled once here; later writes touch only the
    // twenty chain lanes.
    BandFilterKernels::silencePadding (steadyCoefficients);
    for (auto& c : rampCoefficients)
        BandFilterKernels::silencePadding (c);

    // Padding lanes of rampGains must read 0, and writeGains() never writes them.
    for (auto& gains : rampGains)
        std::fill (std::begin (gains.band), std::end (gains.band), 0.0f);

    for (auto& filter : lowPassBank)
        filter.setMode (SmoothedSvf::lowPass);

    for (auto& filter : highPassBank)
        filter.setMode (SmoothedSvf::highPass);

    for (int band = 0; band < numBands; ++band)
    {
        const auto& setup = bandSetups[(size_t) band];

        for (int section = 0; section < 2; ++section)
        {
            auto& highPass = bandFilter (band, 2 * section);
            auto& lowPass = bandFilter (band, 2 * section + 1);
            highPass.setFrequency (setup.highPassHz);
            lowPass.setFrequency (setup.lowPassHz);
            highPass.setResonance (setup.resonance);
            lowPass.setResonance (setup.resonance);
        }
    }

    // Clears the filter states and marks the steady coefficients stale.
    reset();
}

SmoothedSvf& BandFilterNetwork::bandFilter (int band, int stage) noexcept
{
    auto& bank = (stage & 1) == 0 ? highPassBank : lowPassBank;
    // Even stages live in highPassBank and odd ones in lowPassBank. Band 3 stage 2 maps to
    // highPassBank[7], and stage 3 to lowPassBank[7].
    return bank[(size_t) (2 * band + (stage >> 1))];
}

const SmoothedSvf& BandFilterNetwork::getBandFilter (int band, int stage) const noexcept
{
    // The non-const lookup only locates the entry; nothing is modified through it.
    return const_cast<BandFilterNetwork&> (*this).bandFilter (band, stage);
}

void BandFilterNetwork::prepare (double sampleRate, simd::Level level, bool gainsWhereTheyStand) noexcept
{
    // AVX2 is used only when requested and detected on this machine; anything else runs the
    // baseline kernel.
    simdLevel = level == simd::Level::avx2 && simd::detectedLevel() == simd::Level::avx2 ? simd::Level::avx2 : simd::Level::sse2;
    subsonicFilter.setSampleRate (sampleRate);

    for (int band = 0; band < numBands; ++band)
        for (int stage = 0; stage < numStages; ++stage)
            bandFilter (band, stage).setSampleRate (sampleRate);

    // gainsWhereTheyStand chooses between the smoother's two retiming calls; both receive the new
    // rate and the 10 ms ramp.
    const auto retime = [&] (LinearSmoother& gain)
    {
        if (gainsWhereTheyStand)
            gain.retimeWhereItStands (sampleRate, rampSeconds);
        else
            gain.reset (sampleRate, rampSeconds);
    };

    for (int band = 0; band < numBands; ++band)
    {
        retime (bandGains[(size_t) band]);
        retime (selectionGains[(size_t) band]);
    }

    retime (inputGain);
    retime (dryWeight);

    // Runs after the rate change so filter states and the coefficient cache start fresh at the new
    // rate.
    reset();
}

void BandFilterNetwork::reset() noexcept
{
    // Forces writeSteadyCoefficients() to recompute at the next block.
    areSteadyCoefficientsCurrent = false;
    subsonicFilter.reset (true);

    for (int band = 0; band < numBands; ++band)
        for (int stage = 0; stage < numStages; ++stage)
            bandFilter (band, stage).reset (true);
}

void BandFilterNetwork::setBandResonances (float first, float second) noexcept
{
    for (int band = 0; band < numBands; ++band)
    {
        // Stages 0 and 1 form the first section, stages 2 and 3 the second.
        bandFilter (band, 0).setResonance (first);
        bandFilter (band, 1).setResonance (first);
        bandFilter (band, 2).setResonance (second);
        bandFilter (band, 3).setResonance (second);
    }
}

void BandFilterNetwork::processSample (float& left, float& right) noexcept
{
    const float dryLeft = left;
    const float dryRight = right;

    const float G = inputGain.getNextValue();
    // inputBoost and the smoothed bank gain scale both channels, as writeGains() does for the
    // kernels.
    const float inLeft = left * inputBoost * G;
    const float inRight = right * inputBoost * G;

    float sumLeft = 0.0f;
    float sumRight = 0.0f;

    for (int band = 0; band < numBands; ++band)
    {
        float yLeft = inLeft;
        float yRight = inRight;

        for (int stage = 0; stage < numStages; ++stage)
        {
            auto& filter = bandFilter (band, stage);
            yLeft = filter.processSample (yLeft, 0);
            yRight = filter.processSample (yRight, 1);
        }

        // Filtering comes first, then the gain; each band's smoothers step once per sample, in
        // band order.
        const float gk = bandGain (selectionGains[(size_t) band], bandGains[(size_t) band]);
        yLeft *= gk;
        yRight *= gk;

        // Summed in band order, starting from band 0's output itself.
        sumLeft = band == 0 ? yLeft : sumLeft + yLeft;
        sumRight = band == 0 ? yRight : sumRight + yRight;
    }

    const float W = dryWeight.getNextValue();
    // Each channel's band sum goes through erf() before the weighted dry input is added.
    left = W * dryLeft + FastMath::erf (sumLeft);
    right = W * dryRight + FastMath::erf (sumRight);
}

bool BandFilterNetwork::areFiltersSmoothing() const noexcept
{
    // A single section still smoothing sends the whole chunk down the per-sample coefficient path.
    for (const auto& filter : lowPassBank)
        if (filter.isSmoothing())
            return true;

    for (const auto& filter : highPassBank)
        if (filter.isSmoothing())
            return true;

    return false;
}

bool BandFilterNetwork::areGainsSmoothing() const noexcept
{
    // The same rule holds for gains: one moving smoother makes every gain per sample for the
    // chunk.
    if (inputGain.isSmoothing() || dryWeight.isSmoothing())
        return true;

    for (int band = 0; band < numBands; ++band)
        if (bandGains[(size_t) band].isSmoothing() || selectionGains[(size_t) band].isSmoothing())
            return true;

    return false;
}

namespace
{
void writeLanes (BandFilterKernels::Coefficients& c, int stage, int band, SmoothedSvf::StepCoefficients step) noexcept
{
    // Both channel lanes of a band get the same coefficients.
    for (int lane = 2 * band; lane < 2 * band + 2; ++lane)
    {
        c.g[stage][lane] = step.g;
        c.k[stage][lane] = step.k;
        // d is stored here and turned into 1/d by invertD() once all lanes are written.
        c.inverseD[stage][lane] = step.d;
    }
}

// The lanes were written with d; every section's d is at least 1.
void invertD (BandFilterKernels::Coefficients& c) noexcept
{
    // Only chain lanes are inverted; the padding keeps its 1.
    for (auto& row : c.inverseD)
        for (int lane = 0; lane < BandFilterKernels::numChains; ++lane)
            row[lane] = 1.0f / row[lane];
}
} // namespace

void BandFilterNetwork::loadStates (BandFilterKernels::States& states) const noexcept
{
    for (int stage = 0; stage < numStages; ++stage)
    {
        for (int band = 0; band < numBands; ++band)
        {
            const auto& filter = getBandFilter (band, stage);

            for (int channel = 0; channel < 2; ++channel)
            {
                states.s1[stage][2 * band + channel] = filter.getState1 (channel);
                states.s2[stage][2 * band + channel] = filter.getState2 (channel);
            }
        }

        // The caller's States is uninitialised, so the padding lanes are zeroed here to keep them
        // silent.
        for (int lane = BandFilterKernels::numChains; lane < BandFilterKernels::numLanes; ++lane)
            states.s1[stage][lane] = states.s2[stage][lane] = 0.0f;
    }
}

void BandFilterNetwork::storeStates (const BandFilterKernels::States& states) noexcept
{
    // Only chain lanes go back; padding states are dropped.
    for (int stage = 0; stage < numStages; ++stage)
        for (int band = 0; band < numBands; ++band)
            for (int channel = 0; channel < 2; ++channel)
                bandFilter (band, stage).setState (channel, states.s1[stage][2 * band + channel], states.s2[stage][2 * band + channel]);
}

void BandFilterNetwork::writeSteadyCoefficients() noexcept
{
    // Coefficients are recomputed only after a reset or a ramp, not on every steady chunk.
    if (areSteadyCoefficientsCurrent)
        return;

    for (int stage = 0; stage < numStages; ++stage)
        for (int band = 0; band < numBands; ++band)
            writeLanes (steadyCoefficients, stage, band, bandFilter (band, stage).getStepCoefficients());

    invertD (steadyCoefficients);
    areSteadyCoefficientsCurrent = true;
}

void BandFilterNetwork::writeRampCoefficients (int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        auto& c = rampCoefficients[(size_t) i];

        // The first sections of every band share one resonance ramp, the second ones another.
        for (int section = 0; section < 2; ++section)
        {
            // A fresh cache per sample and section is shared by all bands and both stages of the
            // section, since they follow one resonance ramp.
            SmoothedSvf::DampingCache cache;

            for (int stage = 2 * section; stage < 2 * section + 2; ++stage)
                for (int band = 0; band < numBands; ++band)
                    writeLanes (c, stage, band, bandFilter (band, stage).advanceSmoothing (cache));
        }

        invertD (c);
    }

    // The ramps move the coefficients the steady state starts from.
    areSteadyCoefficientsCurrent = false;
}

void BandFilterNetwork::writeGains (BandFilterKernels::Gains& gains) noexcept
{
    // Each getNextValue() is one sample of a ramp. A steady chunk calls this once for the whole
    // chunk.
    gains.input = inputBoost * inputGain.getNextValue();

    for (int band = 0; band < numBands; ++band)
        gains.band[2 * band] = gains.band[2 * band + 1] = bandGain (selectionGains[(size_t) band], bandGains[(size_t) band]);

    gains.dry = dryWeight.getNextValue();
}

void BandFilterNetwork::processBlock (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Left uninitialised; loadStates() fills every lane.
    BandFilterKernels::States states;
    loadStates (states);

    BandFilterKernels::Gains steadyGains;
    // Padding band gains must be 0, and writeGains() fills only the chain lanes.
    std::fill (std::begin (steadyGains.band), std::end (steadyGains.band), 0.0f);

    // Ramps are checked per chunk: a steady chunk then runs with one set of coefficients and
    // gains, and a ramp that ends mid-chunk costs only a few idle smoother calls.
    for (int start = 0; start < numSamples;)
    {
        const bool filtersRamp = areFiltersSmoothing();
        const bool gainsRamp = areGainsSmoothing();
        // Ramp chunks are at most rampChunkSize long and steady ones at most maxChunkSize.
        // Example: 300 steady samples run as 128, 128 and 44.
        const int n = std::min (filtersRamp || gainsRamp ? rampChunkSize : BandFilterKernels::maxChunkSize, numSamples - start);

        if (filtersRamp)
            writeRampCoefficients (n);
        else
            writeSteadyCoefficients();

        if (gainsRamp)
        {
            for (int i = 0; i < n; ++i)
                writeGains (rampGains[(size_t) i]);
        }
        else
        {
            writeGains (steadyGains);
        }

        BandFilterKernels::Chunk chunk;
        chunk.states = &states;
        // Ramp arrays hold n entries; the steady ones are single entries read at index 0.
        chunk.coefficients = filtersRamp ? rampCoefficients.data() : &steadyCoefficients;
        chunk.gains = gainsRamp ? rampGains.data() : &steadyGains;
        chunk.doCoefficientsRamp = filtersRamp;
        chunk.doGainsRamp = gainsRamp;
        chunk.left = left + start;
        chunk.right = right + start;
        chunk.numSamples = n;
        BandFilterKernels::process (simdLevel, chunk);

        start += n;
    }

    // States go back into the SmoothedSvf sections, so processSample() or the next block continues
    // from here.
    storeStates (states);
}
