#include "Quavel.h"

#include "LatencyNotices.h"

#include "AudioClipLoader.h"
#include "BinaryData.h"
#include "FastMath.h"
#include "ParameterUnit.h"

#include <cmath>
#include <utility>

namespace
{
constexpr const char* initialPresetName = "Default";
constexpr double parameterRampSeconds = 0.01;
constexpr double stateFadeSeconds = 0.15;

/** The instance telling JUCE a new latency on this thread right now, and whether the first
    updater triggered since has been noted: JUCE's VST2 client triggers its host notifier first.
    Per thread, so that a host-driven prepare on the host's thread and another instance's
    publisher on the message thread never see each other's. */
struct LatencyNotice
{
    Quavel* instance = nullptr;
    bool isNoted = false;
};
thread_local LatencyNotice latencyNotice;

thread_local int latencyChangesBeforeFirstBlock = 0;

/** Marks this thread as telling JUCE the latency of one instance for its lifetime. */
struct ScopedLatencyNotice
{
    explicit ScopedLatencyNotice (Quavel& instance) noexcept { latencyNotice = {&instance, false}; }
    ~ScopedLatencyNotice() { latencyNotice = {}; }
};

int roundToEven (float x) noexcept
{
    return (int) std::nearbyint (x);
}
} // namespace

Quavel::Quavel (EditorFactory editorFactory)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      makeEditor (std::move (editorFactory))
{
    buildOversamplers (saturationOversamplers);

    setPresetName (initialPresetName);
    setDspBypass (false);
    loadGuiSettings();
    lookAndFeel = std::make_unique<tavrin::TavrinLookAndFeel>();

    {
        juce::FlacAudioFormat flac;
        auto* stream = new juce::MemoryInputStream (BinaryData::Noise_flac, (size_t) BinaryData::Noise_flacSize, false);
        playback.setReader (flac.createReaderFor (stream, true));
        playback.filePath = {};
        playback.requestStart();
    }

    stateFade.setCurrentAndTargetValue (1.0f);
    loadClickRecordings();

    buildOversamplers (bandOversamplers);
    createParameters();

    loadDefaultPreset();
    notifications.checkNotifications();
}

Quavel::~Quavel()
{
    // JUCE 7.0.5's VST2 client tells the host about a latency change from a message of its own,
    // and destroys the object that sends it only after releasing the message-manager lock it
    // holds while it destroys this processor. A tick of the publisher that ran just before that
    // lock leaves such a message queued behind it: the message thread then delivers it while the
    // client is being destroyed, calling into the host after the close and into a half-destroyed
    // object. The lock is held here and the message thread waits in it, so cancelling now means
    // the message finds nothing to deliver.
    if (auto* notifier = latencyPublisher.hostNotifier.load())
        notifier->cancelPendingUpdate();
}

juce::AudioProcessorEditor* Quavel::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

void Quavel::noteTriggeredUpdater (juce::AsyncUpdater& updater) noexcept
{
    auto& notice = latencyNotice;

    if (notice.instance == nullptr || notice.isNoted)
        return;

    notice.isNoted = true;
    notice.instance->latencyPublisher.hostNotifier.store (&updater);
}

void Quavel::buildOversamplers (Oversamplers& set)
{
    // Set k oversamples by 2^k through k identical half-band stages.
    for (size_t k = 0; k < set.size(); ++k)
        set[k] = std::make_unique<HalfBandOversampler> ((int) k, 0.05f, -90.0f, 0.05f, -80.0f);
}

void Quavel::loadClickRecordings()
{
    juce::AudioBuffer<float> clip;

    for (int k = 1; k <= 26; ++k)
    {
        int size = 0;
        const auto name = "FilterClick" + juce::String (k).paddedLeft ('0', 2) + "_ogg";
        const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        int numChannels = 0, numSamples = 0;
        double clipRate = 0.0;

        // A recording that does not decode is left out rather than added as stale data.
        if (data == nullptr || !AudioClipLoader::readFromMemory (data, (size_t) size, clip, numChannels, numSamples, clipRate, true))
            continue;

        bandEngine.addClip (juce::dsp::AudioBlock<const float> (clip.getArrayOfReadPointers(), (size_t) numChannels, 0, (size_t) numSamples), clipRate);
    }
}

