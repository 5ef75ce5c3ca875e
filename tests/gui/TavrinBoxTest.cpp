/*
 * Exercises TavrinBox, a combo box bound to a choice parameter, mostly through the BoxTest
 * fixture. In the fixture a test processor holds a five-choice and a float parameter, a panel
 * holds the box with five image items, and a GestureRecorder logs begin, value and end gestures as
 * strings. Clicks, wheel moves and key presses are fed in directly. The message loop is then
 * pumped so asynchronous change messages, the box's rate-limit, deferred-selection, arrow-flash
 * and hold-off timers, and popup menus can run. Assertions compare the selected index, the image
 * shown, the recorded gestures and the lock messages in MessageLog.
 */
#include "GestureRecorder.h"
#include "GuiTestSupport.h"
#include "TavrinBox.h"
#include "TavrinLookAndFeel.h"
#include "TavrinParameterChoice.h"
#include "TavrinParameterFloat.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using widgettest::pumpMessages;
using Events = std::vector<std::string>;

// Modifier sets for the click helper; ctrl with the left button is one of the ways the lock menu
// is opened.
const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};
const juce::ModifierKeys ctrlLeftButton{juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier};

/** A small image of one colour per item, so the shown image tells which item it is. */
juce::Image itemImage (int index)
{
    // The image is cleared to one colour whose red is 40 times the index, so indices 0 to 4 give
    // reds 0, 40, 80, 120 and 160; tests compare pixel (0, 0) of the shown image against it.
    juce::Image image (juce::Image::ARGB, 8, 4, true);
    image.clear (image.getBounds(), juce::Colour ((juce::uint8) (40 * index), 200, 10));
    return image;
}

/** What the window does with a box choice: the selection goes to the parameter as a gesture. */
struct SelectionForwarder : juce::ComboBox::Listener
{
    void comboBoxChanged (juce::ComboBox* box) override
    {
        // Only TavrinBox notifications are turned into a parameter write; dynamic_cast leaves any
        // other combo box alone.
        if (auto* tavrinBox = dynamic_cast<tavrin::TavrinBox*> (box))
            tavrinBox->sendSelectionToParameter();
    }
};

/** The panel's oversampling box: five image items with a separator after the first, bound to a
    five-choice parameter of a small processor whose gestures are recorded. */
class BoxTest : public ::testing::Test
{
protected:
    BoxTest()
    {
        // The choice parameter starts at 0, which is OFF, and the float parameter at 1 within 0 to
        // 1.
        oversampling = new tavrin::TavrinParameterChoice (juce::ParameterID ("Oversampling", 1), 0.0f, {},
                                                          {"OFF", "2X", "4X", "8X", "16X"}, true);
        processor.addParameter (oversampling);
        mix = new tavrin::TavrinParameterFloat (juce::ParameterID ("Mix", 1), {}, 0, false, 1.0f, {0.0f, 1.0f});
        processor.addParameter (mix);

        panel.setBounds (0, 0, 300, 200);
        panel.addAndMakeVisible (box);
        fillItems (box);
        // The box is bound to the choice parameter and placed at (10, 20), sized 80 by 25; the
        // arrow-click cases split that 80-pixel width.
        box.setUp (oversampling, 10, 20, 80, 25);
        box.addListeners (&forwarder, &messages);
        // A lock position of (0, 0) puts the padlock at the box's own top-left, which the
        // lock-icon test sees as (10, 20) in the panel.
        box.setLockIconPosition (0, 0);
        box.setArrows (false, true, 50);
        box.refreshLookAndFeel();
    }

    // Closes any list or lock menu a test left open, so it does not outlive the box.
    ~BoxTest() override { juce::PopupMenu::dismissAllActiveMenus(); }

