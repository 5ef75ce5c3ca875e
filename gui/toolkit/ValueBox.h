#pragma once

#include "EntrySelector.h"

namespace tavrin
{
/**
    A selector that shows the selected entry's text in a label; a click opens the list of the
    entries (at least as wide as the box, one column, with separators before the entries that
    separators names), the wheel moves through them. The owner fills the entry model and sets
    menuTarget and the flags directly. Message thread only.
*/
class ValueBox : public EntrySelector
{
public:
    ValueBox();

    float fontHeight = 14.0f;
    /** The component the list and the menu are attached to; the box itself when null. */
    juce::Component* menuTarget = nullptr;
    /** Ascending entry indices before which the list shows a separator. */
    juce::Array<int> separators;
    juce::Label label;

    void resized() override;

protected:
    void showSelection (bool fromWheel) override;
    bool hasSeparatorBefore (int entryIndex) const override;
    juce::Component& getMenuTarget() override;
    juce::PopupMenu::Options adjustListOptions (juce::PopupMenu::Options options) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBox)
};
} // namespace tavrin