void Quavel::createParameters()
{
    using namespace tavrin;
    namespace names = ParameterNames;

    const ParameterChangeCallback callback = [this] (const juce::String& name, float)
    {
        if (name == names::oversampling)
        {
            oversamplingChanged.store (true);

            // Offline hosts read the latency after loading their settings and before the first
            // block; once blocks run, the publisher's timer tells it.
            if (isAwaitingFirstBlock())
                tellLatencyBeforeFirstBlock();
        }

        parametersChanged.store (true);
    };

    const auto id = [] (const juce::String& name)
    { return juce::ParameterID (name, 1); };
    const auto percentParam = [&] (const juce::String& name, float defaultValue)
    {
        auto* p = new TavrinParameterFloat (id (name), callback, ParameterUnit::percent, false, defaultValue, {0.0f, 1.0f});
        addParameter (p);
        return p;
    };

    frequencyParam = new TavrinParameterChoice (id (names::frequency), 0.5f, callback, names::toStringArray (names::bandLabels), true);
    addParameter (frequencyParam);

    for (int k = 0; k < names::numBands; ++k)
        bandParams[(size_t) k] = percentParam ("Band " + juce::String (names::bandLabels[k + 1]).removeCharacters ("."), 0.0f);

    oversamplingParam = new TavrinParameterChoice (id (names::oversampling), 0.0f, callback, names::toStringArray (names::oversamplingLabels), true);
    addParameter (oversamplingParam);

    impedanceParam = percentParam (names::impedance, 0.5f);
    artefactsParam = percentParam (names::artefacts, 0.0f);
    mixParam = percentParam (names::mix, 1.0f);

    for (auto** gain : {&inputParam, &outputParam})
    {
        *gain = new TavrinParameterFloat (id (gain == &inputParam ? names::input : names::output), callback,
                                          ParameterUnit::decibels, false, 0.5f, {names::minGain, names::maxGain});
        addParameter (*gain);
    }

    const auto switchParam = [&] (const char* name, bool defaultOn)
    {
        auto* p = new TavrinParameterBool (id (name), defaultOn, callback, names::toStringArray (names::switchLabels));
        addParameter (p);
        return p;
    };

    bandBypassParam = switchParam (names::bandBypass, false);
    softClipParam = switchParam (names::softClip, true);
    noiseParam = switchParam (names::noise, false);
    noiseVolumeParam = percentParam (names::noiseVolume, 0.5f);
    dspBypassParam = switchParam (names::dspBypass, true);
}

float Quavel::noiseGain() const noexcept
{
    const float n = noiseVolumeParam->getValue();
    return (noiseParam->value.load() >= 0.5f ? 0.25f : 0.0f) * n * n;
}

void Quavel::updateDspFromParameters() noexcept
{
    const float pass = bandBypassParam->value.load() >= 0.5f ? 0.0f : 1.0f;
    filterNetwork.passGain = pass;

    const int band = frequencyParam->getIndex();
    filterNetwork.dryWeight.setTargetValue (band == 0 ? 1.0f : 0.0f);

    for (int k = 0; k < ParameterNames::numBands; ++k)
    {
        filterNetwork.selectionGains[(size_t) k].setTargetValue (band >= 1 && k == band - 1 ? pass : 0.0f);

        const float v = bandParams[(size_t) k]->getValue();
        filterNetwork.bandGains[(size_t) k].setTargetValue (v * v * 0.99f);
    }

    const float impedance = impedanceParam->getValue();
    const float i = impedance * impedance;
    filterNetwork.setBandResonances ((float) (0.8148 * i), (float) (0.8064 * i));

    float bankGain = 0.666f;
    if (i > 0.5f)
    {
        const float t = (i - 0.5f) * -0.516f;
        bankGain = t + t + 0.666f;
    }
    filterNetwork.inputGain.setTargetValue (bankGain);

    const float a = artefactsParam->getValue();
    bandEngine.setArtefactAmounts (0.5f * a * a, 2.0f * a * a);
    bandEngine.setSelectedBand (band);

    playback.setGain (noiseGain(), false);
    setDspBypass (dspBypassParam->value.load() < 0.5f);
}

