#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tavrin
{
/** Value in range units, normalised value, maximum length -> display text. */
using FloatValueToText = std::function<juce::String (float, float, int)>;
/** Typed text -> value in range units. */
using FloatTextToValue = std::function<float (const juce::String&)>;

/** The range of a float parameter of the given unit: start, end, no interval, and the unit's law. */
juce::NormalisableRange<float> makeParameterRange (int unit, float start, float end);

/** The display text function of a unit; empty for codes above 11. */
FloatValueToText makeValueToText (int unit);

/** The text reader of a unit; empty for codes above 11. */
FloatTextToValue makeTextToValue (int unit);
} // namespace tavrin
