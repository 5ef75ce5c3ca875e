#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The about box's speech bubble: one line of text on a light rounded body, optionally with
    an arrow above (arrowSide 1) or below it (2). Hidden and fully transparent until its owner
    fades it in; a click while it is visible fades it out over 300 ms and sends a change
    message (asynchronously, as JUCE's change messages go). Message thread only.
*/
class TavrinBubble : public juce::Component,
                     public juce::ChangeBroadcaster
{
public:
    TavrinBubble();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Font font;
    juce::String text;
    bool withArrow = false;
    int arrowSide = 2;
    struct Size
    {
        float width, height;
    };
    Size bubbleSize{100.0f, 20.0f};
    float arrowHeight = 10.0f;
    float arrowX = 12.5f;
    juce::Rectangle<float> bodyArea;
    juce::Point<float> arrowTip;
    juce::ComponentAnimator animator;
};
} // namespace tavrin