    static void fillItems (tavrin::TavrinBox& target)
    {
        // Id 1 is OFF, then a separator, then ids 2 to 5. The separator takes no index, so index
        // is id minus 1: 4X is id 3 and index 2.
        target.clearItems (juce::dontSendNotification);
        target.addItem ("OFF", 1, itemImage (0));
        target.addSeparator();
        const char* texts[] = {"2X", "4X", "8X", "16X"};

        for (int i = 0; i < 4; ++i)
            target.addItem (texts[i], i + 2, itemImage (i + 1));
    }

    /** Lets the rate limit run out, so that the next click is applied at once. */
    void settleSteps()
    {
        using T = tavrin::TavrinBox;
        // An ASSERT in a helper returns only from the helper, so a timeout here is reported but
        // the calling test continues.
        ASSERT_TRUE (guitest::pumpUntil ([this]
                                         { return !box.isTimerRunning (T::rateLimitTimer) && !box.isTimerRunning (T::deferredSelectionTimer) && !box.isTimerRunning (T::arrowFlashTimer); }));
    }

    /** Lets every hold-off run out. */
    void settle()
    {
        // Stepping itself starts the hold-off, so the hold-off is awaited after the step timers
        // have stopped.
        settleSteps();
        ASSERT_TRUE (guitest::pumpUntil ([this]
                                         { return !box.isTimerRunning (tavrin::TavrinBox::holdOffTimer); }));
    }

    // Calls mouseDown directly, so no hover, mouseUp or peer event accompanies the press.
    void click (juce::Point<float> position, juce::ModifierKeys mods) { box.mouseDown (guitest::makeMouseEvent (box, position, mods)); }

    // Pixel (0, 0) of the shown image matches exactly one item's itemImage colour, which
    // identifies the item on display.
    juce::Colour shownColour() const { return box.getImageView().getImage().getPixelAt (0, 0); }

    widgettest::TestProcessor processor;
    widgettest::GestureRecorder recorder{processor};
    tavrin::TavrinParameterChoice* oversampling = nullptr;
    tavrin::TavrinParameterFloat* mix = nullptr;
    juce::Component panel;
    tavrin::TavrinBox box;
    SelectionForwarder forwarder;
    widgettest::MessageLog messages;
};

