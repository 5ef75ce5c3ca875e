#pragma once

#include "BufferTools.h"
#include "FadeRamp.h"
#include "LinearSmoother.h"
#include "SettingsStore.h"
#include "StateKeys.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/**
    The maker's shared processor base: answers the host's fixed questions, holds the
    DSP-bypass crossfade, the preset and lock bookkeeping and the editor-facing settings.
*/
class TavrinProcessor : public virtual juce::AudioProcessor
{
public:
    TavrinProcessor();
    ~TavrinProcessor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getName() const override { return "Quavel"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool silenceInProducesSilenceOut() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return true; }

    /** Crossfades into (true) or out of the DSP bypass over 25 ms. Audio or prepare thread. */
    virtual void setDspBypass (bool bypass) noexcept;

    /** Any thread: the chain fades in from silence over 150 ms from its next block on. */
    void requestStateFade() noexcept { stateFadePending.store (true, std::memory_order_release); }

    bool dspBypass = false;
    FadeRamp wetFadeIn, dryFadeIn, wetFadeOut, dryFadeOut;
    bool dspBypassActive = false;
    bool dspBypassComplete = false;
    BufferTools bufferTools;
    double windowScale = 1.0;
    float brightness = 0.0f;
    float contrast = 0.0f;
    LinearSmoother stateFade;
    double sampleRate = 44100.0;
    int blockSize = 256;
    juce::AudioBuffer<float> stereoBuffer, dryBuffer;
    std::atomic<bool> parametersChanged{false};
    int guiRefreshIntervalMs = 55;
    bool leftHandedMouse = false;
    bool accelerateGui = false;

    // ---- Settings and state bookkeeping (used by QuavelState.cpp) ----
    // The preset name and the locked-parameter list are written by chunk restores, which a
    // host may send from any of its threads, and read by the editor on the message thread:
    // each is handed over whole, by copy, under a lock of its own. Never the audio thread.

    /** The full path of the preset file the state came from ("" when none). Any thread. */
    juce::String getPresetName() const;
    void setPresetName (const juce::String& fullPath);

    /** The locked parameters' names (with their spaces), and their "|"-joined text. Any thread. */
    juce::StringArray getLockedParameterNames() const;
    juce::String getLockedParameterText() const;

    /** Replaces the locked-parameter list and keeps its joined text in step. Any thread. */
    void setLockedParameterNames (const juce::StringArray& names);

    /** This processor's own view of the data folder and the two settings files. */
    SettingsStore settings{SettingsKeys::productName, SettingsKeys::makerName};
    // ---- end of settings and state bookkeeping ----

protected:
    /** Prepare: re-times the four crossfade ramps to 25 ms and ends any crossfade. */
    void prepareDspBypass (double rate) noexcept;

    /** Audio thread: the last stage of the chain, blending wet with the aligned dry signal. */
    void applyDspBypassCrossfade (juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& dry, int numSamples) noexcept;

    /** Audio thread: applies a pending state-fade restart. */
    void syncStateFade() noexcept;

    /** Host-driven prepare: a restore made before it leaves no fade behind, nor one made after
        it and before the first block (offline hosts load the state right after switching the
        effect on): nothing plays yet that could be faded. */
    void discardPendingStateFade() noexcept
    {
        stateFadePending.store (false, std::memory_order_release);
        awaitingFirstBlock.store (true, std::memory_order_release);
    }

    /** Audio thread, at the head of every block: the first block after a host-driven prepare
        drops a restore's fade requested since, and answers true. */
    bool startBlock() noexcept
    {
        if (!awaitingFirstBlock.load (std::memory_order_acquire))
            return false;

        stateFadePending.store (false, std::memory_order_release);
        awaitingFirstBlock.store (false, std::memory_order_release);
        return true;
    }

    /** Whether no block has run since construction or the last host-driven prepare. Any thread. */
    bool isAwaitingFirstBlock() const noexcept { return awaitingFirstBlock.load (std::memory_order_acquire); }

private:
    std::atomic<bool> stateFadePending{false};
    // Set by the host-driven prepare, which no block overlaps, cleared by the first block;
    // read by the threads that set parameters.
    std::atomic<bool> awaitingFirstBlock{true};

    mutable juce::CriticalSection stateTextLock;
    juce::String presetName;
    juce::StringArray lockedParameterNames;
    juce::String lockedParameterText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinProcessor)
};
