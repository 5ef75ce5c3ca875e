#pragma once

#include "ClickSynth.h"
#include "EnvelopeFollower.h"
#include "SamplePool.h"
#include "SaturatingSvf.h"
#include "SmoothedLfo.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/**
    Adds the switching noises of the band selector: whenever the selected band changes, one
    synthesized click per channel and one click recording picked at random from its pool. The
    output is the input plus the two noises; with no change (and nothing still sounding) it is
    the input exactly.

    It also holds a configured bank of eleven saturating band filters, an LFO and an envelope
    follower; none of them runs on audio.

    Threads: addClip() before audio starts (it allocates); prepare() on the preparing thread
    (it allocates); reset(), the setters and process() on the audio thread, where they
    allocate nothing and take no lock.
*/
class BandEngine
{
public:
    static constexpr int numBands = 10;

    BandEngine();

    /** Prepares for blocks of up to maximumBlockSize samples and numChannels channels at
        sampleRate Hz (the oversampled rate and block size); the current selection counts as applied. */
    void prepare (int maximumBlockSize, int numChannels, double newSampleRate);
    /** Silences the noises; the current selection counts as applied. */
    void reset() noexcept;

    /** The band selector's index (0 is the unfiltered position); a change is acted on at the next process(). */
    void setSelectedBand (int index) noexcept { selectedBand = index; }
    /** Gain of the click and level of the recording, each ramped (1 ms and 5 ms). */
    void setArtefactAmounts (float clickGain, float clipLevel) noexcept;

    /** Appends a recording (mono or stereo) at its sample rate in Hz to the pool. Returns false,
        storing nothing, for a clip without channels or samples or a rate not above 0. Not
        while audio runs. */
    bool addClip (const juce::dsp::AudioBlock<const float>& clip, double clipSampleRate);

    /** Adds the noises to block in place. Any length is accepted (longer blocks run in pieces
        of the prepared size); channels past the prepared count pass through unchanged. */
    void process (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Makes the click noise and the recording pick reproducible. */
    void setRandomSeed (juce::int64 seed) noexcept;

    //==============================================================================
    // Configuration of the band filters and the LFO; nothing in the audio path reads it.

    /** Cutoffs of the ten band filters from table A (true) or table B (false). */
    void setBandFrequencyTable (bool tableA) noexcept;
    /** Cutoff of the eleventh band filter, clamped to [1 Hz, 0.499 x sampleRate]. */
    void setSpareFilterFrequency (float hz) noexcept;
    /** Saturation amount (0 to 1) of all eleven band filters. */
    void setBandSaturation (float amount) noexcept;
    /** One-pole output high-pass of all eleven band filters. */
    void setBandHighpass (bool on) noexcept;
    /** Q of the band filters: 10^(2v - 1) x the band's resonance scale, v in [0, 1]. */
    void setBandResonance (float v) noexcept;
    /** Signal sensitivity of the band filters: 10^(v x log10 (spread)), v in [0, 1]. */
    void setBandSensitivity (float v) noexcept;
    /** Cutoff smoothing time of the band filters, 10^(4.30103 v - 4) s (0.1 ms to 2 s for v in [0, 1]). */
    void setBandSmoothingTime (float v) noexcept;
    /** LFO rate in Hz. */
    void setLfoRate (float hz) noexcept;
    /** LFO depth. */
    void setLfoDepth (float depth) noexcept;
    /** The eleven labels ("off" and the ten cutoffs) of table A (true) or table B (false). Message thread. */
    static juce::StringArray getBandLabels (bool tableA);

private:
    float lfoRate = 1.0f;
    EnvelopeFollower envelopeFollower;
    SmoothedLfo lfo;
    std::array<SaturatingSvf<float>, numBands> bandFilters;
    SaturatingSvf<float> spareFilter;
    ClickSynth clickSynth;
    SamplePool clipPool;
    int selectedBand = -1;
    int lastBand = -1;
    double sampleRate = 44100.0;
    int preparedSamples = 0;
    int preparedChannels = 0;
};
