#pragma once

#include "BandEngine.h"
#include "BandFilterNetwork.h"
#include "HalfBandOversampler.h"
#include "LatencyDelayLine.h"
#include "ParameterNames.h"
#include "Playback.h"
#include "SimdLevel.h"
#include "SharedData.h"
#include "PluginNotifications.h"
#include "TavrinParameterBool.h"
#include "TavrinParameterChoice.h"
#include "TavrinLookAndFeel.h"
#include "TavrinParameterFloat.h"
#include "TavrinProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <memory>

/** The Quavel processor: one instance per plug-in instance in the host. */
class Quavel : public TavrinProcessor
{
public:
    /** Makes the editor that createEditor hands to the host, on the processor it is given. */
    using EditorFactory = std::function<juce::AudioProcessorEditor*(Quavel&)>;

    /** makeEditor makes every editor of this processor; without it the processor has none. */
    explicit Quavel (EditorFactory makeEditor = {});
    ~Quavel() override;

    bool hasEditor() const override { return makeEditor != nullptr; }
    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    /** A new editor from the factory given at construction (null without one); the host owns
        and deletes it. */
    juce::AudioProcessorEditor* createEditor() override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The plug-in's entry calls this for every juce::AsyncUpdater triggered from outside JUCE's
        event module. While this processor tells JUCE a new latency on the calling thread (its
        publisher's timer, or the host-driven prepare), it keeps the first updater triggered:
        the VST2 client's host notifier, which the destructor cancels. Any thread; lock-free. */
    static void noteTriggeredUpdater (juce::AsyncUpdater& updater) noexcept;

    /** Turns the parameter values into DSP targets. Audio thread, or the preparing thread. */
    void updateDspFromParameters() noexcept;

    /** Processes channels 0 and 1 of buffer in place; numSamples is at most the prepared block size. */
    void processMainChain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    // ---- State, presets, clipboard and settings: implemented in QuavelState.cpp ----
    // All of these run on the message thread (the host's chunk calls on its own thread).

    /** The state element: one attribute per parameter in host order, "CircuitView", "Version". */
    juce::XmlElement createStateXml() const;

    /** Applies a state element (xml may be null or foreign: then only the fade dips). With
        honourLock the locked parameters and "DSPBypass" are left alone. Values that are not
        finite fall back to the default; every value is clamped to 0..1. The audio fades back
        in over 150 ms. */
    void restoreStateFromXml (const juce::XmlElement* xml, bool honourLock);

    /** Copies the state element's text to the system clipboard (nothing without a display). */
    void copyStateToClipboard();

    /** Restores the clipboard's text, ignoring the locks. */
    void pasteStateFromClipboard();

    /** The parse-and-restore step of pasteStateFromClipboard, for any text. */
    void pasteStateFromText (const juce::String& text);

    /** Writes a preset file (creating missing folders) and checks what was written. Fails
        whenever the file could not be written, whatever stood there before. presetName is
        not changed. */
    juce::Result savePresetFile (const juce::File& file);

    /** How saveNewPresetFile ended. */
    enum class NewPresetSave
    {
        saved,
        /** Something had the name at the moment the preset was to take it: it stays as it was. */
        nameTaken,
        failed
    };

    /** As savePresetFile, under a name that nothing has: the file takes the name in one step
        that never replaces a file, whenever that file was made (another instance may save the
        same name at the same moment). */
    NewPresetSave saveNewPresetFile (const juce::File& file);

    /** Runs during every preset save once the complete text is in its temporary file, just
        before it takes the preset's name; unset outside tests. */
    std::function<void (const juce::File& file)> beforePresetTakesItsName;

    /** Loads a preset file honouring the locks. presetName becomes fullPath only when the
        file passes the preset check and holds a state element; returns whether it did. */
    bool loadPresetFile (const juce::String& fullPath);

    /** Loads "/Init.zbp" of the presets folder and makes its values the defaults; without a
        loadable Init preset sets every parameter to its default. Constructor only. */
    void loadDefaultPreset();

    /** Reads both settings files and applies the editor-facing settings. */
    void loadGuiSettings();
    // ---- end of state block ----

    // Parameter pointers in storage order; the parameters belong to the AudioProcessor base.
    tavrin::TavrinParameterChoice* frequencyParam = nullptr;
    std::array<tavrin::TavrinParameterFloat*, ParameterNames::numBands> bandParams{};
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

    /** Which view the editor shows. A chunk restore on any host thread writes it. */
    std::atomic<bool> circuitView{false};
    /** The vector instructions this instance's hot loops use, chosen when it is built. */
    const simd::Level simdLevel = simd::chosenLevel();
    BandFilterNetwork filterNetwork;
    BandEngine bandEngine;

    using Oversamplers = std::array<std::unique_ptr<HalfBandOversampler>, ParameterNames::numOversamplingChoices>;
    Oversamplers saturationOversamplers;
    int saturationOversamplerIndex = 0;
    int oversamplingFactor = 1;
    tavrin::Playback playback;
    Oversamplers bandOversamplers;
    LatencyDelayLine dryDelay;
    int oversamplingIndex = 0;
    std::atomic<int> lastOversamplingIndex{1};
    std::atomic<bool> oversamplingChanged{false};
    std::unique_ptr<tavrin::TavrinLookAndFeel> lookAndFeel;
    /** This instance's share of the process-wide image store; released before the look-and-feel. */
    std::shared_ptr<SharedData> sharedData = SharedData::getSharedData();
    tavrin::PluginNotifications notifications{ExternalAddresses::newsName};

private:
    const EditorFactory makeEditor;

    NewPresetSave writePresetFile (const juce::File& file, bool mayReplace);
    static void buildOversamplers (Oversamplers& set);
    void createParameters();
    void loadClickRecordings();
    /** Why the audio path is prepared: the host's prepare, a new "Oversampling" factor while
        audio runs, or settings changed after the host's prepare and before its first block,
        which then starts at them as it would have after a prepare with them. */
    enum class PrepareCause
    {
        host,
        oversamplingChange,
        settingsBeforeFirstBlock,
    };

    void prepareAudioPath (PrepareCause cause) noexcept;
    void reportLatency (bool isHostPrepare) noexcept;
    /** Hands JUCE (and the publisher) the latency on this thread; whether it changed. JUCE posts
        a message to tell the host: a host-driven prepare or a host call, not a running block. */
    bool tellJuceTheLatency (int total) noexcept;
    /** The latency of oversampling choice index: both oversamplers', each rounded. */
    int latencyOfOversampling (int index) const noexcept;
    /** An "Oversampling" change before the first block: the host learns the new latency now,
        on the thread that made the change. */
    void tellLatencyBeforeFirstBlock() noexcept;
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

    // The "SoftClip" blend: 0 (no tanh) or 1 (tanh), ramped over the parameter ramp length
    // (set at the base rate, advanced per up-sampled sample).
    LinearSmoother softClipBlend;

    // The audio thread publishes the latency here; a message-thread timer tells JUCE, whose
    // host notification posts a message, which must not happen on the audio thread.
    struct LatencyPublisher : private juce::Timer
    {
        explicit LatencyPublisher (Quavel& o)
            : owner (o) { startTimer (10); }
        ~LatencyPublisher() override { stopTimer(); }
        void timerCallback() override;

        Quavel& owner;
        std::atomic<int> latency{0};
        // The VST2 client's host notifier, once a latency change has made it post: written by the
        // publisher's timer or the host-driven prepare, read by the destructor while it holds the
        // message-manager lock.
        std::atomic<juce::AsyncUpdater*> hostNotifier{nullptr};
    };
    // Host-driven prepare and the publisher's timer both tell JUCE the latency; never the audio thread.
    juce::CriticalSection latencyLock;
    LatencyPublisher latencyPublisher{*this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Quavel)
};
