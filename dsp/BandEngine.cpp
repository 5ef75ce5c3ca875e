/*
 * Mixes band-switching noises into audio. setSelectedBand() only records an index; process()
 * compares it with the last applied one. On a change, process() retriggers the click synth on
 * every processed channel and starts one random pool clip, then runs both generators over the
 * block in pieces of the prepared size. The band filters, spare filter and LFO receive settings
 * from the constructor and setters, but process() never runs them. prepare() must come before
 * process(), which returns at once while preparedSamples is 0.
 */
#include "BandEngine.h"

#include <cmath>

namespace
{
// Cutoffs in Hz per band for the two tables, in the same order as getBandLabels() after its
// leading "off".
constexpr std::array<double, BandEngine::numBands> tableAHz{70, 100, 150, 250, 500, 1000, 2000, 3000, 5000, 7500};
constexpr std::array<double, BandEngine::numBands> tableBHz{99.5, 141, 192, 314, 527, 1000, 1700, 2200, 3300, 4100};
// Per-band factors for setBandResonance(). At v = 0.5 the scale is 1, so band 0's Q is 4.15.
constexpr std::array<double, BandEngine::numBands> resonanceScale{4.15, 4.6, 4.7, 5.08, 5.1, 5.8, 5.2, 4.8, 4.5, 4.0};
// Per-band top of the sensitivity range. At v = 1 band 0 gets 1000 and bands 4 to 9 get 100; at v
// = 0 every band gets 1.
constexpr std::array<double, BandEngine::numBands> sensitivitySpread{1000, 600, 400, 200, 100, 100, 100, 100, 100, 100};
constexpr double spareResonanceScale = 4.793;

// the click's filters: unit-peak band-passes with Q 2
constexpr float impulseFilterHz = 200.0f;
constexpr float noiseFilterHz = 100.0f;
constexpr float clickFilterQ = 2.0f;
constexpr float noiseBurstSeconds = 0.005f;
} // namespace

BandEngine::BandEngine()
{
    // Defaults go through the same setters used at run time: resonance v = 0, table A, mid
    // sensitivity and mid smoothing.
    setBandResonance (0.0f);
    setBandFrequencyTable (true);

    clickSynth.setGain (0.5f);
    clipPool.setLevel (false, 0.5f);

    setBandSensitivity (0.5f);
    setBandSmoothingTime (0.5f);

    lfo.setDepth (0.0f);
    lfoRate = 1.0f;
    lfo.setRate (1.0);
    lfo.setShape (1);

    clickSynth.setImpulseFilter (impulseFilterHz, clickFilterQ);
    clickSynth.setNoiseBurst (noiseBurstSeconds, noiseFilterHz, clickFilterQ);

    spareFilter.setUseRamp (true);
}

void BandEngine::prepare (int maximumBlockSize, int numChannels, double newSampleRate)
{
    sampleRate = newSampleRate;
    // Sizes are floored at 1, so a zero block size still marks the engine prepared and gives
    // one-sample pieces.
    preparedSamples = juce::jmax (1, maximumBlockSize);
    preparedChannels = juce::jmax (1, numChannels);

    clickSynth.prepare (preparedSamples, preparedChannels, sampleRate);
    // two samples of impulse at any rate
    clickSynth.setImpulseLength (2.0f / (float) sampleRate);
    clipPool.prepare (preparedSamples, preparedChannels, sampleRate);

    lfo.prepare (sampleRate);
    // reset() makes the band selected at preparation count as applied, so preparing never fires a
    // click.
    reset();
}

void BandEngine::reset() noexcept
{
    clickSynth.reset();
    clipPool.reset();
    // A change still pending since the last process() is dropped, not played.
    lastBand = selectedBand;
}

void BandEngine::setArtefactAmounts (float clickGain, float clipLevel) noexcept
{
    clickSynth.setGain (clickGain);
    clipPool.setLevel (false, clipLevel);
}

bool BandEngine::addClip (const juce::dsp::AudioBlock<const float>& clip, double clipSampleRate)
{
    return clipPool.addClip (clip, clipSampleRate, 1.0f);
}

void BandEngine::setRandomSeed (juce::int64 seed) noexcept
{
    clickSynth.setRandomSeed (seed);
    // Offset by one so the click noise and the clip choice do not follow the same random sequence.
    clipPool.setRandomSeed (seed + 1);
}

