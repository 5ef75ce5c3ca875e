/*
 * Exercises the plug-in's parameter classes and the linear smoother they use to feed the audio
 * side. The smoother tests fix the ramp length at sample rate times ramp time, and its
 * straight-line shape. The parameter tests fix how construction, setValue and typed text reach the
 * stored value, the change callback and the smoothed value. CallbackLog records each callback call
 * as a name and value pair, and makeGain builds a float parameter with a multiplicative range and
 * a default of 0.5.
 */
#include "ParameterUnit.h"
#include "TavrinParameterBool.h"
#include "TavrinParameterChoice.h"
#include "TavrinParameterFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tavrin;

namespace
{
struct CallbackLog
{
    std::vector<std::pair<juce::String, float>> calls;

    ParameterChangeCallback callback()
    {
        return [this] (const juce::String& name, float value)
        { calls.emplace_back (name, value); };
    }
};

TavrinParameterFloat makeGain (ParameterChangeCallback callback = {})
{
    return {juce::ParameterID ("Input", 1), std::move (callback), ParameterUnit::decibels, false, 0.5f, {0.063096f, 15.848932f}};
}

// Counts the getNextValue calls until the smoother reports it has arrived, which is the ramp's
// length in samples.
int rampLength (LinearSmoother& smoother)
{
    int samples = 0;
    while (smoother.isSmoothing())
    {
        smoother.getNextValue();
        ++samples;
    }
    return samples;
}
} // namespace

TEST (LinearSmoother, RampLastsTenMillisecondsAtCommonRates)
{
    struct Case
    {
        double rate;
        int expectedSteps;
    };
    // Steps are rate times 0.01 s, so 44100 gives 441 and 48000 gives 480. At 50 Hz the ramp is
    // half a sample long and takes no steps, so the target is reached at once.
    for (const auto& c : {Case{44100.0, 441}, Case{48000.0, 480}, Case{96000.0, 960}, Case{50.0, 0}})
    {
        SCOPED_TRACE (c.rate);
        LinearSmoother smoother;
        smoother.reset (c.rate, 0.01);
        smoother.setTargetValue (1.0f);

        EXPECT_EQ (rampLength (smoother), c.expectedSteps);
        EXPECT_EQ (smoother.getNextValue(), 1.0f);
    }
}

TEST (LinearSmoother, RampIsLinearFromCurrentToTarget)
{
    LinearSmoother smoother;
    smoother.reset (1000.0, 0.01); // 10 steps
    smoother.setCurrentAndTargetValue (0.0f);
    smoother.setTargetValue (1.0f);

    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR (smoother.getNextValue(), 0.1f * (float) i, 1.0e-6f) << i;
}

TEST (LinearSmoother, SameTargetLeavesARunningRampAlone)
{
    LinearSmoother smoother;
    smoother.reset (1000.0, 0.01);
    smoother.setCurrentAndTargetValue (0.0f);
    smoother.setTargetValue (1.0f);
    smoother.getNextValue();
    // Setting the target it already heads for must not restart the ramp: one of the ten steps is
    // gone, so nine remain.
    smoother.setTargetValue (1.0f);

    EXPECT_EQ (rampLength (smoother), 9);
}

TEST (TavrinParameterFloat, ConstructionReportsTheDefaultTwiceAndClampsIt)
{
    CallbackLog log;
    // The default of 1.5 lies above the range and is clamped to 1.0; the ID drops the blank while
    // the name keeps it.
    TavrinParameterFloat p (juce::ParameterID ("Some Level", 1), log.callback(), ParameterUnit::percent, false, 1.5f, {0.0f, 1.0f});

    EXPECT_EQ (p.getParameterID(), "SomeLevel");
    EXPECT_EQ (p.getName (100), "Some Level");
    EXPECT_EQ (p.get(), 1.0f);
    // Construction reports the clamped default to the callback twice, both times under the display
    // name.
    ASSERT_EQ (log.calls.size(), 2u);
    for (const auto& call : log.calls)
    {
        EXPECT_EQ (call.first, "Some Level");
        EXPECT_EQ (call.second, 1.0f);
    }
}

TEST (TavrinParameterFloat, CallbackGetsTheNameCutToFiftyCharacters)
{
    CallbackLog log;
    const juce::String longName = juce::String::repeatedString ("a", 60);
    TavrinParameterFloat p (juce::ParameterID (longName, 1), log.callback(), ParameterUnit::percent, false, 0.0f, {0.0f, 1.0f});
    p.setValue (0.3f);

    EXPECT_EQ (log.calls.back().first.length(), 50);
}

TEST (TavrinParameterFloat, HostValuesOutsideTheUnitRangeAreClampedAndNonFiniteOnesIgnored)
{
    auto p = makeGain();
    p.setValue (0.25f);

    struct Case
    {
        float sent;
        float expectedNormalised;
    };
    // Non-finite values leave the previous 0.25 in place; finite values outside 0 to 1 are clamped
    // to the nearer end.
    for (const auto& c : {Case{std::numeric_limits<float>::quiet_NaN(), 0.25f},
                          Case{std::numeric_limits<float>::infinity(), 0.25f},
                          Case{-std::numeric_limits<float>::infinity(), 0.25f},
                          Case{-1.0f, 0.0f},
                          Case{2.0f, 1.0f}})
    {
        SCOPED_TRACE (c.sent);
        p.setValue (0.25f);
        p.setValue (c.sent);
        EXPECT_NEAR (p.getValue(), c.expectedNormalised, 1.0e-6f);
        EXPECT_TRUE (std::isfinite (p.get()));
    }
}

