/*
 * Implements a choice parameter whose value holds the selected index in range units, from 0 to the
 * number of choices minus one, while the host sees it normalised through the range from
 * makeChoiceRange. setValue turns a host value into an index, and getText maps a normalised value
 * to its text. getValueForText finds a text in the list and returns its normalised position.
 */
#include "TavrinParameterChoice.h"
#include "Utf8Text.h"

#include <cmath>

namespace tavrin
{
namespace
{
float roundHalfToEven (float x)
{
    // Uses the current rounding mode, which by default rounds to nearest with ties to even: 2.5
    // gives 2 and 3.5 gives 4.
    return std::nearbyint (x);
}

juce::NormalisableRange<float> makeChoiceRange (int numChoices)
{
    // With zero or one choice the range collapses to 0..0, and every conversion yields 0.
    const float end = (float) juce::jmax (0, numChoices - 1);

    return {0.0f,
            end,
            [] (float, float e, float p)
            { return juce::jlimit (0.0f, e, p * e); },
            [] (float, float e, float v)
            { return e > 0.0f ? juce::jlimit (0.0f, 1.0f, v / e) : 0.0f; },
            [] (float s, float e, float v)
            { return roundHalfToEven (juce::jlimit (s, e, v)); }};
}
} // namespace

TavrinParameterChoice::TavrinParameterChoice (const juce::ParameterID& id,
                                              float defaultNormalised,
                                              ParameterChangeCallback callback,
                                              const juce::StringArray& choiceTexts,
                                              bool isAutomatable)
    : juce::RangedAudioParameter (idWithoutSpaces (id), id.getParamID()),
      choices (choiceTexts),
      range (makeChoiceRange (choiceTexts.size()))
{
    const float d = std::isfinite (defaultNormalised) ? juce::jlimit (0.0f, 1.0f, defaultNormalised) : 0.0f;
    // With four choices, a default of 0.5 maps to 1.5, which rounds to index 2.
    defaultValue = roundHalfToEven (d * range.end);
    value = defaultValue;

    valueToText = [this] (int index, int)
    { return juce::isPositiveAndBelow (index, choices.size()) ? choices[index] : juce::String(); };
    // The lookup ignores case. An unknown text gives -1, and getValueForText clamps that to the
    // first choice.
    textToValue = [this] (const juce::String& text)
    { return choices.indexOf (text, false); };
    onChange = std::move (callback);
    automatable = isAutomatable;
}

float TavrinParameterChoice::getValue() const
{
    return convertTo0to1 (value.load());
}

void TavrinParameterChoice::setValue (float newValue)
{
    if (!std::isfinite (newValue))
        return;

    value.store (convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)));

    if (onChange)
        onChange (getName (callbackNameLength), getValue());
}

float TavrinParameterChoice::getDefaultValue() const
{
    return convertTo0to1 (defaultValue);
}

juce::String TavrinParameterChoice::getText (float normalisedValue, int maximumLength) const
{
    if (!std::isfinite (normalisedValue))
        normalisedValue = getValue();

    // The stored index is already rounded by the range, so the cast to int does not truncate a
    // fraction.
    return valueToText ((int) convertFrom0to1 (normalisedValue), maximumLength);
}

float TavrinParameterChoice::getValueForText (const juce::String& text) const
{
    // Text that is not strict UTF-8 is unreadable: the choice stays.
    if (!isStrictUtf8 (text))
        return getValue();

    return convertTo0to1 ((float) textToValue (text));
}
} // namespace tavrin
