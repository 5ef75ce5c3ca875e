#pragma once

namespace tavrin
{
/** Unit codes of TavrinParameterFloat: each fixes a range law, a value text and a text reader. */
enum ParameterUnit : int
{
    percent = 0,
    bipolarPercent = 1,
    decibelsWithSilence = 2,
    decibels = 3,
    frequency = 4,
    frequencyQuartic = 5,
    signedDecimal = 6,
    quadratic = 7,
    pan = 8,
    width = 9,
    signedWhole = 10,
    negativeWhole = 11
};
} // namespace tavrin
