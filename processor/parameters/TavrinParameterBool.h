#pragma once

#include "LinearSmoother.h"
#include "ParameterChangeCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavrin
{
/**
    A two-state host parameter. value keeps the float it was given (0..1); it counts as on
    from 0.5 up. valueSmoother follows the value on the audio thread, as for the float class.
    A text that is not strict UTF-8 (isStrictUtf8) reads as the current value.
*/
class TavrinParameterBool : public juce::RangedAudioParameter
{
public:
    TavrinParameterBool (const juce::ParameterID& id,
                         const juce::String& name,
                         bool defaultOn,
                         ParameterChangeCallback callback,
                         const juce::StringArray& labels);

    TavrinParameterBool (const juce::ParameterID& id,
                         bool defaultOn,
                         ParameterChangeCallback callback,
                         const juce::StringArray& labels);

    float getValue() const override { return value.load(); }
    void setValue (float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** Reserved for derived classes; nothing in the plug-in calls it. */
    virtual void parameterExtension() {}

    bool isOn() const noexcept { return value.load() >= 0.5f; }

    /** Audio thread: applies a pending target to the smoother. */
    void syncSmoother() noexcept
    {
        if (targetPending.exchange (false, std::memory_order_acquire))
            valueSmoother.setTargetValue (value.load (std::memory_order_relaxed));
    }

    /** Audio thread: one smoothed sample. */
    float nextSmoothedValue() noexcept
    {
        syncSmoother();
        return valueSmoother.getNextValue();
    }

    /** Prepare (no audio running): applies a pending target, then re-times and snaps the smoother. */
    void prepareSmoother (double sampleRate, double rampSeconds) noexcept
    {
        syncSmoother();
        valueSmoother.reset (sampleRate, rampSeconds);
    }

    juce::NormalisableRange<float> range{0.0f, 1.0f, 1.0f};
    std::atomic<float> value{0.0f};
    float defaultValue = 0.0f;
    std::function<juce::String (bool, int)> valueToText;
    std::function<bool (const juce::String&)> textToValue;
    ParameterChangeCallback onChange;
    LinearSmoother valueSmoother;

private:
    std::atomic<bool> targetPending{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinParameterBool)
};
} // namespace tavrin
