#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace tavrin
{
/**
    Reads a value typed by the user for a parameter: the normalised value (clamped to 0..1)
    that the parameter's own text law gives, or nothing when the law cannot read the text.

    The laws themselves read anything (an unreadable text reads as 0 of the unit, the first
    choice or off); a widget must not send such a reading to the host as if it had been
    typed. Readable are: for a choice, one of its texts; for an on/off parameter, its own
    texts, the usual on/off words or a number; for any other parameter, a text that starts
    with a number (or "inf") or equals one of the parameter's own word texts (such as "off").
    Message thread.
*/
std::optional<float> readParameterText (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace tavrin
