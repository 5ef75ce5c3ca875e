/*
 * Draws a count badge: a rounded plate inset by one unit with the number centred inside, or
 * nothing at all for a count of zero or less.
 */
#include "TavrinTopNotificationAmount.h"

namespace tavrin
{
TavrinTopNotificationAmount::TavrinTopNotificationAmount()
{
    setInterceptsMouseClicks (false, false);
}

void TavrinTopNotificationAmount::paint (juce::Graphics& g)
{
    if (count <= 0)
        return;

    const int w = getWidth(), h = getHeight();

    g.setColour (fillColour);
    // The jmax guards keep the sizes from going negative when the badge is under two or four units
    // wide.
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), (float) cornerRadius);

    g.setFont (juce::Font (style::badgeFontHeight, juce::Font::plain));
    g.setColour (textColour);
    g.drawFittedText (juce::String (count), 2, 2, juce::jmax (w - 4, 0), juce::jmax (h - 4, 0), juce::Justification::centred, 1);
}
} // namespace tavrin
