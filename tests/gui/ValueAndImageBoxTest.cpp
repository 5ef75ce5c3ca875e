/*
 * Unit tests for the entry selectors ValueBox and ImageBox, which are driven directly through
 * their handlers rather than through real menus. fillEntries fills a box's entry lists by hand.
 * menuText flattens a menu into "text#id" words, with sub-menus in braces and "|" for separators.
 * The cases cover list choices mapped through entry ids, the hidden slider's value, the wheel, the
 * lock pop-up and its results, and how ImageBox shows images.
 */
#include "GuiTestSupport.h"
#include "ImageBox.h"
#include "ValueBox.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Events = std::vector<std::string>;

// Counts change broadcasts, so a test can require exactly one per choice, including a choice that
// selects nothing.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Replaces the entries wholesale, adding one zero slot per text so entrySlots stays as long as
// texts.
void fillEntries (tavrin::EntrySelector& box, const juce::StringArray& texts, const juce::Array<int>& ids)
{
    box.texts = texts;
    box.entrySlots.clear();

    for (int i = 0; i < texts.size(); ++i)
        box.entrySlots.add (0);

    box.entryIds = ids;
}

/** The menu's text without the icons, which come with the embedded artwork. */
std::string menuText (const juce::PopupMenu& menu)
{
    return juce::String (widgettest::describeMenu (menu)).replace ("[x]", "").toStdString();
}

// An 8 by 4 image of one colour, so a single pixel shows which entry's image is on screen.
juce::Image solidImage (juce::uint32 argb)
{
    juce::Image image (juce::Image::ARGB, 8, 4, true);
    image.clear (image.getBounds(), juce::Colour (argb));
    return image;
}

// A result is matched against the menu ids: an id of -1 numbers its entry by position from 1, and
// any other id n gives the menu id n+1. With ids {1, 0, 2}, result 2 picks "a" (index 0).
TEST (ValueBox, ListChoiceFollowsTheEntryIds)
{
    struct Case
    {
        const char* what;
        juce::Array<int> ids;
        int result;
        int expectedIndex;
        const char* expectedList;
    };

    // "a lone -1" gives three texts but one id, so result 2 matches nothing, the index is -1 and
    // the label is empty, yet the list still numbers a, b and c.
    const Case cases[] = {
        {"numbered entries", {-1, -1, -1}, 2, 1, "a#1 b#2 c#3"},
        {"a lone -1 names no second entry", {-1}, 2, -1, "a#1 b#2 c#3"},
        {"a permutation", {1, 0, 2}, 2, 0, "a#2 b#1 c#3"},
        {"results past the end are limited to the last entry", {-1, -1, -1}, 9, 2, "a#1 b#2 c#3"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tavrin::ValueBox box;
        box.setBounds (0, 0, 60, 20);
        fillEntries (box, {"a", "b", "c"}, c.ids);
        ChangeCounter changes;
        box.addChangeListener (&changes);

        box.handleEntryChosen (c.result);
        guitest::pumpFor (20);

        EXPECT_EQ (box.selectedIndex, c.expectedIndex);
        EXPECT_EQ (box.label.getText(), c.expectedIndex >= 0 ? box.texts[c.expectedIndex] : juce::String());
        EXPECT_EQ (changes.count, 1);
        EXPECT_EQ (menuText (box.entryList), c.expectedList);

        // With three entries the slider runs from 1.0 for the first down to 0.0 for the last:
        // index 1 gives 1 - 1/2 = 0.5.
        if (c.expectedIndex >= 0)
        {
            EXPECT_DOUBLE_EQ (box.valueSlider.getValue(), 1.0 - c.expectedIndex / 2.0);
        }

        box.removeChangeListener (&changes);
    }
}

// Separator index 1 draws a separator before entry 1, and choice 3 ticks the third entry, "c".
TEST (ValueBox, SeparatorsAndTicksShowInTheList)
{
    tavrin::ValueBox box;
    fillEntries (box, {"a", "b", "c"}, {-1, -1, -1});
    box.separators = {1};
    box.handleEntryChosen (3);

    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (box.entryList); it.next();)
        items.add (it.getItem().isSeparator ? "|" : it.getItem().text + (it.getItem().isTicked ? "+" : ""));

    EXPECT_EQ (items.joinIntoString (" "), "a | b c+");
}