void BandEngine::process (const juce::dsp::AudioBlock<float>& block) noexcept
{
    if (preparedSamples == 0)
        return;

    // Channels beyond the prepared count are left untouched.
    const auto numChannels = juce::jmin (block.getNumChannels(), (size_t) preparedChannels);

    // The change is consumed before the channel check, so it counts as applied even for a block
    // with no channels.
    if (selectedBand != lastBand)
    {
        lastBand = selectedBand;

        for (size_t channel = 0; channel < numChannels; ++channel)
            clickSynth.retrigger ((int) channel);

        clipPool.triggerRandomClip();
    }

    if (numChannels == 0)
        return;

    const auto chunkLength = (size_t) preparedSamples;
    const auto channels = block.getSubsetChannelBlock (0, numChannels);

    // Example: a 1000-sample block with 512 prepared runs as pieces of 512 and 488, so neither
    // generator sees more than it was prepared for.
    for (size_t start = 0; start < block.getNumSamples(); start += chunkLength)
    {
        const auto chunk = channels.getSubBlock (start, juce::jmin (chunkLength, block.getNumSamples() - start));
        clickSynth.process (chunk);
        clipPool.process (chunk);
    }
}

void BandEngine::setBandFrequencyTable (bool tableA) noexcept
{
    const auto& table = tableA ? tableAHz : tableBHz;

    for (size_t band = 0; band < bandFilters.size(); ++band)
        bandFilters[band].setCutoff ((float) table[band]);
}

void BandEngine::setSpareFilterFrequency (float hz) noexcept
{
    // sampleRate is the prepared rate (44.1 kHz before prepare()). At 48 kHz the cap is 23,952 Hz.
    spareFilter.setCutoff (juce::jlimit (1.0f, (float) (0.499 * sampleRate), hz));
}

void BandEngine::setBandSaturation (float amount) noexcept
{
    for (auto& filter : bandFilters)
        filter.setSaturation (amount);

    spareFilter.setSaturation (amount);
}

void BandEngine::setBandHighpass (bool on) noexcept
{
    for (auto& filter : bandFilters)
        filter.setOutputHighpass (on);

    spareFilter.setOutputHighpass (on);
}

void BandEngine::setBandResonance (float v) noexcept
{
    // v = 0 gives 0.1, v = 0.5 gives 1 and v = 1 gives 10 times each band's factor.
    const auto scale = std::pow (10.0, 2.0 * (double) v - 1.0);

    for (size_t band = 0; band < bandFilters.size(); ++band)
        bandFilters[band].setQ ((float) (scale * resonanceScale[band]));

    spareFilter.setQ ((float) (scale * spareResonanceScale));
}

void BandEngine::setBandSensitivity (float v) noexcept
{
    for (size_t band = 0; band < bandFilters.size(); ++band)
        bandFilters[band].setSensitivity (std::pow (10.0f, v * std::log10 ((float) sensitivitySpread[band])));

    spareFilter.setSensitivity (std::pow (10.0f, 2.0f * v));
}

void BandEngine::setBandSmoothingTime (float v) noexcept
{
    // v = 0 gives 10^-4 s = 0.1 ms, v = 0.5 about 14 ms, and v = 1 gives 10^0.30103 ≈ 2 s.
    const auto seconds = (float) std::pow (10.0, 4.30103 * (double) v - 4.0);

    for (auto& filter : bandFilters)
        filter.setSmoothingTime (seconds);

    spareFilter.setSmoothingTime (seconds);
}

void BandEngine::setLfoRate (float hz) noexcept
{
    lfoRate = hz;
    lfo.setRate ((double) hz);
}

void BandEngine::setLfoDepth (float depth) noexcept
{
    lfo.setDepth (depth);
}

juce::StringArray BandEngine::getBandLabels (bool tableA)
{
    // Index 0 is the unfiltered selector position, so label i names band i - 1's cutoff.
    if (tableA)
        return {"off", "70 Hz", "100 Hz", "150 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "3 kHz", "5 kHz", "7.5 kHz"};

    return {"off", "99.5 Hz", "141 Hz", "192 Hz", "314 Hz", "527 Hz", "1 kHz", "1.7 kHz", "2.2 kHz", "3.3 kHz", "4.1 kHz"};
}
