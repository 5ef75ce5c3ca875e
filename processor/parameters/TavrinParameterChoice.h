#pragma once

#include "ParameterChangeCallback.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavrin
{
/** A host parameter selecting one of a list of texts; value holds the index as a float.
    A text that is not strict UTF-8 (isStrictUtf8) reads as the current choice. */
class TavrinParameterChoice : public juce::RangedAudioParameter
{
public:
    TavrinParameterChoice (const juce::ParameterID& id,
                           float defaultNormalised,
                           ParameterChangeCallback callback,
                           const juce::StringArray& choiceTexts,
                           bool isAutomatable);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override { return choices.size(); }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isAutomatable() const override { return automatable; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** Reserved for derived classes; nothing in the plug-in calls it. */
    virtual void parameterExtension() {}

    /** The selected index. */
    int getIndex() const noexcept { return (int) value.load(); }

    juce::StringArray choices;
    juce::NormalisableRange<float> range;
    std::atomic<float> value{0.0f};
    float defaultValue = 0.0f;
    std::function<juce::String (int, int)> valueToText;
    std::function<int (const juce::String&)> textToValue;
    ParameterChangeCallback onChange;
    bool automatable = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinParameterChoice)
};
} // namespace tavrin