void Quavel::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // Cleared first, so that a change arriving while this runs is seen by the next block.
    parametersChanged.store (false);
    oversamplingChanged.store (false);

    if (newSampleRate > 0.0 && std::isfinite (newSampleRate))
        sampleRate = newSampleRate;

    blockSize = maximumExpectedSamplesPerBlock >= 1 ? maximumExpectedSamplesPerBlock : 256;

    stereoBuffer.setSize (2, blockSize);
    dryBuffer.setSize (2, blockSize);
    bypassDryBuffer.setSize (2, blockSize);

    // Every oversampling factor is sized here, so that switching factors while audio runs
    // only selects and resets.
    for (size_t k = 0; k < bandOversamplers.size(); ++k)
    {
        bandOversamplers[k]->initProcessing ((size_t) blockSize, simdLevel);
        saturationOversamplers[k]->initProcessing ((size_t) blockSize << k, simdLevel);
    }

    prepareAudioPath (PrepareCause::host);
}

void Quavel::prepareAudioPath (PrepareCause cause) noexcept
{
    const bool isHostPrepare = cause == PrepareCause::host;
    // With no sample run since the last prepare, the network's gains still stand where it left
    // them (a new instance's at their construction values): a prepare again starts from there,
    // so that however often a host prepares before its first block, that block sounds the same.
    const bool keepsGainsWhereTheyStand = cause == PrepareCause::settingsBeforeFirstBlock || (isHostPrepare && isAwaitingFirstBlock());

    for (auto* parameter : getParameters())
    {
        if (auto* f = dynamic_cast<tavrin::TavrinParameterFloat*> (parameter))
            f->prepareSmoother (sampleRate, parameterRampSeconds);
        else if (auto* b = dynamic_cast<tavrin::TavrinParameterBool*> (parameter))
            b->prepareSmoother (sampleRate, parameterRampSeconds);
    }

    prepareDspBypass (sampleRate);

    // The host prepares before audio starts, so a restore made before (the host's chunk, the
    // Init preset of the constructor) has nothing left to fade in. The re-prepare after an
    // "Oversampling" change runs at the head of a block and keeps a restore's fade, which
    // then also covers the reset of the filters.
    if (isHostPrepare)
        discardPendingStateFade();

    stateFade.reset (sampleRate, stateFadeSeconds);
    stateFade.setCurrentAndTargetValue (1.0f);

    softClipBlend.reset (sampleRate, parameterRampSeconds);
    softClipBlend.setCurrentAndTargetValue (softClipParam->isOn() ? 1.0f : 0.0f);

    playback.prepare (sampleRate);
    playback.setGain (noiseGain(), true);

    const int index = juce::jlimit (0, ParameterNames::numOversamplingChoices - 1, oversamplingParam->getIndex());
    oversamplingIndex = index;

    if (index > 0)
        lastOversamplingIndex = index;

    if (!isHostPrepare)
        bandOversamplers[(size_t) index]->reset();

    saturationOversamplerIndex = index;
    oversamplingFactor = 1 << index;

    bandLatency = roundToEven (bandOversamplers[(size_t) index]->getLatencyInSamples());
    saturationLatency = roundToEven (saturationOversamplers[(size_t) index]->getLatencyInSamples());
    reportLatency (isHostPrepare);

    // Sized for the largest factor, so that a later switch of factor never reallocates.
    bandEngine.prepare (blockSize << (ParameterNames::numOversamplingChoices - 1), 2, sampleRate * oversamplingFactor);
    filterNetwork.prepare (sampleRate * oversamplingFactor, simdLevel, keepsGainsWhereTheyStand);

    updateDspFromParameters();
    reset();
}

int Quavel::latencyOfOversampling (int index) const noexcept
{
    const auto k = (size_t) juce::jlimit (0, ParameterNames::numOversamplingChoices - 1, index);
    return roundToEven (bandOversamplers[k]->getLatencyInSamples()) + roundToEven (saturationOversamplers[k]->getLatencyInSamples());
}

bool Quavel::tellJuceTheLatency (int total) noexcept
{
    // Under the lock, so that the publisher's timer never overwrites this with an older figure.
    const juce::ScopedLock lock (latencyLock);
    latencyPublisher.latency.store (total);

    if (total == getLatencySamples())
        return false;

    const ScopedLatencyNotice notice (*this);
    setLatencySamples (total);
    return true;
}

