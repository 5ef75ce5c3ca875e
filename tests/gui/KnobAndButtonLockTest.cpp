/*
 * Checks the lock menus, lock results, lock icons and toggle set-up of TavrinKnob and
 * TavrinButton, each case on a fresh WidgetBench so no lock state or message carries over. Menu
 * contents are compared as describeMenu strings, where "#n" is an item id, " | " a separator and
 * braces a submenu. A chosen item is fed to the widget class's static contextMenuResult with a
 * pointer to the widget. The messages it sends are checked only after pumpMessages, because they
 * are posted asynchronously. Lock icons live in the widget's parent, so their bounds are in the
 * parent's coordinates.
 */
#include "WidgetBench.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
using namespace widgettest;
using M = juce::ModifierKeys;
using Messages = std::vector<std::string>;
using tavrin::LockableWidget;

// Yields "[x]" only when the embedded unlock image exists, so the expected menu text carries the
// icon marker exactly when the build embeds it; closedIcon does the same for the lock image.
std::string openIcon()
{
    int size = 0;
    return BinaryData::getNamedResource ("unlocksolid_svg", size) != nullptr ? "[x]" : "";
}

std::string closedIcon()
{
    int size = 0;
    return BinaryData::getNamedResource ("locksolid_svg", size) != nullptr ? "[x]" : "";
}

TEST (KnobAndButtonLocks, MenusListTheItemsOfTheirState)
{
    WidgetBench bench;
    // The unlocked submenu: Lock (id 1) with the open icon, a separator, then Lock All (3) and
    // Unlock All (4).
    const auto lockItems = "Lock#1" + openIcon() + " | Lock All#3 Unlock All#4";

    bench.mixKnob.buildContextMenu();
    EXPECT_EQ (describeMenu (bench.mixKnob.contextMenu), "Edit Value#8 | Parameter Lock{" + lockItems + "}");

    // Once locked, the first item becomes Unlock with id 2 and the closed icon; the other ids stay
    // 3 and 4.
    bench.mixKnob.setLocked (true);
    bench.mixKnob.buildContextMenu();
    EXPECT_EQ (describeMenu (bench.mixKnob.contextMenu), "Edit Value#8 | Parameter Lock{Unlock#2" + closedIcon() + " | Lock All#3 Unlock All#4}");

    bench.modeKnob.setValueDisplayMode (4, nullptr);
    bench.modeKnob.buildContextMenu();
    EXPECT_EQ (describeMenu (bench.modeKnob.contextMenu), "Parameter Lock{" + lockItems + "}") << "mode 4 has no value entry";

    // A button gets the same lock items flat, with no submenu and no value entry.
    bench.powerToggle.buildFlatLockMenu (tavrin::WidgetMenuIds::buttonBase);
    EXPECT_EQ (describeMenu (bench.powerToggle.contextMenu), lockItems);

    // A knob set up with a null parameter has an empty menu, shows "na", and a right-click opens
    // nothing, so dismissMenus finds no menu to close.
    tavrin::TavrinKnob bare;
    bench.parent.addAndMakeVisible (bare);
    bare.setUp (nullptr, makeFilmstrip (3, 10, 10), 3, 0, 0, juce::Slider::RotaryHorizontalVerticalDrag);
    bare.buildContextMenu();
    EXPECT_EQ (describeMenu (bare.contextMenu), "");
    EXPECT_EQ (bare.getTextFromValue (bare.getValue()), "na");
    bare.mouseDown (mouseEvent (bare, 5.0f, 5.0f, M (right)));
    bare.mouseUp (mouseEvent (bare, 5.0f, 5.0f, M (right)));
    EXPECT_FALSE (dismissMenus()) << "a knob without parameter opens no menu";
}

