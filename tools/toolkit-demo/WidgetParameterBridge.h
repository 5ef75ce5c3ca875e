#pragma once

#include "TavrinButton.h"
#include "TavrinKnob.h"

/**
    Turns widget notifications into parameter changes the way the plug-in window does: a knob
    drag is one gesture around its values, other knob value changes go to the host without a
    gesture, a toggle click is a whole gesture of 1 or 0. Widgets without a parameter are
    ignored. Message thread only.
*/
class WidgetParameterBridge : public juce::Slider::Listener,
                              public juce::Button::Listener
{
public:
    void sliderDragStarted (juce::Slider* slider) override
    {
        if (auto* p = parameterOf (slider))
            p->beginChangeGesture();
    }

    void sliderDragEnded (juce::Slider* slider) override
    {
        if (auto* p = parameterOf (slider))
            p->endChangeGesture();
    }

    void sliderValueChanged (juce::Slider* slider) override
    {
        if (auto* p = parameterOf (slider))
            p->setValueNotifyingHost ((float) slider->getValue());
    }

    void buttonClicked (juce::Button* button) override
    {
        if (auto* b = dynamic_cast<tavrin::TavrinButton*> (button); b != nullptr && b->parameter != nullptr)
        {
            b->parameter->beginChangeGesture();
            b->parameter->setValueNotifyingHost (b->getToggleState() ? 1.0f : 0.0f);
            b->parameter->endChangeGesture();
        }

        if (onClick)
            onClick (button);
    }

    /** Called after every click, with or without parameter (the demo logs push buttons). */
    std::function<void (juce::Button*)> onClick;

private:
    static juce::RangedAudioParameter* parameterOf (juce::Slider* slider)
    {
        auto* knob = dynamic_cast<tavrin::TavrinKnob*> (slider);
        return knob != nullptr ? knob->parameter : nullptr;
    }
};
