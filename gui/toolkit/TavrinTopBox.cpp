/*
 * Draws a rounded plate with an outline, plus a second outline one unit taller so that its bottom
 * edge shows below the first.
 */
#include "TavrinTopBox.h"

namespace tavrin
{
TavrinTopBox::TavrinTopBox()
{
    // Clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

void TavrinTopBox::paint (juce::Graphics& g)
{
    const auto r = (float) cornerRadius;
    const auto w = (float) getWidth(), h = (float) getHeight();

    g.setColour (fillColour);
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, r);
    g.setColour (lowerOutlineColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, r, 1.0f);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, r, 1.0f);
}
} // namespace tavrin
