/*
 * Draws a one-line text bubble, either as a plain rounded rectangle or as a bubble path with an
 * arrow, and fades it out when it is clicked while visible. The constructor lays out the body and
 * arrow tip from the public fields' values at construction time. paint reads those fields together
 * with font and text. mouseDown starts the fade and informs the ChangeBroadcaster listeners.
 */
#include "TavrinBubble.h"

namespace tavrin
{
namespace
{
constexpr float cornerSize = 4.0f;
constexpr int fadeOutMs = 300;
} // namespace

TavrinBubble::TavrinBubble()
{
    // With the arrow above, the body starts arrowHeight lower so the arrow fits over it; the
    // half-pixel offsets keep the outline off the component's edge.
    if (arrowSide == 1)
    {
        bodyArea = {0.5f, arrowHeight + 0.5f, bubbleSize.width, bubbleSize.height};
        arrowTip = {arrowX, 0.0f};
    }
    else
    {
        bodyArea = {0.5f, 0.5f, bubbleSize.width, bubbleSize.height};
        arrowTip = {arrowX, (float) getHeight() - arrowHeight};
    }

    setAlwaysOnTop (true);
    setAlpha (0.0f);
    setVisible (false);
}

void TavrinBubble::mouseDown (const juce::MouseEvent&)
{
    // Zero alpha means the bubble is hidden or already faded out, so the click is ignored and no
    // change message goes out.
    if (getAlpha() <= 0.0f)
        return;

    animator.fadeOut (this, fadeOutMs);
    sendChangeMessage();
}

void TavrinBubble::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::BubbleComponent::backgroundColourId);
    const auto outline = findColour (juce::BubbleComponent::outlineColourId);
    const auto textColour = findColour (juce::TooltipWindow::textColourId, true);

    if (withArrow)
    {
        juce::Path bubble;
        // The whole bounds are the area the arrow may reach; 5.0 is the width of the arrow's base.
        bubble.addBubble (bodyArea, getLocalBounds().toFloat(), arrowTip, cornerSize, 5.0f);
        g.setColour (background);
        g.fillPath (bubble);
        g.setColour (outline);
        g.strokePath (bubble, juce::PathStrokeType (1.2f));

        const juce::Rectangle<int> textArea (juce::roundToInt (bodyArea.getX()), juce::roundToInt (bodyArea.getY()), juce::roundToInt (bodyArea.getWidth()), juce::roundToInt (bodyArea.getHeight()));
        g.setFont (font);
        g.setColour (textColour);
        g.drawFittedText (text, textArea, juce::Justification::centred, 1);
        return;
    }

    // The body is inset by half a pixel so the 1-pixel outline stays within the component.
    const auto body = juce::Rectangle<float> (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    g.setColour (background);
    g.fillRoundedRectangle (body, cornerSize);
    g.setColour (outline);
    g.drawRoundedRectangle (body, cornerSize, 1.0f);

    g.setFont (font);
    g.setColour (textColour);
    g.drawFittedText (text, getLocalBounds(), juce::Justification::centred, 1);
}
} // namespace tavrin
