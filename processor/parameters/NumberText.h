#pragma once

#include <juce_core/juce_core.h>

/**
    Reads the leading number of a text the way juce::String's getDoubleValue and getIntValue
    read it (leading blanks skipped, an optional sign, 0 when there is no number, "inf" and
    "nan" understood), but without their integer overflow on long digit or exponent runs,
    which hostile texts (host strings, chunks, preset and settings files) can carry. Text
    that is not strict UTF-8 (isStrictUtf8) holds no number: it is never walked.
    Locale-independent. Any thread.
*/
namespace NumberText
{
/** The leading number as a double; values beyond the double range read as infinities. */
double readDouble (const juce::String& text) noexcept;

/** The leading number as a float; values beyond the float range read as infinities. */
float readFloat (const juce::String& text) noexcept;

/** The leading integer, clamped to the int range. */
int readInt (const juce::String& text) noexcept;
} // namespace NumberText
