#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    Covers the whole window while the image store derives new images: a light wash, the
    caption with one to three running dots, and a dashed frame. It takes every mouse click
    while visible. The owner shows it and starts the timer at dotIntervalMs, and stops the
    timer and hides it when the work is done. Message thread only.
*/
class LoadingOverlay : public juce::Component,
                       public juce::Timer
{
public:
    static constexpr int dotIntervalMs = 350;

    LoadingOverlay();

    void paint (juce::Graphics&) override;
    /** One more dot, or none after three; repaints. */
    void timerCallback() override;

    juce::String dots;
};
} // namespace tavrin