void Quavel::tellLatencyBeforeFirstBlock() noexcept
{
    // The oversamplers' latencies are fixed once built; the parameters exist only after both sets.
    if (tellJuceTheLatency (latencyOfOversampling (oversamplingParam->getIndex())))
        ++latencyChangesBeforeFirstBlock;
}

int latencyChangesToldOnThisThread() noexcept
{
    return latencyChangesBeforeFirstBlock;
}

void Quavel::reset()
{
    bandEngine.reset();
    saturationOversamplers[(size_t) saturationOversamplerIndex]->reset();
    filterNetwork.reset();
}

void Quavel::LatencyPublisher::timerCallback()
{
    // Read under the lock, so that a host-driven prepare in between is never overwritten
    // with an older figure. A prepare in progress holds the lock: this tick is skipped and
    // the next one sees what the prepare published. JUCE tells the host (its "IO changed"
    // request) later, from a message of its own, so no host code runs while the lock is held.
    const juce::ScopedTryLock lock (owner.latencyLock);

    if (!lock.isLocked())
        return;

    const int newLatency = latency.load();

    if (newLatency != owner.getLatencySamples())
    {
        const ScopedLatencyNotice notice (owner);
        owner.setLatencySamples (newLatency);
    }
}

void Quavel::reportLatency (bool isHostPrepare) noexcept
{
    const int total = bandLatency + saturationLatency;

    if (isHostPrepare)
        tellJuceTheLatency (total);
    else
    {
        latencyPublisher.latency.store (total);
    }

    dryDelay.setDelayTarget ((float) bandLatency);
    bypassDelay.setDelayTarget ((float) total);
}

void Quavel::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // The client builds the buffer from the layout it read before this call; the counts are
    // read again here, so only the buffer's own channels are touched.
    const int ins = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int outs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();

    for (int ch = juce::jmin (ins, 2); ch < outs; ++ch)
        buffer.clear (ch, 0, numSamples);

    if (startBlock() && parametersChanged.exchange (false))
    {
        // Settings loaded or set after the host's prepare (an offline host loads its settings
        // right after switching the effect on): the audio starts at them, as it would have had
        // they come before the prepare, rather than gliding in from the values prepared.
        oversamplingChanged.store (false);
        prepareAudioPath (PrepareCause::settingsBeforeFirstBlock);
    }

    if (parametersChanged.exchange (false))
        updateDspFromParameters();

    // A restore sets "Oversampling" to the value it has as often as to another one: only another
    // factor needs the path prepared again (which resets the filters mid-stream).
    if (oversamplingChanged.exchange (false) && oversamplingParam->getIndex() != oversamplingIndex)
        prepareAudioPath (PrepareCause::oversamplingChange);

    reportLatency (false);

    if (numSamples <= 0)
        return;

    // Hosts may send more than they prepared for: work in pieces of at most the prepared size.
    for (int start = 0; start < numSamples; start += blockSize)
        processChunk (buffer, start, juce::jmin (blockSize, numSamples - start), ins, outs);
}

void Quavel::processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int ins, int outs) noexcept
{
    // NaN or infinite input would stay in the filters' and oversamplers' state for good.
    for (int ch = 0; ch < juce::jmin (ins, 2, buffer.getNumChannels()); ++ch)
    {
        auto* x = buffer.getWritePointer (ch, startSample);

        // Branch-free, so the compiler can run it in vectors.
        for (int i = 0; i < numSamples; ++i)
            x[i] = std::isfinite (x[i]) ? x[i] : 0.0f;
    }

    if (ins == 2 && outs == 2 && buffer.getNumChannels() >= 2)
    {
        juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), 2, startSample, numSamples);
        processMainChain (chunk, numSamples);
        return;
    }

    if (ins == 1 && (outs == 1 || outs == 2) && buffer.getNumChannels() >= outs)
    {
        for (int ch = 0; ch < 2; ++ch)
            stereoBuffer.copyFrom (ch, 0, buffer, 0, startSample, numSamples);

        processMainChain (stereoBuffer, numSamples);

        for (int ch = 0; ch < outs; ++ch)
            buffer.copyFrom (ch, startSample, stereoBuffer, ch, 0, numSamples);
    }
}

