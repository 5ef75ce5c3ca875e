#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A label that can act as a button: with onClick set it shows the pointing hand when the
    mouse enters and calls onClick after the label's own mouse-down. Its font comes from the
    look-and-feel's getLabelFont. Message thread only.
*/
class TavrinLabel : public juce::Label
{
public:
    TavrinLabel (const juce::String& name = {}, const juce::String& labelText = {});

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClick;
};

namespace tavrin
{
using ::TavrinLabel;
}