// With one entry, the slider step would divide by zero entries minus one; the test requires 1.0, a
// finite value.
TEST (ValueBox, OneEntryIsAFullOneAndDrawsWithoutNaN)
{
    tavrin::ValueBox box;
    box.setBounds (0, 0, 60, 20);
    box.label.setColour (juce::Label::textColourId, juce::Colours::white);
    fillEntries (box, {"only"}, {-1});
    box.handleEntryChosen (1);

    EXPECT_EQ (box.selectedIndex, 0);
    EXPECT_TRUE (std::isfinite (box.valueSlider.getValue()));
    EXPECT_DOUBLE_EQ (box.valueSlider.getValue(), 1.0);
    EXPECT_EQ (box.indexForSliderValue (0.3), 0);

    const auto image = guitest::snapshot (box);
    int litPixels = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            litPixels += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    EXPECT_GT (litPixels, 0); // the entry's text is drawn
    guitest::saveScreenshot (image, "value-box-one-entry");
}

// With no texts the label falls back to "x", and no slider value maps to an entry.
TEST (ValueBox, WithoutEntriesShowsX)
{
    tavrin::ValueBox box;
    box.entryIds = {-1};
    box.handleEntryChosen (1);
    EXPECT_EQ (box.label.getText(), "x");
    EXPECT_EQ (box.indexForSliderValue (0.5), -1);
}

// A list choice starts the box's timer, and wheel events are ignored while it runs.
TEST (ValueBox, WheelMovesThroughTheEntriesButNotJustAfterAListChoice)
{
    tavrin::ValueBox box;
    box.setBounds (0, 0, 60, 20);
    fillEntries (box, {"a", "b"}, {-1, -1});
    box.handleEntryChosen (1); // "a", slider 1.0

    const auto wheelDown = [&box]
    {
        // Enough wheel for the hidden slider to cross to the other entry.
        for (int i = 0; i < 8; ++i)
        {
            guitest::mouseWheel (box, {5.0f, 5.0f}, 0.0f, -1.0f);
            juce::Thread::sleep (2); // the slider ignores wheel events of the same time stamp
        }
    };

    wheelDown(); // within 50 ms of the choice: ignored
    EXPECT_EQ (box.selectedIndex, 0);

    // Puts the slider back at the first entry's value, so the second pass starts from "a" whatever
    // the ignored pass did to it.
    box.valueSlider.setValue (1.0, juce::dontSendNotification);
    // Waits for the post-choice timer to finish, after which the wheel counts.
    ASSERT_TRUE (guitest::pumpUntil ([&box]
                                     { return !box.isTimerRunning(); }));
    wheelDown();
    EXPECT_EQ (box.selectedIndex, 1);
    EXPECT_EQ (box.label.getText(), "b");
}