// Without the middle menu area, clicks in the left or right half step back or forward. With it,
// only the outer fifths step and the middle opens the list.
TEST_F (BoxTest, ArrowClicksStepAndReachTheParameterAsOneGestureEach)
{
    struct Case
    {
        const char* what;
        bool middleOpensMenu;
        float x;
        int startIndex;
        int expectedIndex;
        Events expected;
    };

    // Expected values are index divided by 4, and stepping wraps both ways. From index 3, x = 64
    // (the four-fifths mark of 80) steps to 4 and sends 1.000, while x = 16 steps back to 2 and
    // sends 0.500.
    const Case cases[] = {
        {"right half steps forward", false, 60.0f, 0, 1, {"begin 0", "value 0 0.250", "end 0"}},
        {"left half wraps back to the last", false, 30.0f, 0, 4, {"begin 0", "value 0 1.000", "end 0"}},
        {"right fifth steps forward", true, 64.0f, 3, 4, {"begin 0", "value 0 1.000", "end 0"}},
        {"left fifth steps back", true, 16.0f, 3, 2, {"begin 0", "value 0 0.500", "end 0"}},
        {"last steps forward to the first", true, 79.0f, 4, 0, {"begin 0", "value 0 0.000", "end 0"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        box.setArrows (true, c.middleOpensMenu, -1);
        box.setSelectedItemIndex (c.startIndex, juce::dontSendNotification);
        // The start item is set without notification, so no gesture is sent. Emptying the rate
        // limit first makes the click apply at once rather than being deferred.
        settleSteps();
        recorder.events.clear();

        click ({c.x, 10.0f}, leftButton);
        pumpMessages();

        EXPECT_EQ (box.getSelectedItemIndex(), c.expectedIndex);
        EXPECT_EQ (recorder.events, c.expected);
        EXPECT_EQ (shownColour(), itemImage (c.expectedIndex).getPixelAt (0, 0));
        EXPECT_FALSE (box.isPopupActive());
    }
}

TEST_F (BoxTest, ChoiceFromTheListReachesTheParameterAsOneGesture)
{
    box.setArrows (true, true, -1);
    // With the middle area enabled, x = 40 lies in neither outer fifth.
    click ({40.0f, 10.0f}, leftButton); // the middle opens the list
    ASSERT_TRUE (guitest::waitForModalComponent());
    ASSERT_TRUE (box.isPopupActive());

    auto* list = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (list, nullptr);

    // The list opens on the ticked item, "OFF".
    for (int i = 0; i < 2; ++i)
        list->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

    list->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();

    EXPECT_FALSE (box.isPopupActive());
    EXPECT_EQ (box.getSelectedId(), 3);
    EXPECT_EQ (recorder.events, (Events{"begin 0", "value 0 0.500", "end 0"}));
    EXPECT_EQ (oversampling->getIndex(), 2);
}

TEST_F (BoxTest, TheListStaysOpenWhileTheMessageLoopRunsUntilItIsChosenFrom)
{
    // Timers and repaints run while the list is open, as on a loaded machine between a click
    // and the next key: the list stays until a choice or a dismissal closes it.
    click ({40.0f, 10.0f}, leftButton);
    ASSERT_TRUE (guitest::waitForModalComponent());
    // 300 ms of pumping lets timers and repaints run while the list is modal.
    guitest::pumpFor (300);
    ASSERT_TRUE (box.isPopupActive());

    auto* list = juce::Component::getCurrentlyModalComponent();
    ASSERT_NE (list, nullptr);
    list->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    list->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // One down key from OFF chooses 2X, which is id 2. The list closes asynchronously, hence
    // waitUntil.
    ASSERT_TRUE (guitest::waitUntil ("the list to close after the choice", [this]
                                     { return !box.isPopupActive(); }));
    EXPECT_EQ (box.getSelectedId(), 2);
    EXPECT_EQ (recorder.events, (Events{"begin 0", "value 0 0.250", "end 0"}));
}

TEST_F (BoxTest, WheelStepMovesTheSelectionAndTheImage)
{
    juce::MouseWheelDetails wheel{};
    // A negative delta is downward and steps forward: index 0 becomes 1, sent as 0.250.
    wheel.deltaY = -0.25f;
    box.mouseWheelMove (guitest::makeMouseEvent (box, {40.0f, 10.0f}, {}), wheel);
    pumpMessages();

    EXPECT_EQ (box.getSelectedItemIndex(), 1);
    EXPECT_EQ (shownColour(), itemImage (1).getPixelAt (0, 0));
    EXPECT_EQ (recorder.events, (Events{"begin 0", "value 0 0.250", "end 0"}));
}

TEST_F (BoxTest, EveryWheelNotchIsOneStepAndARefreshBeforeItsMessageKeepsIt)
{
    // One notch of a mouse wheel, as JUCE 7.0.5's X11 peer reports it; positive is up.
    constexpr float notch = 50.0f / 256.0f;

    struct Case
    {
        const char* what;
        int startIndex;
        int notches;
        Events expected;
    };

    // Each notch is one step with its own begin, value and end gesture, so three notches give
    // three gestures rather than one jump. Down notches move forward through the items.
    const Case cases[] = {
        {"one notch down", 0, -1, {"begin 0", "value 0 0.250", "end 0"}},
        {"two notches down", 0, -2, {"begin 0", "value 0 0.250", "end 0", "begin 0", "value 0 0.500", "end 0"}},
        {"three notches down", 0, -3, {"begin 0", "value 0 0.250", "end 0", "begin 0", "value 0 0.500", "end 0", "begin 0", "value 0 0.750", "end 0"}},
        {"one notch up", 4, 1, {"begin 0", "value 0 0.750", "end 0"}},
        {"two notches up", 4, 2, {"begin 0", "value 0 0.750", "end 0", "begin 0", "value 0 0.500", "end 0"}},
        {"three notches up", 4, 3, {"begin 0", "value 0 0.750", "end 0", "begin 0", "value 0 0.500", "end 0", "begin 0", "value 0 0.250", "end 0"}},
        {"up at the first item stays there", 0, 1, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a known item: the value is index over 4, and a forced refresh
        // shows it without recording a gesture.
        oversampling->setValue ((float) c.startIndex / 4.0f);
        box.refreshFromParameter (true);
        recorder.events.clear();

        for (int i = 0; i < std::abs (c.notches); ++i)
        {
            juce::MouseWheelDetails wheel{};
            wheel.deltaY = c.notches > 0 ? notch : -notch;
            box.mouseWheelMove (guitest::makeMouseEvent (box, {40.0f, 10.0f}, {}), wheel);
            // The window's refresh timer may come before the box's asynchronous change message.
            box.refreshFromParameter (false);
            pumpMessages();
        }

        // Notches down are negative, so start minus notches moves forward, clamped to 0..4. For
        // example, start 0 with one notch up gives -1, which is clamped to 0, and no gesture is
        // expected.
        const auto expectedIndex = juce::jlimit (0, 4, c.startIndex - c.notches);
        EXPECT_EQ (recorder.events, c.expected);
        EXPECT_EQ (box.getSelectedItemIndex(), expectedIndex);
        EXPECT_EQ (oversampling->getIndex(), expectedIndex);
        EXPECT_EQ (shownColour(), itemImage (expectedIndex).getPixelAt (0, 0));
    }
}

TEST_F (BoxTest, RefreshShowsTheParameterAndSendsNothing)
{
    // 0.75 is index 3, which is id 4.
    oversampling->setValueNotifyingHost (0.75f); // a host automation to "8X"
    recorder.events.clear();

    box.refreshFromParameter (false);
    pumpMessages();

    EXPECT_EQ (box.getSelectedId(), 4);
    EXPECT_EQ (shownColour(), itemImage (3).getPixelAt (0, 0));
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_TRUE (messages.messages.empty());
}

TEST_F (BoxTest, RefreshesAreHeldOffAfterASteppedSelectionUnlessForced)
{
    // A step holds refreshes off: an unforced refresh keeps index 1 though the parameter says 4,
    // and a forced one overrides the hold-off.
    box.selectNext(); // index 1, holds refreshes off for a second
    oversampling->setValue (1.0f);

    box.refreshFromParameter (false);
    EXPECT_EQ (box.getSelectedItemIndex(), 1);

    box.refreshFromParameter (true);
    EXPECT_EQ (box.getSelectedItemIndex(), 4);

    settle(); // the hold-off runs out
    oversampling->setValue (0.0f);
    box.refreshFromParameter (false);
    EXPECT_EQ (box.getSelectedItemIndex(), 0);
}

TEST_F (BoxTest, RefreshesAreHeldOffWhileTheListIsOpenAndJustAfter)
{
    click ({40.0f, 10.0f}, leftButton);
    ASSERT_TRUE (guitest::waitForModalComponent());
    ASSERT_TRUE (box.isPopupActive());

    // 0.5 is index 2, but the open list holds an unforced refresh at index 0.
    oversampling->setValue (0.5f);
    box.refreshFromParameter (false);
    EXPECT_EQ (box.getSelectedItemIndex(), 0);

    juce::PopupMenu::dismissAllActiveMenus();
    // The list watch sees it closed and holds off for 50 ms more.
    EXPECT_TRUE (guitest::waitUntil ("the box to follow the parameter with its list closed", [&]
                                     {
                                         box.refreshFromParameter (false);
                                         return box.getSelectedItemIndex() == 2; }));
    box.refreshFromParameter (false);
    EXPECT_EQ (box.getSelectedItemIndex(), 2);
}

// The first step applies at once. The next two, within the rate limit, are counted and applied
// together, so only gestures to 0.250 and 0.750 are recorded and index 2 is never sent.
TEST_F (BoxTest, QuickStepsAreRateLimitedAndNoneIsLost)
{
    box.selectNext();
    EXPECT_EQ (box.getSelectedItemIndex(), 1);

    // Within 100 ms of the first (no timer can run out before the loop is pumped): deferred,
    // each step counted.
    box.selectNext();
    box.selectNext();
    EXPECT_EQ (box.getSelectedItemIndex(), 1);

    guitest::pumpUntil ([&]
                        { return box.getSelectedItemIndex() == 3; });
    EXPECT_EQ (box.getSelectedItemIndex(), 3);
    EXPECT_EQ (recorder.events, (Events{"begin 0", "value 0 0.250", "end 0", "begin 0", "value 0 0.750", "end 0"}));
}

TEST_F (BoxTest, SteppingSkipsDisabledItemsAndCanSkipTheLast)
{
    struct Case
    {
        const char* what;
        bool skipLast;
        int disabledId;
        int start;
        int direction;
        int expected;
    };

    // Five items, and a sixth with skipLast; ids 1 to 5 (6), indices 0 to 4 (5).
    const Case cases[] = {
        {"forward past the end wraps", false, 0, 5, 1, 0},
        {"backward past the start wraps", false, 0, -1, -1, 4},
        {"a disabled item is passed", false, 3, 2, 1, 3},
        {"a disabled item is passed backward", false, 3, 2, -1, 1},
        {"skip last: forward from the second-to-last wraps", true, 0, 5, 1, 0},
        {"skip last: backward from the first lands on the second-to-last", true, 0, -1, -1, 4},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        tavrin::TavrinBox stepper;
        fillItems (stepper);

        if (c.skipLast)
            stepper.addItem ("last", 6, {}, true);

        if (c.disabledId != 0)
            stepper.setItemEnabled (c.disabledId, false);

        EXPECT_EQ (stepper.nextEnabledIndex (c.start, c.direction), c.expected);
    }

    tavrin::TavrinBox empty;
    // With no items there is nothing to land on, so the result is -1.
    EXPECT_EQ (empty.nextEnabledIndex (0, 1), -1);
}

TEST_F (BoxTest, OtherParameterTypesAreRefusedCleanly)
{
    tavrin::TavrinBox wrongType;
    panel.addAndMakeVisible (wrongType);
    fillItems (wrongType);
    // mix is a float parameter, which setUp refuses: no parameter is bound, the box is not
    // lockable and its value reads 0.
    wrongType.setUp (mix, 100, 20, 80, 25);
    wrongType.addListeners (&forwarder, &messages);

    EXPECT_EQ (wrongType.getParameter(), nullptr);
    EXPECT_FALSE (wrongType.lockable);
    EXPECT_EQ (wrongType.getNormalisedValue(), 0.0f);

    // Each of these calls, which would otherwise send a gesture, a message or open a menu, must do
    // nothing.
    wrongType.refreshFromParameter (true);
    wrongType.sendSelectionToParameter();
    wrongType.mouseDown (guitest::makeMouseEvent (wrongType, {40.0f, 10.0f}, rightButton));
    pumpMessages();

    // dismissAllActiveMenus returning false shows that the right-click opened no menu.
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_TRUE (recorder.events.empty());
    EXPECT_TRUE (messages.messages.empty());
}

/** The menu's text without the icons, which come with the embedded artwork. */
std::string menuText (const juce::PopupMenu& menu)
{
    // describeMenu's text with every "[x]" marker removed.
    return juce::String (widgettest::describeMenu (menu)).replace ("[x]", "").toStdString();
}

TEST_F (BoxTest, PopupClicksOpenTheFlatLockMenu)
{
    struct Case
    {
        const char* what;
        bool leftHanded;
        juce::ModifierKeys mods;
        bool opens;
    };

    // The lock menu opens for a right click, for ctrl with left, or for left in left-handed mode.
    // In left-handed mode the right button opens the list instead. Both cases put up a modal
    // component, and contextMenu's text tells which one it was.
    const Case cases[] = {
        {"right button", false, rightButton, true},
        {"ctrl and left button", false, ctrlLeftButton, true},
        {"left button in left-handed mode", true, leftButton, true},
        {"right button in left-handed mode opens the list", true, rightButton, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        box.leftHanded = c.leftHanded;
        click ({40.0f, 10.0f}, c.mods);
        ASSERT_TRUE (guitest::waitForModalComponent());

        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
        pumpMessages();
        EXPECT_EQ (menuText (box.contextMenu) == "Lock#5 | Lock All#7 Unlock All#8", c.opens);
        EXPECT_EQ (box.isPopupActive(), false);
        // contextMenu is cleared so the next case starts from an empty menu.
        box.contextMenu.clear();
    }

    box.leftHanded = false;
    // When locked, Unlock with id 6 replaces Lock with id 5.
    box.setLocked (true);
    click ({40.0f, 10.0f}, rightButton);
    EXPECT_EQ (menuText (box.contextMenu), "Unlock#6 | Lock All#7 Unlock All#8");
}

TEST_F (BoxTest, LockMenuResultsChangeTheFlagsAndSendTheirMessages)
{
    struct Case
    {
        int id;
        bool lockedAfter;
        const char* message; // empty: none
    };

    // Cases run in order and each inherits the previous state. Ids 0 and 12 change nothing and
    // send nothing, ids 3 and 4 send only their random-lock messages, and the other ids set locked
    // and randomLocked together.
    const Case cases[] = {
        {5, true, "LockParameterUpdate"},
        {7, true, "LockParameterAll"},
        {8, true, "unLockParameterAll"},
        {0, true, ""},
        {12, true, ""},
        {6, false, "LockParameterUpdate"},
        {7, false, "LockParameterAll"},
        {3, false, "LockRandomAll"},
        {4, false, "unLockRandomAll"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        messages.messages.clear();
        box.handleMenuResult (c.id);
        EXPECT_TRUE (messages.messages.empty()); // delivered asynchronously
        pumpMessages();

        EXPECT_EQ (box.locked, c.lockedAfter);
        EXPECT_EQ (box.randomLocked, c.lockedAfter);
        EXPECT_EQ (box.lockIcon.isVisible(), c.lockedAfter);
        EXPECT_EQ (messages.messages, *c.message != 0 ? Events{c.message} : Events{});
    }
}

TEST_F (BoxTest, LockIconSitsAtItsPlaceAndFollowsTheBoxVisibility)
{
    box.setLocked (true);
    // The padlock is the box's sibling in the panel, yet its visibility follows the box's.
    EXPECT_EQ (box.lockIcon.getParentComponent(), &panel);
    EXPECT_EQ (box.lockIcon.getBounds(), juce::Rectangle<int> (10, 20, 13, 13));
    EXPECT_TRUE (box.lockIcon.isVisible());

    box.setVisible (false);
    EXPECT_FALSE (box.lockIcon.isVisible());
    box.setVisible (true);
    EXPECT_TRUE (box.lockIcon.isVisible());

    // The padlock is drawn over the box's corner, on top of the item image.
    const auto shot = guitest::snapshot (panel);
    guitest::saveScreenshot (shot, "box-locked");
    // Panel pixel (16, 26) is box pixel (6, 6); different colours there show the padlock is
    // painted over the item image.
    EXPECT_NE (guitest::argbAt (shot, 16, 26), guitest::argbAt (guitest::snapshot (box), 6, 6));

    box.setLocked (false);
    EXPECT_FALSE (box.lockIcon.isVisible());
}
} // namespace

namespace
{
TEST_F (BoxTest, ArrowsFlashOnAStepAndFadeWithTheMouse)
{
    // Arrows stay hidden until hover, fade in past alpha 0.41, jump to the flash alpha on a step
    // and return to the rest alpha once the timers settle. They hide after the mouse leaves, and
    // setArrows with false removes them.
    box.setArrows (true, false, -1);
    auto* left = box.getLeftArrow();
    auto* right = box.getRightArrow();
    ASSERT_NE (left, nullptr);
    ASSERT_NE (right, nullptr);
    EXPECT_FALSE (left->isVisible());
    EXPECT_LT (left->getBoundsInParent().getCentreX(), 20); // fitted into squares at the edges
    EXPECT_GT (right->getBoundsInParent().getCentreX(), 60);

    guitest::mouseEnter (box, {40.0f, 10.0f});
    ASSERT_TRUE (guitest::pumpUntil ([left]
                                     { return left->getAlpha() > 0.41f; }));
    EXPECT_TRUE (left->isVisible() && right->isVisible());

    // x = 70 is in the right half, since the middle area is off.
    click ({70.0f, 10.0f}, leftButton);
    const auto alphaStep = 1.0f / 255.0f; // components keep their alpha in eight bits
    EXPECT_NEAR (right->getAlpha(), tavrin::TavrinBox::arrowFlashAlpha, alphaStep);
    settleSteps();
    EXPECT_NEAR (right->getAlpha(), tavrin::TavrinBox::arrowRestAlpha, alphaStep);
    EXPECT_NEAR (left->getAlpha(), tavrin::TavrinBox::arrowRestAlpha, alphaStep);

    guitest::mouseExit (box, {40.0f, 10.0f});
    ASSERT_TRUE (guitest::pumpUntil ([left, right]
                                     { return !left->isVisible() && !right->isVisible(); }));

    box.setArrows (false, false, -1);
    EXPECT_EQ (box.getLeftArrow(), nullptr);
}
} // namespace

namespace
{
/** The panel's box as the window builds it: the embedded item images, the house look. */
TEST (OversamplingBox, ShowsTheEmbeddedImageOfTheChosenItem)
{
    // Uses the real embedded oversample images and the house look-and-feel instead of the fixture.
    tavrin::TavrinLookAndFeel lookAndFeel;
    widgettest::TestProcessor processor;
    auto* oversampling = new tavrin::TavrinParameterChoice (juce::ParameterID ("Oversampling", 1), 0.0f, {}, {"OFF", "2X", "4X", "8X", "16X"}, true);
    processor.addParameter (oversampling);

    juce::Component panel;
    panel.setLookAndFeel (&lookAndFeel);
    panel.setBounds (0, 0, 120, 50);
    tavrin::TavrinBox box;
    panel.addAndMakeVisible (box);

    const char* texts[] = {"OFF", "2X", "4X", "8X", "16X"};
    juce::Array<juce::Image> images;
    box.clearItems (juce::dontSendNotification);

    for (int i = 0; i < 5; ++i)
    {
        // Loads oversample_1_png to oversample_5_png; each must be valid, or the test stops before
        // adding the item.
        images.add (tavrin::LockableWidget::loadEmbeddedImage (("oversample_" + juce::String (i + 1) + "_png").toRawUTF8()));
        ASSERT_TRUE (images.getLast().isValid());
        box.addItem (texts[i], i + 1, images.getLast());

        if (i == 0)
            box.addSeparator();
    }

    // Set before setUp, so the bound box starts on id 3, which is index 2.
    oversampling->setValue (0.5f); // "4X"
    box.setUp (oversampling, 20, 12, 79, 25);
    box.setLockIconPosition (0, 0);
    box.setArrows (false, true, 50);
    box.refreshLookAndFeel();
    box.setLocked (true);

    EXPECT_TRUE (box.isInImageMode());
    EXPECT_EQ (box.getSelectedId(), 3);
    // Image equality confirms the view shows the third loaded image itself.
    EXPECT_TRUE (box.getImageView().getImage() == images[2]);

    const auto shot = guitest::snapshot (panel, 2.0f);
    EXPECT_TRUE (guitest::saveScreenshot (shot, "oversampling-box-4x-locked"));
    // Both the panel and the box drop the look-and-feel before the end of the test.
    panel.setLookAndFeel (nullptr);
    box.setLookAndFeel (nullptr);
}
} // namespace
