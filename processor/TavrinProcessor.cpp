/*
 * Holds the host-facing answers and the bookkeeping shared by the maker's processors: the accepted
 * bus layouts, the preset path and locked-parameter list behind one lock, and a 25 ms DSP-bypass
 * crossfade built from four FadeRamps. setDspBypass picks which pair of ramps to restart,
 * prepareDspBypass re-times them for the sample rate, and applyDspBypassCrossfade runs them on
 * each block. syncStateFade turns a request from requestStateFade into a restart of the stateFade
 * smoother on the audio thread.
 */
#include "TavrinProcessor.h"

TavrinProcessor::TavrinProcessor()
{
    wetFadeOut.falling = 1;
    dryFadeOut.falling = 1;
    wetFadeOut.value = 0.0f;
    dryFadeOut.value = 0.0f;
}

TavrinProcessor::~TavrinProcessor() = default;

juce::String TavrinProcessor::getPresetName() const
{
    const juce::ScopedLock sl (stateTextLock);
    return presetName;
}

void TavrinProcessor::setPresetName (const juce::String& fullPath)
{
    const juce::ScopedLock sl (stateTextLock);
    presetName = fullPath;
}

juce::StringArray TavrinProcessor::getLockedParameterNames() const
{
    const juce::ScopedLock sl (stateTextLock);
    return lockedParameterNames;
}

juce::String TavrinProcessor::getLockedParameterText() const
{
    const juce::ScopedLock sl (stateTextLock);
    return lockedParameterText;
}

void TavrinProcessor::setLockedParameterNames (const juce::StringArray& names)
{
    // Joined before taking the lock, so the lock is held only for the two assignments. Names and
    // text change together, so a reader under the same lock never sees them out of step.
    const auto text = names.joinIntoString (StateKeys::lockSeparator);
    const juce::ScopedLock sl (stateTextLock);
    lockedParameterNames = names;
    lockedParameterText = text;
}

bool TavrinProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const int ins = layouts.getMainInputChannels();
    const int outs = layouts.getMainOutputChannels();

    // Only mono to mono, mono to stereo and stereo to stereo pass, so 2 in and 1 out is refused.
    return (ins == 1 && outs == 1) || (ins == 1 && outs == 2) || (ins == 2 && outs == 2);
}

void TavrinProcessor::setDspBypass (bool bypass) noexcept
{
    dspBypass = bypass;

    // A repeated request for the state already in effect returns here, so a running crossfade is
    // not restarted.
    if (bypass == dspBypassActive)
        return;

    dspBypassActive = bypass;
    dspBypassComplete = false;

    if (bypass)
    {
        wetFadeOut.restart();
        dryFadeIn.restart();
    }
    else
    {
        wetFadeIn.restart();
        dryFadeOut.restart();
    }
}

void TavrinProcessor::prepareDspBypass (double rate) noexcept
{
    // At 48000 Hz this is 1 / 1200, one step per sample across 1200 samples, which is 25 ms.
    const float increment = 1.0f / (0.025f * (float) rate);

    for (auto* ramp : {&wetFadeIn, &dryFadeIn, &wetFadeOut, &dryFadeOut})
        ramp->increment = increment;

    wetFadeIn.falling = dryFadeIn.falling = 0;
    wetFadeIn.value = dryFadeIn.value = 1.0f;
    wetFadeOut.falling = dryFadeOut.falling = 1;
    wetFadeOut.value = wetFadeOut.bound;
    dryFadeOut.value = dryFadeOut.bound;
}

void TavrinProcessor::applyDspBypassCrossfade (juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& dry, int numSamples) noexcept
{
    if (!dspBypassActive)
    {
        // Once both ramps are done, wet passes unchanged and dry is not added.
        if (wetFadeIn.isFinished() && dryFadeOut.isFinished())
            return;

        wetFadeIn.apply (wet, numSamples);
        dryFadeOut.apply (dry, numSamples);
        bufferTools.addStereo (wet, dry, numSamples);
        return;
    }

    if (wetFadeOut.isFinished() && dryFadeIn.isFinished())
    {
        for (int ch = 0; ch < wet.getNumChannels(); ++ch)
            wet.clear (ch, 0, numSamples);

        bufferTools.addStereo (wet, dry, numSamples);
        // Set only once both fades have ended and wet is silenced.
        dspBypassComplete = true;
        return;
    }

    wetFadeOut.apply (wet, numSamples);
    dryFadeIn.apply (dry, numSamples);
    bufferTools.addStereo (wet, dry, numSamples);
}

void TavrinProcessor::syncStateFade() noexcept
{
    // exchange clears the flag as it reads it, so each request restarts the fade only once.
    // Acquire pairs with the release store in requestStateFade.
    if (stateFadePending.exchange (false, std::memory_order_acquire))
    {
        stateFade.setCurrentAndTargetValue (0.0f);
        stateFade.setTargetValue (1.0f);
    }
}
