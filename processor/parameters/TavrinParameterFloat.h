#pragma once

#include "LinearSmoother.h"
#include "ParameterChangeCallback.h"
#include "ParameterLaws.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tavrin
{
/**
    A continuous host parameter whose range law and texts follow its unit code.

    value holds the current value in range units; valueSmoother follows it over the ramp
    length set at prepare. setValue may run on any thread; the smoother belongs to the audio
    thread, which picks the new target up through nextSmoothedValue() or syncSmoother().
    A text that is not strict UTF-8 (isStrictUtf8), or whose number reads as NaN, reads as
    the current value.
*/
class TavrinParameterFloat : public juce::RangedAudioParameter
{
public:
    TavrinParameterFloat (const juce::ParameterID& id,
                          ParameterChangeCallback callback,
                          int unit,
                          bool isMeta,
                          float defaultNormalised,
                          std::pair<float, float> rangeStartEnd);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override { return false; }
    bool isBoolean() const override { return false; }
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;
    bool isMetaParameter() const override { return meta; }
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    /** Reserved for derived classes; nothing in the plug-in calls it. */
    virtual void parameterExtension() {}

    /** Audio thread: applies a pending target to the smoother. */
    void syncSmoother() noexcept
    {
        if (targetPending.exchange (false, std::memory_order_acquire))
            valueSmoother.setTargetValue (value.load (std::memory_order_relaxed));
    }

    /** Audio thread: one smoothed sample. */
    float nextSmoothedValue() noexcept
    {
        syncSmoother();
        return valueSmoother.getNextValue();
    }

    /** Prepare (no audio running): applies a pending target, then re-times and snaps the smoother. */
    void prepareSmoother (double sampleRate, double rampSeconds) noexcept
    {
        syncSmoother();
        valueSmoother.reset (sampleRate, rampSeconds);
    }

    /** The value in range units. */
    float get() const noexcept { return value.load(); }

    juce::NormalisableRange<float> range;
    std::atomic<float> value{0.0f};
    float defaultValue = 0.0f;
    FloatValueToText valueToText;
    FloatTextToValue textToValue;
    ParameterChangeCallback onChange;
    bool meta = false;
    LinearSmoother valueSmoother;

private:
    std::atomic<bool> targetPending{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavrinParameterFloat)
};
} // namespace tavrin
