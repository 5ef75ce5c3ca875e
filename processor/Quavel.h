#pragma once

#include "LatencyDelayLine.h"
#include "ParameterNames.h"
#include "Playback.h"
#include "TavrinParameterBool.h"
#include "TavrinParameterChoice.h"
#include "TavrinParameterFloat.h"
#include "TavrinProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

/** The Quavel processor: one instance per plug-in instance in the host. */
class Quavel : public TavrinProcessor,
               public juce::VSTCallbackHandler
{
public:
    Quavel();
    ~Quavel() override;

    bool hasEditor() const override { return false; }
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    juce::pointer_sized_int handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float) override { return 0; }
    void handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback) override;

    /** Turns the parameter values into DSP targets. Audio thread, or the preparing thread. */
    void updateDspFromParameters() noexcept;

    /** Processes channels 0 and 1 of buffer in place; numSamples is at most the prepared block size. */
    void processMainChain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // ---- State, presets, clipboard and settings: implemented in QuavelState.cpp ----
    /** Reads both settings files and applies the editor-facing settings. Message thread. */
    void loadGuiSettings();
    /** Loads "/Init.zbp" of the presets folder, or sets every parameter to its default. */
    void loadDefaultPreset();
    // ---- end of state block ----

    // Parameter pointers in storage order; the parameters belong to the AudioProcessor base.
    tavrin::TavrinParameterChoice* frequencyParam = nullptr;
    std::array<tavrin::TavrinParameterFloat*, ParameterNames::numBands> bandParams {};
    tavrin::TavrinParameterFloat* inputParam = nullptr;
    tavrin::TavrinParameterFloat* outputParam = nullptr;
    tavrin::TavrinParameterFloat* mixParam = nullptr;
    tavrin::TavrinParameterFloat* impedanceParam = nullptr;
    tavrin::TavrinParameterFloat* artefactsParam = nullptr;
    tavrin::TavrinParameterBool* softClipParam = nullptr;
    tavrin::TavrinParameterBool* bandBypassParam = nullptr;
    tavrin::TavrinParameterChoice* oversamplingParam = nullptr;
    tavrin::TavrinParameterBool* noiseParam = nullptr;
    tavrin::TavrinParameterFloat* noiseVolumeParam = nullptr;
    tavrin::TavrinParameterBool* dspBypassParam = nullptr;

    bool circuitView = false;

    using Oversamplers = std::array<std::unique_ptr<juce::dsp::Oversampling<float>>, ParameterNames::numOversamplingChoices>;
    Oversamplers saturationOversamplers;
    int saturationOversamplerIndex = 0;
    int oversamplingFactor = 1;
    tavrin::Playback playback;
    Oversamplers bandOversamplers;
    LatencyDelayLine dryDelay;
    int oversamplingIndex = 0;
    int lastOversamplingIndex = 1;
    std::atomic<bool> oversamplingChanged { false };

private:
    static void buildOversamplers (Oversamplers& set);
    void createParameters();
    void prepareAudioPath (bool isHostPrepare) noexcept;
    void reportLatency (bool isHostPrepare) noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int ins, int outs) noexcept;
    void runBypassShortcut (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void delayDryCopies (const juce::AudioBuffer<float>& source, int numSamples) noexcept;
    void runBandStage (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void runSaturationStage (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    float noiseGain() const noexcept;

    // The bypassed signal is delayed by the whole reported latency, so that bypassing keeps the
    // audio where the host's delay compensation expects it.
    LatencyDelayLine bypassDelay;
    juce::AudioBuffer<float> bypassDryBuffer;
    int bandLatency = 0;
    int saturationLatency = 0;

    // The audio thread publishes the latency here; a message-thread timer tells the host.
    // JUCE's host notification posts a message, which must not happen on the audio thread.
    struct LatencyPublisher : private juce::Timer
    {
        explicit LatencyPublisher (Quavel& o) : owner (o) { startTimer (10); }
        ~LatencyPublisher() override { stopTimer(); }
        void timerCallback() override;

        Quavel& owner;
        std::atomic<int> latency { 0 };
    };
    std::function<VstHostCallbackType> hostCallback;
    std::atomic<bool> hasHostCallback { false };
    LatencyPublisher latencyPublisher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quavel)
};