void Quavel::delayDryCopies (const juce::AudioBuffer<float>& source, int numSamples) noexcept
{
    const auto* left = source.getReadPointer (0);
    const auto* right = source.getReadPointer (1);
    dryDelay.process (left, right, dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1), numSamples);
    bypassDelay.process (left, right, bypassDryBuffer.getWritePointer (0), bypassDryBuffer.getWritePointer (1), numSamples);
}

void Quavel::runBypassShortcut (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Both dry lines keep running, so that releasing the bypass blends aligned signals.
    delayDryCopies (buffer, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, bypassDryBuffer, ch, 0, numSamples);
}

void Quavel::processMainChain (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (dspBypassComplete)
    {
        runBypassShortcut (buffer, numSamples);
        return;
    }

    delayDryCopies (buffer, numSamples);

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    syncStateFade();

    // New targets are taken once per block; the smoothers still advance once per sample.
    inputParam->syncSmoother();
    mixParam->syncSmoother();
    outputParam->syncSmoother();
    auto& input = inputParam->valueSmoother;
    auto& mix = mixParam->valueSmoother;
    auto& output = outputParam->valueSmoother;

    if (stateFade.isSmoothing() || input.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = stateFade.getNextValue() * input.getNextValue();
            left[i] *= g;
            right[i] *= g;
        }
    }
    else
    {
        const float g = stateFade.getNextValue() * input.getNextValue();
        juce::FloatVectorOperations::multiply (left, g, numSamples);
        juce::FloatVectorOperations::multiply (right, g, numSamples);
    }

    playback.renderBlock (left, right, numSamples);

    runBandStage (buffer, numSamples);

    const auto* dryLeft = dryBuffer.getReadPointer (0);
    const auto* dryRight = dryBuffer.getReadPointer (1);

    if (mix.isSmoothing() || output.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float m = mix.getNextValue();
            const float out = output.getNextValue();
            left[i] = ((left[i] - dryLeft[i]) * m + dryLeft[i]) * out;
            right[i] = ((right[i] - dryRight[i]) * m + dryRight[i]) * out;
        }
    }
    else
    {
        const float m = mix.getNextValue();
        const float out = output.getNextValue();

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = ((left[i] - dryLeft[i]) * m + dryLeft[i]) * out;
            right[i] = ((right[i] - dryRight[i]) * m + dryRight[i]) * out;
        }
    }

    runSaturationStage (buffer, numSamples);

    applyDspBypassCrossfade (buffer, bypassDryBuffer, numSamples);
}

void Quavel::runBandStage (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
    auto& oversampler = *bandOversamplers[(size_t) oversamplingIndex];
    auto up = oversampler.processSamplesUp (block);
    bandEngine.process (up);
    filterNetwork.processBlock (up.getChannelPointer (0), up.getChannelPointer (1), (int) up.getNumSamples());
    oversampler.processSamplesDown (block);
}

void Quavel::runSaturationStage (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, (size_t) numSamples);
    auto& oversampler = *saturationOversamplers[(size_t) saturationOversamplerIndex];
    auto up = oversampler.processSamplesUp (block);

    auto* left = up.getChannelPointer (0);
    auto* right = up.getChannelPointer (1);
    const int n = (int) up.getNumSamples();

    // The saturation follows the switch's on/off state, so that a host value between the two
    // sounds as the switch shows it and a ramp always ends at full or no saturation.
    auto& smoother = softClipBlend;
    smoother.setTargetValue (softClipParam->isOn() ? 1.0f : 0.0f);

    if (!smoother.isSmoothing())
    {
        if (smoother.getTargetValue() > 0.0f)
        {
            FastMath::tanhInPlace (left, n, simdLevel);
            FastMath::tanhInPlace (right, n, simdLevel);
        }
    }
    else
    {
        for (int j = 0; j < n; ++j)
        {
            const float s = smoother.getNextValue();
            left[j] = s * FastMath::tanh (left[j]) + (1.0f - s) * left[j];
            right[j] = s * FastMath::tanh (right[j]) + (1.0f - s) * right[j];
        }
    }

    oversampler.processSamplesDown (block);
}
