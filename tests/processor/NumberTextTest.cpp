/*
 * Checks NumberText's readers against JUCE's own String parsing for ordinary texts. It then pins
 * what they give for infinities, NaN and texts that would overflow: infinity for huge exponents,
 * zero for tiny ones, and the int limits for huge integers.
 */
#include "NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (NumberText, ReadsOrdinaryTextsAsJuceDoes)
{
    // Includes doubled signs, a sign split from its digits by a blank, unit suffixes, and empty
    // and blank texts, so any difference in where reading stops shows here.
    for (const char* text : {"0", "0.5", "  12.25 dB", "+6", "-6 dB", "50%", ".5", "1e3", "-2.5e-3x", "abc", "", "  ",
                             "2.5k", "30L", "16000 Hz", "0.079999998211860",
                             "+1", "--1", "+-1", "-+1", "++2", "- 1", "\t\n 3", "-0"})
    {
        SCOPED_TRACE (text);
        const juce::String t (text);
        EXPECT_DOUBLE_EQ (NumberText::readDouble (t), t.getDoubleValue());
        EXPECT_FLOAT_EQ (NumberText::readFloat (t), t.getFloatValue());
        EXPECT_EQ (NumberText::readInt (t), t.getIntValue());
    }
}

TEST (NumberText, ReadsInfinitiesAndNan)
{
    EXPECT_EQ (NumberText::readFloat ("inf"), std::numeric_limits<float>::infinity());
    EXPECT_EQ (NumberText::readFloat ("-inf"), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE (std::isnan (NumberText::readFloat ("nan")));
}

TEST (NumberText, HostileTextsGiveBoundedResultsWithoutOverflow)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // Exponents far beyond double's range must not overflow the exponent count; they still give
    // infinity or zero.
    const Case cases[] = {
        {"1e99999999999999999999", std::numeric_limits<double>::infinity()},
        {"-1e99999999999999999999", -std::numeric_limits<double>::infinity()},
        {"1e-99999999999999999999", 0.0},
        {"1e400", std::numeric_limits<double>::infinity()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (NumberText::readDouble (c.text), c.expected);
    }

    EXPECT_EQ (NumberText::readFloat ("1e300"), std::numeric_limits<float>::infinity());
    // Integers beyond int's range saturate at its limits instead of wrapping.
    EXPECT_EQ (NumberText::readInt ("99999999999999999999999"), std::numeric_limits<int>::max());
    EXPECT_EQ (NumberText::readInt ("-99999999999999999999999"), std::numeric_limits<int>::min());
    // Only the first 256 characters are read: a very long text stays finite.
    EXPECT_NEAR (NumberText::readDouble (juce::String::repeatedString ("9", 100000)), 1.0e256, 1.0e241);
}
