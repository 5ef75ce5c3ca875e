/*
 * Gives the click area its behaviour: the pointing hand from construction on, onClick called on
 * each mouse-down, and a faint wash painted only while highlight is set.
 */
#include "ClickArea.h"

#include "TavrinStyle.h"

namespace tavrin
{
ClickArea::ClickArea()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ClickArea::mouseEnter (const juce::MouseEvent&)
{
    if (onClick)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ClickArea::mouseDown (const juce::MouseEvent&)
{
    // An unset onClick is skipped, so a press then does nothing.
    if (onClick)
        onClick();
}

void ClickArea::paint (juce::Graphics& g)
{
    if (highlight)
        g.fillAll (juce::Colour (style::clickAreaHighlight).withAlpha (0.2f));
}
} // namespace tavrin
