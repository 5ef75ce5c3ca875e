/*
 * Builds a two-state host parameter whose texts come from two lambdas made once in the
 * constructor: valueToText picks a label by state, and textToValue matches typed words and then
 * falls back to a number. setValue clamps a host value into 0..1, stores it, flags a pending
 * smoother target for the audio thread and reports through onChange. getText and getValueForText
 * go through the lambdas, with 0.5 as the threshold for on.
 */
#include "TavrinParameterBool.h"
#include "NumberText.h"
#include "Utf8Text.h"

#include <cmath>

namespace tavrin
{
TavrinParameterBool::TavrinParameterBool (const juce::ParameterID& id,
                                          const juce::String& name,
                                          bool defaultOn,
                                          ParameterChangeCallback callback,
                                          const juce::StringArray& labels)
    : juce::RangedAudioParameter (idWithoutSpaces (id), name)
{
    defaultValue = defaultOn ? 1.0f : 0.0f;
    value = defaultValue;

    // labels[0] is the off text and labels[1] the on text; a missing label gives empty text.
    valueToText = [labels] (bool on, int) -> juce::String
    {
        const int index = on ? 1 : 0;
        return index < labels.size() ? labels[index] : juce::String();
    };

    juce::StringArray onWords{juce::translate ("on"), juce::translate ("yes"), juce::translate ("true"),
                              juce::translate ("enable"), juce::translate ("enabled")};
    juce::StringArray offWords{juce::translate ("off"), juce::translate ("no"), juce::translate ("false"),
                               juce::translate ("disable"), juce::translate ("disabled")};
    // The labels also count as words. The on words are tried first, so a text that is in both
    // lists reads as on.
    onWords.add (labels.size() > 1 ? labels[1] : juce::String());
    offWords.add (labels.size() > 0 ? labels[0] : juce::String());

    textToValue = [onWords, offWords] (const juce::String& text)
    {
        const auto lower = text.toLowerCase();

        for (const auto& word : onWords)
            if (lower == word)
                return true;

        for (const auto& word : offWords)
            if (lower == word)
                return false;

        // Any other text is read as a whole number, and nonzero means on: "2" is on and "0" is
        // off.
        return NumberText::readInt (text) != 0;
    };

    onChange = std::move (callback);
}

TavrinParameterBool::TavrinParameterBool (const juce::ParameterID& id,
                                          bool defaultOn,
                                          ParameterChangeCallback callback,
                                          const juce::StringArray& labels)
    : TavrinParameterBool (id, id.getParamID(), defaultOn, std::move (callback), labels)
{
}

void TavrinParameterBool::setValue (float newValue)
{
    // Stored as given within 0..1; NaN and infinities from a host are ignored.
    if (!std::isfinite (newValue))
        return;

    const float v = juce::jlimit (0.0f, 1.0f, newValue);
    value.store (v);
    // This release store pairs with the acquire exchange in syncSmoother, so the audio thread sees
    // the new value once it takes the flag.
    targetPending.store (true, std::memory_order_release);

    if (onChange)
        onChange (getName (callbackNameLength), v);
}

juce::String TavrinParameterBool::getText (float normalisedValue, int maximumLength) const
{
    // A value of exactly 0.5 already shows the on label.
    return valueToText (normalisedValue >= 0.5f, maximumLength);
}

float TavrinParameterBool::getValueForText (const juce::String& text) const
{
    // Text that is not strict UTF-8 is unreadable: the switch stays as it is.
    if (!isStrictUtf8 (text))
        return getValue();

    return textToValue (text) ? 1.0f : 0.0f;
}
} // namespace tavrin
