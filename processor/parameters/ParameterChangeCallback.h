#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tavrin
{
/** Called after every change of a parameter with its name and new normalised value,
    on the thread that made the change. Must not block. */
using ParameterChangeCallback = std::function<void (const juce::String& name, float normalisedValue)>;

/** Longest name handed to the change callback. */
constexpr int callbackNameLength = 50;

/** The ID of a parameter is the given text with its spaces removed. */
inline juce::ParameterID idWithoutSpaces (const juce::ParameterID& id)
{
    return {id.getParamID().removeCharacters (" "), id.getVersionHint()};
}
} // namespace tavrin