TEST (TavrinParameterFloat, NumberOfStepsIsContinuous)
{
    auto p = makeGain();
    // The largest int, reported together with isDiscrete false, marks the range as continuous.
    EXPECT_EQ (p.getNumSteps(), 2147483647);
    EXPECT_FALSE (p.isDiscrete());
}

TEST (TavrinParameterFloat, SmootherFollowsSetValueOnTheAudioSide)
{
    auto p = makeGain();
    p.prepareSmoother (48000.0, 0.01);
    // Before any setValue the smoother starts on the default of 0.5, which in this range gives the
    // geometric centre, about 1.0.
    EXPECT_NEAR (p.nextSmoothedValue(), 1.0f, 1.0e-5f);

    p.setValue (1.0f);
    // Starts at one because one value is read before the loop; the total then matches 10 ms at 48
    // kHz.
    int samples = 1;
    float last = p.nextSmoothedValue();
    while (p.valueSmoother.isSmoothing())
    {
        last = p.nextSmoothedValue();
        ++samples;
    }

    EXPECT_EQ (samples, 480);
    EXPECT_FLOAT_EQ (last, 15.848932f);
}

TEST (TavrinParameterFloat, TextNamedNanLeavesTheValueAlone)
{
    auto p = makeGain();
    p.setValue (0.75f);
    // Text that reads as NaN gives back the current normalised value, so the parameter does not
    // move.
    EXPECT_NEAR (p.getValueForText ("nan"), 0.75f, 1.0e-6f);
}

TEST (TavrinParameterBool, KeepsTheGivenValueAndReadsOnFromOneHalf)
{
    CallbackLog log;
    TavrinParameterBool p (juce::ParameterID ("SoftClip", 1), true, log.callback(), {"off", "on"});
    // Unlike the float parameter, construction here does not call the callback.
    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (p.getValue(), 1.0f);

    p.setValue (0.7f);
    // The stored value keeps the host's 0.7 rather than snapping to 1, yet it reads as on because
    // it is at least one half.
    EXPECT_EQ (p.getValue(), 0.7f);
    EXPECT_EQ (p.getCurrentValueAsText(), "on");
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_EQ (log.calls[0].second, 0.7f);

    // Out-of-range values clamp to 1, and the NaN that follows is ignored, leaving 1.
    p.setValue (3.0f);
    EXPECT_EQ (p.getValue(), 1.0f);
    p.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (p.getValue(), 1.0f);
}

TEST (TavrinParameterBool, SmootherReadsItsConstructionValueUntilFirstSet)
{
    TavrinParameterBool p (juce::ParameterID ("Noise", 1), true, {}, {"off", "on"});
    p.prepareSmoother (44100.0, 0.01);
    EXPECT_FLOAT_EQ (p.nextSmoothedValue(), 0.01f);
}

TEST (TavrinParameterChoice, SnapsToTheNearestChoiceAndReportsItsNormalisedIndex)
{
    CallbackLog log;
    juce::StringArray labels;
    for (int i = 0; i < 11; ++i)
        labels.add ("c" + juce::String (i));

    TavrinParameterChoice p (juce::ParameterID ("Frequency", 1), 0.5f, log.callback(), labels, true);
    EXPECT_TRUE (log.calls.empty());
    EXPECT_EQ (p.getIndex(), 5);

    // With 11 choices the index is the value times 10, rounded: 0.46 gives 4.6, so 5. The callback
    // therefore gets 5 / 10 = 0.5, not the 0.46 that was sent.
    p.setValue (0.46f);
    EXPECT_EQ (p.getIndex(), 5);
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_FLOAT_EQ (log.calls[0].second, 0.5f);
    EXPECT_EQ (p.getNumSteps(), 11);
}

TEST (TavrinParameterBool, TypedTextsFollowTheWordListsThenTheIntegerValueAsJuceReadsIt)
{
    TavrinParameterBool p (juce::ParameterID ("SoftClip", 1), false, {}, {"Off", "On"});

    struct Case
    {
        const char* text;
        bool isOn;
    };
    // juce::String::getIntValue: C blanks, one optional sign, digits (a second sign ends the number).
    const Case cases[] = {
        {"on", true}, {"YES", true}, {"Enabled", true}, {"off", false}, {"Disable", false}, {"1", true}, {"-1", true}, {"+1", true}, {" \t 7 dB", true}, {"2", true}, {"007", true}, {"0", false}, {"--1", false}, {"+-1", false}, {"-+1", false}, {"++1", false}, {"- 1", false}, {"x1", false}, {"", false}, {"0x10", false}, {"99999999999999999999", true}, {"-99999999999999999999", true}, // out of range stays non-zero
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (p.getValueForText (c.text), c.isOn ? 1.0f : 0.0f);

        const juce::String text (c.text);
        const auto word = text.toLowerCase();
        const bool isWord = juce::StringArray{"on", "yes", "true", "enable", "enabled", "off", "no", "false", "disable", "disabled"}.contains (word);
        // Texts of twelve or more characters could overflow int, so only shorter texts that are
        // not words are checked against JUCE's reading.
        const bool fitsAnInt = text.length() < 12;

        if (!isWord && fitsAnInt)
            EXPECT_EQ (c.isOn, text.getIntValue() != 0) << "JUCE's own reading";
    }
}
