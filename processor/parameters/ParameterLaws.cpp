/*
 * Turns a unit code into the three pieces of a float parameter: a NormalisableRange whose remap
 * functions set how the 0..1 position maps to the real value and back, a value-to-text function
 * for display and a text-to-value function for typed input. The three switches cover the same
 * units, so text shown by one reads back through the other: bipolarPercent shows "off" and reads
 * "off" as 0.5. Some units force their own start and end over the given ones. An unknown unit gets
 * a plain linear range and empty text functions.
 */
#include "ParameterLaws.h"
#include "ParameterUnit.h"
#include "NumberText.h"

#include <cmath>

namespace tavrin
{
namespace
{
using Range = juce::NormalisableRange<float>;
using From0To1 = Range::ValueRemapFunction;

juce::String integerPart (double x)
{
    // Truncates toward zero: 99.9 gives "99" and -2.7 gives "-2".
    return juce::String ((juce::int64) x);
}

bool containsIgnoringCase (const juce::String& text, const char* letter)
{
    return text.containsIgnoreCase (letter);
}

float geometricFrom (float s, float e, float p)
{
    // Computes s·(e/s)^p in logs, so s and e must be above zero. With 20 and 20000, p = 0.5 gives
    // about 632.5.
    return std::exp (std::log (s) + p * (std::log (e) - std::log (s)));
}

float geometricTo (float s, float e, float v)
{
    // The logarithm has no value at zero or below, so such values map to the bottom of the range.
    if (v <= 0.0f)
        return 0.0f;

    return (std::log (v) - std::log (s)) / (std::log (e) - std::log (s));
}

juce::String decibelText (float v)
{
    // Zero, negative and very quiet amplitudes all show as the -100 dB floor. 0.5 shows "-6.0 dB".
    float x = -100.0f;

    if (v > 0.0f)
        x = juce::jmax (-100.0f, 20.0f * std::log10 (v));

    return juce::String (x, 1) + " dB";
}
} // namespace

Range makeParameterRange (int unit, float start, float end)
{
    From0To1 from, to;

    switch (unit)
    {
        case percent:
        case bipolarPercent:
        case width:
            start = 0.0f;
            end = 1.0f;
            from = [] (float, float, float p)
            { return p; };
            to = [] (float, float, float v)
            { return v; };
            break;

        case negativeWhole:
            start = -200.0f;
            end = 0.0f;
            from = [] (float, float, float p)
            { return p; };
            to = [] (float, float, float v)
            { return v; };
            break;

        case decibels:
        case frequency:
            from = geometricFrom;
            to = geometricTo;
            break;

        case decibelsWithSilence:
            from = [] (float s, float e, float p) -> float
            {
                // A range lying wholly at or above unity gain uses the plain geometric law.
                if (s >= 1.0f)
                    return geometricFrom (s, e, p);

                // A range at or below unity squares a linear position: 0 to 1 at p = 0.5 gives
                // 0.25.
                if (e <= 1.0f)
                {
                    const double x = (double) ((e - s) * p + s);
                    return (float) (x * x);
                }

                // A range that spans unity puts unity at the middle, squaring in the lower half
                // and staying linear in the upper half. With 0 to 4, p = 0.25 gives 0.25, p = 0.5
                // gives 1 and p = 0.75 gives 2.5.
                if (p <= 0.5f)
                {
                    const double x = (double) (2.0f * (1.0f - s) * p + s);
                    return (float) (x * x);
                }

                return (p - 0.5f) * 2.0f * (e - 1.0f) + 1.0f;
            };
            // Inverts each branch above: with 0 to 4, 2.5 gives 0.75 and 0.25 gives 0.25.
            to = [] (float s, float e, float v) -> float
            {
                if (s >= 1.0f)
                    return geometricTo (s, e, v);

                if (e <= 1.0f)
                    return (std::sqrt (v) - s) / (e - s);

                if (v <= 1.0f)
                    return 0.5f * (std::sqrt (v) - s) / (1.0f - s);

                return 0.5f + 0.5f * (v - 1.0f) / (e - 1.0f);
            };
            break;

        case frequencyQuartic:
            from = [] (float s, float e, float p)
            {
                const double pd = p;
                // Takes the fourth power in double: 20 to 20000 at p = 0.5 gives 20 + 19980 / 16,
                // about 1268.8.
                return (float) (pd * pd * pd * pd * ((double) e - s) + s);
            };
            to = [] (float s, float e, float v)
            {
                return (float) std::pow (((double) v - s) / ((double) e - s), 0.25);
            };
            break;

        case signedDecimal:
            from = [] (float s, float e, float p)
            { return (float) (((double) e - s) * p + s); };
            to = [] (float s, float e, float v)
            { return (float) (((double) v - s) / ((double) e - s)); };
            break;

        case quadratic:
            from = [] (float s, float e, float p)
            { return (float) (((double) e - s) * (double) p * p + s); };
            to = [] (float s, float e, float v)
            { return (float) std::sqrt (((double) v - s) / ((double) e - s)); };
            break;

        case pan:
        case signedWhole:
            start = -100.0f;
            end = 100.0f;
            // The range is forced to -100..100. p = 0.25 gives -50, and the inverse turns -50 back
            // into 0.25.
            from = [] (float, float, float p)
            { return 200.0f * p - 100.0f; };
            to = [] (float, float, float v)
            { return (100.0f + v) * 0.005f; };
            break;

        default:
            // No remap functions are given, so the range is linear between the given ends.
            return Range (start, end);
    }

    return Range (start, end, std::move (from), std::move (to));
}

FloatValueToText makeValueToText (int unit)
{
    switch (unit)
    {
        case percent:
            return [] (float v, float, int)
            { return integerPart (100.0f * v) + "%"; };

        case bipolarPercent:
            return [] (float v, float, int) -> juce::String
            {
                // 0.75 shows "+50%" and 0.25 shows "-50%"; only exactly 0.5 shows "off".
                if (v > 0.5f)
                    return "+" + integerPart (100.0f * 2.0f * (v - 0.5f)) + "%";
                if (v < 0.5f)
                    return "-" + integerPart (100.0f * (1.0f - 2.0f * v)) + "%";
                return "off";
            };

        case decibelsWithSilence:
            return [] (float v, float, int) -> juce::String
            {
                if (v == 0.0f)
                    return "-inf";
                return decibelText (v);
            };

        case decibels:
            return [] (float v, float, int)
            { return decibelText (v); };

        case frequency:
        case frequencyQuartic:
            return [] (float v, float, int) -> juce::String
            {
                // 1500 shows "1.5kHz", 440 shows "440Hz", 5 shows "5.00Hz" and 0.05 shows
                // "0.050Hz".
                if (v > 999.0f)
                    return juce::String (v / 1000.0f, 1) + "kHz";
                if (v < 0.1f)
                    return juce::String (v, 3) + "Hz";
                if (v < 20.0f)
                    return juce::String (v, 2) + "Hz";
                return integerPart (v) + "Hz";
            };

        case signedDecimal:
            return [] (float v, float, int)
            { return (v > 0.0f ? "+" : "") + juce::String (v, 1); };

        case quadratic:
            return [] (float v, float, int)
            { return juce::String (v, 1); };

        case pan:
            return [] (float v, float, int) -> juce::String
            {
                if (v > 0.0f)
                    return integerPart (v) + "R";
                if (v < 0.0f)
                    return integerPart (-v) + "L";
                return "Center";
            };

        case width:
            return [] (float v, float, int) -> juce::String
            {
                // Only the exact values 0, 0.5 and 1 get names; 0.25 shows "25%".
                if (v == 0.0f)
                    return "mono";
                if (v == 0.5f)
                    return "off";
                if (v == 1.0f)
                    return "wide";
                return integerPart (100.0f * v) + "%";
            };

        case signedWhole:
        case negativeWhole:
            return [] (float v, float, int) -> juce::String
            {
                // A value within 0.001 of zero shows "off". Beyond that the value truncates, so
                // 2.9 shows "+2".
                if ((double) v > 0.001)
                    return "+" + integerPart (v);
                if ((double) v < -0.001)
                    return integerPart (v);
                return "off";
            };

        default:
            return {};
    }
}

FloatTextToValue makeTextToValue (int unit)
{
    switch (unit)
    {
        case percent:
        case width:
            // Reads the leading number as a percentage: "50%" gives 0.5.
            return [] (const juce::String& t)
            { return NumberText::readFloat (t) / 100.0f; };

        case bipolarPercent:
            return [] (const juce::String& t)
            {
                const float f = NumberText::readFloat (t);
                // "off", which reads as 0, and text holding NaN both land on the middle. "50"
                // gives 0.75 and "-50" gives 0.25.
                if (f == 0.0f || std::isnan (f))
                    return 0.5f;
                return f / 100.0f * 0.5f + 0.5f;
            };

        case decibelsWithSilence:
        case decibels:
            return [] (const juce::String& t)
            {
                const float f = NumberText::readFloat (t);
                // -100 dB and below give silence, and so do "-inf" and NaN, which fail the
                // comparison. "-6" gives about 0.501.
                return f > -100.0f ? std::pow (10.0f, 0.05f * f) : 0.0f;
            };

        case frequency:
        case frequencyQuartic:
            return [] (const juce::String& t)
            {
                const float f = NumberText::readFloat (t);
                // A "k" anywhere in the text, as in "1.5kHz", scales the value by 1000.
                return containsIgnoringCase (t, "k") ? f * 1000.0f : f;
            };

        case signedDecimal:
        case quadratic:
            return [] (const juce::String& t)
            { return NumberText::readFloat (t); };

        case pan:
            return [] (const juce::String& t)
            {
                const float f = NumberText::readFloat (t);
                // An "l" anywhere puts the value left of centre: "30L" gives -30, "30R" gives 30
                // and "Center" gives 0.
                return containsIgnoringCase (t, "l") ? -f : f;
            };

        case signedWhole:
        case negativeWhole:
            return [] (const juce::String& t)
            {
                const float f = NumberText::readFloat (t);
                // The nudge away from zero stops integerPart from truncating a typed whole number
                // to one less when float rounding lands it just below. "off" reads as 0.
                if (f > 0.0f)
                    return f + 0.0001f;
                if (f < 0.0f)
                    return f - 0.0001f;
                return 0.0f;
            };

        default:
            return {};
    }
}
} // namespace tavrin
