#include "NumberText.h"
#include "Utf8Text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace NumberText
{
namespace
{
// Longer texts carry nothing a parameter or a setting could use.
constexpr int maximumLength = 256;

struct Leading
{
    std::string digits;
    bool isNegative = false;
};

Leading leadingPart (const juce::String& text)
{
    Leading result;

    // Walking malformed text runs past its end; it holds no number.
    if (!isStrictUtf8 (text))
        return result;

    auto t = text.substring (0, maximumLength).trimStart();

    if (t.startsWithChar ('-') || t.startsWithChar ('+'))
    {
        result.isNegative = t.startsWithChar ('-');
        t = t.substring (1);
    }

    // One sign only: JUCE reads "--1" and "+-1" as 0, where the C++ readers would take a
    // second sign.
    if (!t.startsWithChar ('-') && !t.startsWithChar ('+'))
        result.digits = t.toStdString();

    return result;
}
} // namespace

double readDouble (const juce::String& text) noexcept
{
    const auto leading = leadingPart (text);
    const char* begin = leading.digits.data();
    const char* end = begin + leading.digits.size();
    double value = 0.0;
    const auto [next, error] = std::from_chars (begin, end, value, std::chars_format::general);

    if (error == std::errc::result_out_of_range)
    {
        // Too large for a double reads as infinite, too small as zero, as the C library does.
        const auto exponent = std::string (begin, next).find_first_of ("eE");
        const bool isTiny = exponent != std::string::npos && next > begin + exponent + 1 && begin[exponent + 1] == '-';
        value = isTiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    else if (error != std::errc())
    {
        value = 0.0;
    }

    return leading.isNegative ? -value : value;
}

float readFloat (const juce::String& text) noexcept
{
    const double value = readDouble (text);

    if (std::isnan (value))
        return std::numeric_limits<float>::quiet_NaN();

    if (value > (double) std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();

    if (value < -(double) std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();

    return (float) value;
}

int readInt (const juce::String& text) noexcept
{
    if (!isStrictUtf8 (text))
        return 0;

    // juce::String::getIntValue is the C library's atoi: C blanks, then one optional "+" or
    // "-", then digits. Out of range clamps here, where atoi's result is undefined.
    const auto t = text.substring (0, maximumLength).toStdString();
    const char* begin = t.data();
    const char* end = begin + t.size();

    while (begin < end && std::isspace ((unsigned char) *begin))
        ++begin;

    const bool isNegative = begin < end && *begin == '-';

    if (begin < end && (*begin == '-' || *begin == '+'))
        ++begin;

    unsigned long long value = 0;
    const auto [next, error] = std::from_chars (begin, end, value);
    juce::ignoreUnused (next);

    if (error == std::errc::result_out_of_range)
        return isNegative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();

    if (error != std::errc())
        return 0;

    if (isNegative)
        return value > (unsigned long long) std::numeric_limits<int>::max() ? std::numeric_limits<int>::min() : -(int) value;

    return value > (unsigned long long) std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : (int) value;
}
} // namespace NumberText