// dismissAllActiveMenus returns whether a menu was open, so it serves here as a probe for the
// pop-up.
TEST (EntrySelectors, PopupClicksOpenTheLockSubMenuOnlyWhenLockable)
{
    tavrin::ValueBox box;
    juce::Component panel;
    panel.setBounds (0, 0, 200, 100);
    panel.addAndMakeVisible (box);
    box.setBounds (10, 10, 60, 20);
    fillEntries (box, {"a", "b"}, {-1, -1});

    guitest::mouseDown (box, {5.0f, 5.0f}, juce::ModifierKeys::rightButtonModifier);
    guitest::pumpFor (20);
    // Not lockable: a right click opens nothing.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());

    box.lockable = true;
    guitest::mouseDown (box, {5.0f, 5.0f}, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    ASSERT_TRUE (guitest::waitForModalComponent());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    // Lock is id 5 while unlocked and becomes Unlock, id 6, once locked; Lock All (7) and Unlock
    // All (8) always follow a separator.
    EXPECT_EQ (menuText (box.contextMenu), "Parameter Lock{Lock#5 | Lock All#7 Unlock All#8}");

    box.leftHanded = true; // the left button is now the menu button
    box.locked = true;
    guitest::mouseDown (box, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (guitest::waitForModalComponent());
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (menuText (box.contextMenu), "Parameter Lock{Unlock#6 | Lock All#7 Unlock All#8}");
    guitest::pumpFor (20);
}

// The cases run in order on the same two boxes, so each row's flags build on the rows before it.
TEST (EntrySelectors, LockResultsChangeTheFlagsAndSendTheirMessages)
{
    struct Case
    {
        int id;
        bool lockedAfter;
        bool randomLockedAfter;
        const char* valueBoxMessage; // empty: none
        const char* imageBoxMessage;
    };

    // Id 8 sends its message but leaves locked as id 7 set it; id 6 then clears both flags. Ids 3
    // and 4 send a message only from ImageBox, and id 0 does nothing.
    const Case cases[] = {
        {5, true, true, "LockParameterUpdate", "LockParameterUpdate"},
        {7, true, true, "LockParameterAll", "LockParameterAll"},
        {8, true, true, "unLockParameterAll", "unLockParameterAll"},
        {6, false, false, "LockParameterUpdate", "LockParameterUpdate"},
        {0, false, false, "", ""},
        {3, false, false, "", "LockRandomAll"},
        {4, false, false, "", "unLockRandomAll"},
    };

    tavrin::ValueBox valueBox;
    tavrin::ImageBox imageBox;
    widgettest::MessageLog valueLog, imageLog;
    valueBox.addActionListener (&valueLog);
    imageBox.addActionListener (&imageLog);

    for (auto* box : {(tavrin::EntrySelector*) &valueBox, (tavrin::EntrySelector*) &imageBox})
    {
        box->setVisible (true);
        box->lockable = true;
        box->randomLockable = true;
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        valueLog.messages.clear();
        imageLog.messages.clear();
        valueBox.handleLockMenuResult (c.id);
        imageBox.handleLockMenuResult (c.id);
        widgettest::pumpMessages();

        for (auto* box : {(tavrin::EntrySelector*) &valueBox, (tavrin::EntrySelector*) &imageBox})
        {
            EXPECT_EQ (box->locked, c.lockedAfter);
            EXPECT_EQ (box->randomLocked, c.randomLockedAfter);
            EXPECT_EQ (box->lockIcon.isVisible(), c.lockedAfter);
        }

        EXPECT_EQ (valueLog.messages, *c.valueBoxMessage != 0 ? Events{c.valueBoxMessage} : Events{});
        EXPECT_EQ (imageLog.messages, *c.imageBoxMessage != 0 ? Events{c.imageBoxMessage} : Events{});
    }

    // On ImageBox, id 1 sets the random lock alone.
    imageBox.handleLockMenuResult (1);
    EXPECT_TRUE (imageBox.randomLocked);
    EXPECT_FALSE (imageBox.locked);
}

// Two entries put the last entry's slider value at 1 - 1/1 = 0.0.
TEST (ImageBox, ChoiceShowsTheEntryImageUnlessTextOnly)
{
    tavrin::ImageBox box;
    box.setBounds (0, 0, 16, 8);
    fillEntries (box, {"red", "blue"}, {-1, -1});
    box.images = {solidImage (0xFFFF0000), solidImage (0xFF0000FF)};

    box.handleEntryChosen (2);
    EXPECT_EQ (box.imageView.getImage().getPixelAt (0, 0).getARGB(), 0xFF0000FFu);
    EXPECT_DOUBLE_EQ (box.valueSlider.getValue(), 0.0);

    // With showTextOnly set, a choice still moves the index, but the image stays the blue one from
    // before.
    box.showTextOnly = true;
    box.handleEntryChosen (1);
    EXPECT_EQ (box.selectedIndex, 0);
    EXPECT_EQ (box.imageView.getImage().getPixelAt (0, 0).getARGB(), 0xFF0000FFu);

    tavrin::ImageBox single;
    fillEntries (single, {"one"}, {-1});
    single.images = {solidImage (0xFF00FF00)};
    single.handleEntryChosen (1);
    EXPECT_DOUBLE_EQ (single.valueSlider.getValue(), 1.0);
}
} // namespace
