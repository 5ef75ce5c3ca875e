/*
 * Checks whether typed text is something the parameter can read before asking the parameter for a
 * value. Unreadable input therefore gives nothing instead of the parameter's fallback reading.
 * Readable text is converted by the parameter, refused if the result is not finite, and otherwise
 * clamped to 0..1.
 */
#include "ParameterTextReader.h"

#include "TavrinParameterBool.h"
#include "TavrinParameterChoice.h"

#include <cmath>

namespace tavrin
{
namespace
{
// The maximum length passed to getText when comparing against the parameter's own texts.
constexpr int textLength = 50;

// True for an optional sign, then an optional point, then a digit or "inf". For example "-.5" and
// "+inf" pass, while "-" and ".x" fail.
bool startsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    if (juce::CharacterFunctions::isDigit (*p))
        return true;

    return juce::String (p).startsWithIgnoreCase ("inf");
}

bool isOnOffWord (const juce::String& text)
{
    // Each word is compared in its translated form, so the test follows the active language.
    for (const char* word : {"on", "off", "yes", "no", "true", "false", "enable", "enabled", "disable", "disabled"})
        if (text.equalsIgnoreCase (juce::translate (word)))
            return true;

    return false;
}

bool equalsOwnText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // Sampling both ends and the middle of the range catches word texts that the parameter shows
    // only at particular values.
    for (float value : {0.0f, 0.5f, 1.0f})
        if (text.equalsIgnoreCase (parameter.getText (value, textLength).trim()))
            return true;

    return false;
}

bool isReadable (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    if (text.isEmpty())
        return false;

    if (const auto* choice = dynamic_cast<const TavrinParameterChoice*> (&parameter))
        return choice->choices.contains (text);

    if (dynamic_cast<const TavrinParameterBool*> (&parameter) != nullptr)
        return startsWithNumber (text) || isOnOffWord (text) || equalsOwnText (parameter, text);

    return startsWithNumber (text) || equalsOwnText (parameter, text);
}
} // namespace

std::optional<float> readParameterText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto trimmed = text.trim();

    if (!isReadable (parameter, trimmed))
        return std::nullopt;

    const float value = parameter.getValueForText (trimmed);

    // A non-finite reading is refused rather than clamped to one end.
    if (!std::isfinite (value))
        return std::nullopt;

    return juce::jlimit (0.0f, 1.0f, value);
}
} // namespace tavrin
