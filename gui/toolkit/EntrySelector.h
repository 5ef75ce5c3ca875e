#pragma once

#include "LockableWidget.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    What the value box and the image box share: a list of entries that a click opens, the
    selection held also as the value of a hidden slider so that the wheel moves through the
    entries, a change message for every new selection and the "Parameter Lock" menu (ids 5 to 8)
    on a right-click or Ctrl-click.

    The owner fills the entry model directly: texts, entrySlots (one element per entry; its size
    is the entry count), entryIds (all -1 to number the list items 1, 2, 3 …, otherwise a
    permutation of 0 … count - 1 giving entry i the item id entryIds[i] + 1). Message thread only.
*/
class EntrySelector : public juce::Component, public juce::Timer, public juce::ChangeBroadcaster, public LockableWidget
{
public:
    ~EntrySelector() override;

    juce::StringArray texts;
    juce::Array<int> entrySlots;
    juce::Array<int> entryIds;
    /** -1 when nothing is selected. */
    int selectedIndex = -1;
    /** Swaps the left and right mouse buttons before the menu test and the press. */
    bool leftHanded = false;

    juce::Slider valueSlider;
    juce::PopupMenu entryList;

    int getEntryCount() const noexcept { return entrySlots.size(); }

    /** The slider value of an entry: 1 - index / (count - 1); a single entry is a full one (1). */
    double sliderValueForIndex (int index) const noexcept;
    /** The entry of a slider value, limited to the last one; -1 without entries. */
    int indexForSliderValue (double value) const noexcept;

    /** The entry that list item result (1-based) names through entryIds; -1 for none. */
    int entryForResult (int result) const noexcept;

    /** Fills entryList from the model, ticking the selected entry. */
    void rebuildEntryList();

    /** A list result: selects its entry, rebuilds the list and sends a change message. 0 does
        nothing but start the short wheel hold-off. */
    void handleEntryChosen (int result);

    /** A lock-menu result (5 to 8; the image box also 1 to 4). */
    virtual void handleLockMenuResult (int itemId);

    void setLockIconStyle (int style);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void timerCallback() override;

protected:
    explicit EntrySelector (double sliderInterval);

    /** Shows selectedIndex (label text or image) and sets the slider. */
    virtual void showSelection (bool fromWheel) = 0;
    /** The list's separators, before the entries they name. */
    virtual bool hasSeparatorBefore (int entryIndex) const;
    /** The component the list and the menu are attached to. */
    virtual juce::Component& getMenuTarget() { return *this; }
    /** Extra options of the entry list (the value box's width and columns). */
    virtual juce::PopupMenu::Options adjustListOptions (juce::PopupMenu::Options options) { return options; }

private:
    static void entryListResult (int result, EntrySelector* selector);
    static void lockMenuResult (int result, EntrySelector* selector);
    void selectEntry (int index, bool fromWheel);
    juce::PopupMenu::Options menuOptions();

    JUCE_DECLARE_NON_COPYABLE (EntrySelector)
};
} // namespace tavrin
