/*
 * Implements the continuous parameter: the constructor takes its range, value text and text reader
 * from the unit code through the ParameterLaws functions. value holds the current value in range
 * units. setValue maps a host's normalised value into it and flags a pending smoother target,
 * getText passes both forms to valueToText, and getValueForText reads a text through textToValue
 * and returns it normalised.
 */
#include "TavrinParameterFloat.h"
#include "NumberText.h"
#include "Utf8Text.h"

#include <cmath>

namespace tavrin
{
TavrinParameterFloat::TavrinParameterFloat (const juce::ParameterID& id,
                                            ParameterChangeCallback callback,
                                            int unit,
                                            bool isMeta,
                                            float defaultNormalised,
                                            std::pair<float, float> rangeStartEnd)
    : juce::RangedAudioParameter (idWithoutSpaces (id), id.getParamID()),
      range (makeParameterRange (unit, rangeStartEnd.first, rangeStartEnd.second))
{
    const float d = juce::jlimit (0.0f, 1.0f, std::isfinite (defaultNormalised) ? defaultNormalised : 0.0f);
    defaultValue = convertFrom0to1 (d);
    value = defaultValue;

    onChange = std::move (callback);
    meta = isMeta;
    valueToText = makeValueToText (unit);
    textToValue = makeTextToValue (unit);

    // onChange first sees the clamped default. setValue then repeats it through the normal path,
    // so the callback fires again and a smoother target is left pending. A default that is not
    // finite is dropped by setValue, so in that case the callback fires only once.
    if (onChange)
        onChange (getName (callbackNameLength), getValue());

    setValue (defaultNormalised);
}

float TavrinParameterFloat::getValue() const
{
    return convertTo0to1 (value.load());
}

void TavrinParameterFloat::setValue (float newValue)
{
    // Hosts can send anything; a non-finite value must never reach a smoother or a gain.
    if (!std::isfinite (newValue))
        return;

    value.store (convertFrom0to1 (juce::jlimit (0.0f, 1.0f, newValue)));
    // This release pairs with the acquire exchange in syncSmoother, so the audio thread reads the
    // stored value after it takes the flag.
    targetPending.store (true, std::memory_order_release);

    if (onChange)
        onChange (getName (callbackNameLength), getValue());
}

float TavrinParameterFloat::getDefaultValue() const
{
    return convertTo0to1 (defaultValue);
}

int TavrinParameterFloat::getNumSteps() const
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

juce::String TavrinParameterFloat::getText (float normalisedValue, int maximumLength) const
{
    // Units above 11 have no value text, so their text is empty.
    if (!valueToText)
        return {};

    if (!std::isfinite (normalisedValue))
        normalisedValue = getValue();

    return valueToText (convertFrom0to1 (normalisedValue), normalisedValue, maximumLength);
}

float TavrinParameterFloat::getValueForText (const juce::String& text) const
{
    // Text that is not strict UTF-8 (a host's Latin-1, say) is unreadable: the value stays.
    if (!textToValue || !isStrictUtf8 (text))
        return getValue();

    // A text whose number reads as NaN ("nan") leaves the parameter where it is.
    if (std::isnan (NumberText::readFloat (text)))
        return getValue();

    const float parsed = textToValue (text);
    return std::isnan (parsed) ? getValue() : convertTo0to1 (parsed);
}
} // namespace tavrin
