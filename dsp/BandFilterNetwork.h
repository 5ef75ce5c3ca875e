#pragma once

#include "BandFilterKernels.h"
#include "LinearSmoother.h"
#include "SimdLevel.h"
#include "SmoothedSvf.h"

#include <array>

/**
    The bank of ten octave band-pass filters: each band is a high-pass, low-pass, high-pass,
    low-pass chain of SmoothedSvf sections, fed by the input boosted by +16 dB and scaled by a
    smoothed bank gain. Each band's output is scaled by its knob gain plus its selection gain
    (capped at 0.99), the ten outputs are summed and soft-limited by erf(), and a smoothed weight
    of the unfiltered input is added after the limiter.

    Bands (label: high-pass / low-pass cutoffs in Hz): 31.5 Hz: 20 / 37, 63 Hz: 45 / 94,
    125 Hz: 90 / 193, 250 Hz: 180 / 356, 500 Hz: 363 / 726, 1000 Hz: 666 / 1500,
    2000 Hz: 1400 / 2900, 4000 Hz: 2900 / 5700, 8000 Hz: 5500 / 11100, 16000 Hz: 10900 / 20000.

    The owner writes the targets of the public smoothers (and passGain) between blocks; every
    smoother advances once per sample. Audio thread only, apart from construction and prepare.
    No call allocates or locks. Denormals are the caller's to disable (juce::ScopedNoDenormals).
*/
class BandFilterNetwork
{
public:
    static constexpr int numBands = 10;
    /** Sections per band, in signal order: first high-pass, first low-pass, second high-pass, second low-pass. */
    static constexpr int numStages = 4;
    /** The fixed +16 dB ahead of the bank gain. */
    static constexpr float inputBoost = 6.309573f;
    /** Highest gain of one band (knob plus selection). */
    static constexpr float maxBandGain = 0.99f;

    /** Builds the bands at 44.1 kHz with their cutoffs and construction resonances, all gains at 0. */
    BandFilterNetwork() noexcept;

    /**
        Sets every filter to sampleRate (the host rate times the oversampling factor), re-times the
        smoothers to 10 ms and snaps them to their targets, and resets every filter. The block
        path then uses the kernel for level (AVX2 only where the processor has it: a wider level
        than simd::detectedLevel() falls back to the baseline). Any thread that owns the network
        while audio is stopped, or the audio thread. With gainsWhereTheyStand (a prepare again
        before any sample has run since the last one) the smoothers keep the values that prepare
        left instead, so the next targets ramp from there as they would have after it.
    */
    void prepare (double sampleRate, simd::Level level = simd::Level::sse2, bool gainsWhereTheyStand = false) noexcept;

    /** The kernel the block path uses, as chosen by the last prepare(). */
    simd::Level getSimdLevel() const noexcept { return simdLevel; }

    /** Clears every filter's state and snaps its ramps; the gain smoothers are untouched. Audio thread. */
    void reset() noexcept;

    /** Processes one stereo sample in place: the scalar reference path. Audio thread. */
    void processSample (float& left, float& right) noexcept;

    /**
        Processes numSamples stereo samples in place; the result of processSample() on each sample
        in turn within float rounding, computed across the twenty band-and-channel chains at once.
        Audio thread.
    */
    void processBlock (float* left, float* right, int numSamples) noexcept;

    /**
        Ramps the resonance of every band: first to both first sections (high-pass, low-pass),
        second to both second sections; bands in order, each band high-pass before low-pass.
    */
    void setBandResonances (float first, float second) noexcept;

    /** One band's section (band 0..9, stage 0..3 in signal order), for inspection. */
    const SmoothedSvf& getBandFilter (int band, int stage) const noexcept;

    /** Band k's knob gain (linear). */
    std::array<LinearSmoother, numBands> bandGains;
    /** Band k's extra gain when the band selector picks it. */
    std::array<LinearSmoother, numBands> selectionGains;
    /** The bank gain applied after the +16 dB boost. */
    LinearSmoother inputGain;
    /** 1, or 0 when the band bypass is on; the owner derives the selection gains from it. */
    float passGain = 1.0f;
    /** Weight of the unfiltered input added after the limiter. */
    LinearSmoother dryWeight;

private:
    // Samples per chunk while a ramp runs: the ramps' per-sample coefficients and gains are
    // tabled a chunk ahead of the kernel.
    static constexpr int rampChunkSize = 16;

    SmoothedSvf& bandFilter (int band, int stage) noexcept;
    bool areFiltersSmoothing() const noexcept;
    bool areGainsSmoothing() const noexcept;
    void loadStates (BandFilterKernels::States& states) const noexcept;
    void storeStates (const BandFilterKernels::States& states) noexcept;
    void writeSteadyCoefficients() noexcept;
    void writeRampCoefficients (int numSamples) noexcept;
    void writeGains (BandFilterKernels::Gains& gains) noexcept;

    simd::Level simdLevel = simd::Level::sse2;
    BandFilterKernels::Coefficients steadyCoefficients;
    bool areSteadyCoefficientsCurrent = false;
    std::array<BandFilterKernels::Coefficients, rampChunkSize> rampCoefficients;
    std::array<BandFilterKernels::Gains, rampChunkSize> rampGains;

    // 15.9 Hz high-pass, kept prepared and reset with the bands but not in the signal path.
    SmoothedSvf subsonicFilter;
    // Entries 2k and 2k + 1 are band k's first and second low-pass.
    std::array<SmoothedSvf, 2 * numBands> lowPassBank;
    // Entries 2k and 2k + 1 are band k's first and second high-pass.
    std::array<SmoothedSvf, 2 * numBands> highPassBank;
};
