/*
 * Shows the selected entry of the inherited selector as centred text in a label that fills the
 * box, and shapes the popup list of entries to the box.
 */
#include "ValueBox.h"

#include "TavrinTypefaces.h"

namespace tavrin
{
namespace
{
constexpr float labelFontHeight = 16.0f;
constexpr double sliderInterval = 0.001;
constexpr const char* noEntriesText = "x";
} // namespace

ValueBox::ValueBox()
    : EntrySelector (sliderInterval)
{
    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (TavrinTypefaces::makeFont (TavrinTypefaces::openSansRegular(), labelFontHeight));
    // The label lets clicks and wheel moves through to the box underneath.
    label.setInterceptsMouseClicks (false, false);
}

void ValueBox::showSelection (bool)
{
    // With no entries the label shows the placeholder and the slider is left untouched.
    if (getEntryCount() == 0)
    {
        label.setText (noEntriesText, juce::dontSendNotification);
        return;
    }

    label.setText (texts[selectedIndex], juce::dontSendNotification);
    valueSlider.setValue (sliderValueForIndex (selectedIndex), juce::dontSendNotification);
}

bool ValueBox::hasSeparatorBefore (int entryIndex) const
{
    return separators.contains (entryIndex);
}

juce::Component& ValueBox::getMenuTarget()
{
    return menuTarget != nullptr ? *menuTarget : *this;
}

juce::PopupMenu::Options ValueBox::adjustListOptions (juce::PopupMenu::Options options)
{
    // For a box 120 wide, the list is at least 120 wide and never splits into columns.
    return options.withMinimumWidth (getWidth()).withMaximumNumColumns (1);
}

void ValueBox::resized()
{
    label.setBounds (getLocalBounds());
}
} // namespace tavrin
