/*
 * Implements the clickable label: both mouse handlers run the base Label behaviour first, and only
 * when onClick is set do they show a pointing-hand cursor or call onClick.
 */
#include "TavrinLabel.h"

TavrinLabel::TavrinLabel (const juce::String& name, const juce::String& labelText)
    : juce::Label (name, labelText)
{
}

void TavrinLabel::mouseEnter (const juce::MouseEvent& event)
{
    juce::Label::mouseEnter (event);

    if (onClick)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TavrinLabel::mouseDown (const juce::MouseEvent& event)
{
    juce::Label::mouseDown (event);

    if (onClick)
        onClick();
}
