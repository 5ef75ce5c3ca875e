/*
 * Paints a rounded plate inset one pixel, cached as an image, and passes every mouse click
 * through.
 */
#include "LabelBackground.h"

#include "TavrinStyle.h"

LabelBackground::LabelBackground()
{
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

void LabelBackground::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (tavrin::style::labelBackground));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f, 5.0f);
}
