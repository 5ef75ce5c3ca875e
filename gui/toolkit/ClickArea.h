#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tavrin
{
/**
    An invisible area that calls onClick on mouse-down with any button, and shows the
    pointing hand from construction on. With highlight set it paints a faint purple wash
    (a layout aid; the plug-in never sets it). Message thread only.
*/
class ClickArea : public juce::Component
{
public:
    ClickArea();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;

    bool highlight = false;
    std::function<void()> onClick;
};
} // namespace tavrin