TEST (KnobAndButtonLocks, ChosenItemsChangeTheLockAndSendTheirMessages)
{
    // itemId is the menu's result; 0 stands for a dismissed menu and 8 for the knob's Edit Value
    // item.
    struct Case
    {
        const char* name;
        bool onKnob;
        int itemId;
        bool lockedAfter;
        Messages messages;
    };
    const Case cases[] = {
        {"knob Lock", true, 1, true, {"LockParameterUpdate"}},
        {"knob Lock All changes nothing itself", true, 3, false, {"LockParameterAll"}},
        {"knob Unlock All", true, 4, false, {"unLockParameterAll"}},
        {"knob dismissed", true, 0, false, {}},
        {"knob value entry id opens the entry, no message", true, 8, false, {}},
        {"button Lock", false, 1, true, {"LockParameterUpdate"}},
        {"button Lock All", false, 3, false, {"LockParameterAll"}},
        {"button foreign id", false, 8, false, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        WidgetBench bench;

        if (c.onKnob)
            tavrin::TavrinKnob::contextMenuResult (c.itemId, &bench.mixKnob);
        else
            tavrin::TavrinButton::contextMenuResult (c.itemId, &bench.powerToggle);

        // contextMenuResult only posts the message; nothing arrives until the loop runs.
        EXPECT_TRUE (bench.messages.messages.empty()) << "messages are asynchronous";
        pumpMessages();
        EXPECT_EQ (bench.messages.messages, c.messages);

        // The cast gives both branches of the conditional the common base type.
        LockableWidget& widget = c.onKnob ? static_cast<LockableWidget&> (bench.mixKnob) : bench.powerToggle;
        EXPECT_EQ (widget.locked, c.lockedAfter);
        EXPECT_EQ (widget.lockIcon.isVisible(), c.lockedAfter);

        if (c.onKnob)
        {
            // Locking a knob also sets randomLocked, and the other results leave it false.
            EXPECT_EQ (bench.mixKnob.randomLocked, c.lockedAfter);
            // Only id 8 opens the value entry; every other id leaves it closed or never created.
            EXPECT_EQ (bench.mixKnob.hasEditPopup() && bench.mixKnob.getEditPopup().isVisible(), c.itemId == 8);
        }
    }

    SCOPED_TRACE ("a result for a deleted widget is ignored");
    // A null widget stands for one deleted before the asynchronous menu answered; the case passes
    // if nothing crashes.
    tavrin::TavrinKnob::contextMenuResult (1, nullptr);
    tavrin::TavrinButton::contextMenuResult (1, nullptr);
}

TEST (KnobAndButtonLocks, LockIconsSitOverTheTopLeftCornerInTheParentWhileLocked)
{
    WidgetBench bench;
    auto& knob = bench.mixKnob;
    auto& toggle = bench.powerToggle;

    knob.setLocked (true);
    toggle.setLockedFlag (true);
    EXPECT_EQ (knob.lockIcon.getParentComponent(), &bench.parent);
    // The icon is 13 x 13, 2 pixels in from the widget's top-left corner; with the knob at (x, y)
    // it covers x+2..x+14.
    EXPECT_EQ (knob.lockIcon.getBounds(), juce::Rectangle<int> (knob.getX() + 2, knob.getY() + 2, 13, 13));
    EXPECT_EQ (toggle.lockIcon.getBounds(), juce::Rectangle<int> (toggle.getX() + 2, toggle.getY() + 2, 13, 13));
    EXPECT_TRUE (knob.lockIcon.isVisible());
    EXPECT_TRUE (toggle.lockIcon.isVisible());
    EXPECT_TRUE (knob.lockIcon.getImage().isValid()) << "shows the embedded lock image";

    knob.setVisible (false);
    EXPECT_FALSE (knob.lockIcon.isVisible()) << "hidden with its knob";
    knob.setVisible (true);
    EXPECT_TRUE (knob.lockIcon.isVisible());

    knob.setLocked (false);
    EXPECT_FALSE (knob.lockIcon.isVisible());
    EXPECT_FALSE (knob.randomLocked);

    SCOPED_TRACE ("the parent's painting shows the icon");
    knob.setLocked (true);
    const auto image = guitest::snapshot (bench.parent);
    const auto lockImage = knob.lockIcon.getImage().rescaled (13, 13);
    bool matches = false;

    // Scans the 13 x 13 icon for one fully opaque pixel whose colour is within 40 of the parent's
    // painted pixel at the same offset; both loops stop at the first match.
    for (int y = 0; y < 13 && !matches; ++y)
        for (int x = 0; x < 13 && !matches; ++x)
            matches = lockImage.getPixelAt (x, y).getAlpha() == 255 && guitest::colourNear (guitest::argbAt (image, knob.getX() + 2 + x, knob.getY() + 2 + y), lockImage.getPixelAt (x, y).getARGB(), 40);

    EXPECT_TRUE (matches);
}

TEST (KnobAndButtonLocks, ToggleSetUpFollowsTheImageScaleAndTheParameter)
{
    struct Case
    {
        int scale;
        float value;
        juce::Rectangle<int> bounds;
        int scaleAfter;
        bool on;
    };
    // A scale of 2 halves the 112 x 60 image to 56 x 30, while 0 and 5 fall back to scale 1; 0.5
    // reads as off, 0.51 and 1.0 as on.
    const Case cases[] = {
        {2, 0.5f, {10, 20, 56, 30}, 2, false},
        {0, 1.0f, {10, 20, 112, 60}, 1, true},
        {5, 0.51f, {10, 20, 112, 60}, 1, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        ToolkitDemoProcessor processor;
        juce::Component parent;
        tavrin::TavrinButton toggle;
        parent.addAndMakeVisible (toggle);
        // Set before setUpToggle, so the toggle state checked below comes from the parameter at
        // set-up.
        processor.power->setValue (c.value);
        toggle.imageScale = c.scale;
        toggle.setUpToggle (processor.power, makeSolidImage (112, 60, juce::Colours::grey), makeSolidImage (112, 60, juce::Colours::red), 10, 20);
        EXPECT_EQ (toggle.getBounds(), c.bounds);
        EXPECT_EQ (toggle.imageScale, c.scaleAfter);
        EXPECT_EQ (toggle.getToggleState(), c.on);
        // The toggle sits at (10, 20), so its icon goes to (12, 22).
        EXPECT_EQ (toggle.lockIcon.getBounds(), juce::Rectangle<int> (12, 22, 13, 13));
        EXPECT_TRUE (toggle.lockable);
        EXPECT_EQ (toggle.getTitle(), "Power");
    }
}
} // namespace
