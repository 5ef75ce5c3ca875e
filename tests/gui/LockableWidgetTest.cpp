/*
 * Tests the lock and MIDI-learn context menu that LockableWidget adds to a component, using a bare
 * component that also derives from LockableWidget. Each test sets the widget's public flags
 * directly, then does one of two things: it builds the menu and compares its text form from
 * widgettest::describeMenu, or it applies a menu result id and checks the flags, the lock icon and
 * the action messages. Messages are checked only after widgettest::pumpMessages, because results
 * are expected to reach listeners through the message loop. The last test covers the static
 * mouse-modifier helpers.
 */
#include "LockableWidget.h"
#include "WidgetTestSupport.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using tavrin::LockableWidget;
namespace Ids = tavrin::WidgetMenuIds;

// Bases are built in declaration order, so the juce::Component base already exists when its
// reference is handed to the LockableWidget base.
struct PlainWidget : juce::Component, LockableWidget
{
    PlainWidget()
        : LockableWidget (static_cast<juce::Component&> (*this)) {}
};

// The size that the lookup writes is ignored; only whether the name resolves matters.
bool isEmbedded (const char* name)
{
    int size = 0;
    return BinaryData::getNamedResource (name, size) != nullptr;
}

// A menu item shows the "[x]" marker only when its icon resource is embedded, so the expected
// strings depend on the build's resources.
std::string icon (const char* resource)
{
    return isEmbedded (resource) ? "[x]" : "";
}

// In the expected strings, an item reads as label#id, "|" separates groups, and braces hold a
// submenu. The same flags give different ids from buttonBase and boxBase, e.g. Unlock#2 against
// Unlock#6. A widget that is not lockable and has no MIDI learn yields an empty menu.
TEST (LockMenu, ItemsFollowTheFlagsForEachIdBase)
{
    struct Case
    {
        const char* name;
        int idBase;
        bool lockable, locked, midiLearn;
        int learnState;
        std::string expected;
    };
    const std::string open = icon ("unlocksolid_svg"), closed = icon ("locksolid_svg");
    const Case cases[] = {
        {"unlocked button", Ids::buttonBase, true, false, false, 0, "Lock#1" + open + " | Lock All#3 Unlock All#4"},
        {"locked button", Ids::buttonBase, true, true, false, 0, "Unlock#2" + closed + " | Lock All#3 Unlock All#4"},
        {"locked box", Ids::boxBase, true, true, false, 0, "Unlock#6" + closed + " | Lock All#7 Unlock All#8"},
        {"not lockable", Ids::buttonBase, false, false, false, 0, ""},
        {"learning box", Ids::boxBase, true, false, true, 1,
         "Parameter Lock{Lock#5" + open + " | Lock All#7 Unlock All#8} | MIDI Learn{Learning...#9(off) Stop Learning#10} |"},
        {"learned, not lockable", Ids::buttonBase, false, false, true, 2, "MIDI Learn{Remove CC(7)#7} |"},
        {"idle learner", Ids::buttonBase, false, false, true, 0, "MIDI Learn{Learn...#5} |"},
    };

    for (const auto& c : cases)
    {
        // Labels any failure inside the loop with the case name.
        SCOPED_TRACE (c.name);
        PlainWidget widget;
        widget.lockable = c.lockable;
        widget.locked = c.locked;
        widget.midiLearnEnabled = c.midiLearn;
        widget.learnState = c.learnState;
        // Set in every case so that the learned state (2) can show the controller number, as in
        // "Remove CC(7)".
        widget.learnedController = 7;
        // The id base is passed per build, so a single widget can produce either numbering.
        widget.buildFlatLockMenu (c.idBase);
        EXPECT_EQ (widgettest::describeMenu (widget.contextMenu), c.expected);
    }
}

// Each offset is applied once from both id bases. Exactly one message with the case's text must
// arrive, and only after the loop runs. Lock All and Unlock All send their message but leave this
// widget's own flag as it was.
TEST (LockMenu, ResultsChangeTheFlagsAndSendTheirMessagesAsynchronously)
{
    struct Case
    {
        const char* name;
        int offset;
        bool lockedBefore;
        bool lockedAfter;
        int learnStateAfter;
        const char* message;
    };
    const Case cases[] = {
        {"lock", Ids::lockOffset, false, true, 0, "LockParameterUpdate"},
        {"unlock", Ids::unlockOffset, true, false, 0, "LockParameterUpdate"},
        {"lock all leaves the own flag", Ids::lockAllOffset, false, false, 0, "LockParameterAll"},
        {"unlock all leaves the own flag", Ids::unlockAllOffset, true, true, 0, "unLockParameterAll"},
        {"learn", Ids::learnOffset, false, false, 1, "midiLearning"},
        {"stop learning", Ids::stopLearningOffset, false, false, 0, "midiLearnCancel"},
        {"remove controller", Ids::removeCcOffset, false, false, 0, "removeMidiLearned"},
    };

    for (int idBase : {Ids::buttonBase, Ids::boxBase})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + " from base " + std::to_string (idBase));
            juce::Component parent;
            auto widget = std::make_unique<PlainWidget>();
            parent.addAndMakeVisible (*widget);
            widget->setBounds (10, 20, 30, 30);
            // Attached before setLockedFlag so that the flag change can show or hide the icon.
            widget->attachLockIcon();
            widget->lockable = true;
            // randomLocked is expected to follow locked after lock and unlock, with randomLockable
            // set.
            widget->randomLockable = true;
            widget->setLockedFlag (c.lockedBefore);
            // The stop-learning case starts in state 1, learning. Every other case starts in state
            // 2, so a change to 0 or 1 is visible.
            widget->learnState = c.offset == Ids::stopLearningOffset ? 1 : 2;

            widgettest::MessageLog log;
            widget->addActionListener (&log);
            // ASSERT ends this case if the id is not accepted, since the checks that follow would
            // be meaningless.
            ASSERT_TRUE (widget->applyLockMenuResult (idBase + c.offset, idBase));
            // Proves that the message is posted rather than delivered during applyLockMenuResult.
            EXPECT_TRUE (log.messages.empty()) << "delivered before the loop ran";
            widgettest::pumpMessages();

            EXPECT_EQ (log.messages, std::vector<std::string>{c.message});
            EXPECT_EQ (widget->locked, c.lockedAfter);
            EXPECT_EQ (widget->randomLocked, c.lockedAfter);
            EXPECT_EQ (widget->lockIcon.isVisible(), c.lockedAfter);
            // The icon sits 2 units inside the widget's top-left in the parent: widget at (10, 20)
            // gives (12, 22), 13 square, whether it is shown or not.
            EXPECT_EQ (widget->lockIcon.getBounds(), juce::Rectangle<int> (12, 22, 13, 13));
            // learnState is only checked for the three learn results; lock results leave the state
            // set above.
            if (c.offset == Ids::learnOffset || c.offset == Ids::stopLearningOffset || c.offset == Ids::removeCcOffset)
            {
                EXPECT_EQ (widget->learnState, c.learnStateAfter);
            }
            // Only the remove-controller result sets learnRemoved.
            EXPECT_EQ (widget->learnRemoved, c.offset == Ids::removeCcOffset);
            widget->removeActionListener (&log);
        }
    }
}

// Zero, a dismissed menu, returns false. So do ids below the base, past its items, or from the
// knob's id range. Nothing is sent even after the loop runs.
TEST (LockMenu, DismissedOrForeignIdsChangeNothing)
{
    PlainWidget widget;
    widget.lockable = true;
    widgettest::MessageLog log;
    widget.addActionListener (&log);

    for (int id : {0, Ids::boxBase - 1, Ids::boxBase + 7, Ids::knobEditValue + 5})
        EXPECT_FALSE (widget.applyLockMenuResult (id, Ids::boxBase)) << id;

    widgettest::pumpMessages();
    EXPECT_TRUE (log.messages.empty());
    EXPECT_FALSE (widget.locked);
    widget.removeActionListener (&log);
}

// The icon shows only while the widget is visible, lockable and locked.
TEST (LockMenu, LockIconStaysHiddenWhileTheWidgetIsHiddenOrNotLockable)
{
    juce::Component parent;
    PlainWidget widget;
    parent.addChildComponent (widget);
    widget.attachLockIcon();
    widget.lockable = true;
    widget.setLockedFlag (true);
    EXPECT_FALSE (widget.lockIcon.isVisible()) << "widget hidden";
    widget.setVisible (true);
    // Making the widget visible does not by itself show the icon; updateLockIconVisibility has to
    // be called.
    widget.updateLockIconVisibility();
    EXPECT_TRUE (widget.lockIcon.isVisible());
    widget.lockable = false;
    widget.setLockedFlag (true);
    EXPECT_FALSE (widget.lockIcon.isVisible()) << "not lockable";
    // The icon does not intercept clicks, so clicks over it go to the widget beneath.
    bool clicks = true, childClicks = true;
    widget.lockIcon.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
}

// A popup click is the right button, or the left button with ctrl; shift does not count.
// swapMouseButtons exchanges the left and right flags and keeps every other modifier.
TEST (LockMenu, PopupMenuClickIsRightButtonOrCtrlAndLeftHandedSwapsButtons)
{
    using M = juce::ModifierKeys;
    EXPECT_TRUE (LockableWidget::isPopupMenuClick (M (M::rightButtonModifier)));
    EXPECT_TRUE (LockableWidget::isPopupMenuClick (M (M::leftButtonModifier | M::ctrlModifier)));
    EXPECT_FALSE (LockableWidget::isPopupMenuClick (M (M::leftButtonModifier | M::shiftModifier)));

    EXPECT_EQ (LockableWidget::swapMouseButtons (M (M::leftButtonModifier | M::shiftModifier)).getRawFlags(),
               M::rightButtonModifier | M::shiftModifier);
    EXPECT_EQ (LockableWidget::swapMouseButtons (M (M::rightButtonModifier)).getRawFlags(), M::leftButtonModifier);
}
} // namespace
