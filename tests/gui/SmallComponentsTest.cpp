/*
 * Checks small GUI components by driving them with synthetic mouse events from guitest and
 * inspecting software snapshots of what they paint. The two helpers in the anonymous namespace
 * read the cursor a component would show and whether it takes clicks itself. Each test builds its
 * component on the stack and gives it bounds before clicking or snapshotting. Pixels are then
 * compared either exactly or within a per-channel tolerance, and some tests also save named
 * screenshots.
 */
#include "ClickArea.h"
#include "GuiTestSupport.h"
#include "LabelBackground.h"
#include "LoadingOverlay.h"
#include "RoundedBox.h"
#include "TavrinBubble.h"
#include "TavrinLabel.h"
#include "TavrinLookAndFeel.h"
#include "TavrinTopBox.h"
#include "TavrinTopNotificationAmount.h"

namespace
{
// True only when the component's current cursor equals the standard pointing-hand cursor; any
// other standard or custom cursor gives false.
bool isPointingHand (juce::Component& component)
{
    return component.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool interceptsClicks (const juce::Component& component)
{
    // Only the component's own click flag is returned; the flag for children is read but ignored,
    // so a plate whose children take clicks still counts as not intercepting.
    bool self = false, children = false;
    component.getInterceptsMouseClicks (self, children);
    return self;
}
} // namespace

// The label without onClick keeps the normal cursor and ignores a press, while the one with
// onClick shows the hand.
TEST (TavrinLabel, ShowsThePointingHandAndClicksOnlyWithOnClick)
{
    TavrinLabel plain ("Input", "Input"), clickable ("Band1", "31");
    plain.setBounds (0, 0, 60, 20);
    clickable.setBounds (0, 0, 60, 20);
    int clicks = 0;
    clickable.onClick = [&]
    { ++clicks; };

    guitest::mouseEnter (plain, {5, 5});
    guitest::mouseEnter (clickable, {5, 5});
    EXPECT_FALSE (isPointingHand (plain));
    EXPECT_TRUE (isPointingHand (clickable));

    guitest::mouseDown (plain, {5, 5});
    // A right-button press still fires onClick, so of the two presses exactly one counts: clicks
    // ends at 1.
    guitest::mouseDown (clickable, {5, 5}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 1);
}

// Unlike TavrinLabel, the hand cursor is expected before any onClick exists.
TEST (ClickArea, ShowsThePointingHandFromConstructionAndClicksWithAnyButton)
{
    tavrin::ClickArea area;
    area.setBounds (0, 0, 30, 30);
    EXPECT_TRUE (isPointingHand (area)) << "before onClick is set";

    guitest::mouseDown (area, {3, 3}); // no onClick: nothing happens

    int clicks = 0;
    area.onClick = [&]
    { ++clicks; };
    guitest::mouseDown (area, {3, 3});
    guitest::mouseDown (area, {3, 3}, juce::ModifierKeys::rightButtonModifier);
    // A drag is not a click: of the three gestures after onClick is set, only the left and right
    // presses count, giving 2.
    guitest::mouseDrag (area, {3, 3}, {20, 20});
    EXPECT_EQ (clicks, 2);

    // Unhighlighted, the centre stays fully transparent; with highlight set it is compared within
    // 4 per channel because a low-alpha colour loses precision in premultiplied storage.
    EXPECT_EQ (guitest::snapshot (area).getPixelAt (15, 15).getAlpha(), 0) << "invisible";
    area.highlight = true;
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (guitest::snapshot (area), 15, 15), 0x33800080u, 4)) << "low alpha: coarse after premultiplying";
}

TEST (SmallComponents, PaintThePlatesInTheirFixedColours)
{
    LabelBackground background;
    tavrin::TavrinTopBox topBox;
    tavrin::RoundedBox roundedBox;
    for (auto* c : std::initializer_list<juce::Component*>{&background, &topBox, &roundedBox})
        c->setBounds (0, 0, 60, 30);

    // None of the three plates takes clicks itself, so presses fall through to whatever lies
    // beneath them.
    EXPECT_FALSE (interceptsClicks (background) || interceptsClicks (topBox) || interceptsClicks (roundedBox));
    EXPECT_EQ (topBox.lowerOutlineColour.getARGB(), 0xFF1F2122u);

    const auto plate = guitest::snapshot (background);
    EXPECT_EQ (guitest::argbAt (plate, 30, 15), 0xFF222B22u);
    // Column 0 is transparent while the centre is the plate colour, so the plate is inset from the
    // left edge.
    EXPECT_EQ (plate.getPixelAt (0, 15).getAlpha(), 0) << "one unit margin";

    // The cast to TavrinTopBox compiles only because RoundedBox derives from it. Both boxes must
    // paint the same body colour at (30, 15), and a top outline at row 1 whose red stays below the
    // body's 0x1F.
    for (auto* box : {&topBox, static_cast<tavrin::TavrinTopBox*> (&roundedBox)})
    {
        const auto image = guitest::snapshot (*box);
        EXPECT_EQ (guitest::argbAt (image, 30, 15), 0xFF1F2020u);
        EXPECT_LT (image.getPixelAt (30, 1).getRed(), 0x1F) << "black outline on top";
        guitest::saveScreenshot (image, "top-box");
    }
}

TEST (TavrinTopNotificationAmount, ShowsTheCountOnARedPlateAndNothingForZero)
{
    tavrin::TavrinTopNotificationAmount badge;
    badge.setBounds (0, 0, 16, 14);

    // ASSERT_EQ inside the loops ends the test at the first drawn pixel instead of reporting all
    // 224 (16 by 14).
    for (const int count : {0, -3})
    {
        badge.count = count;
        const auto image = guitest::snapshot (badge);
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << "count " << count;
    }

    badge.count = 7;
    // A scale of 4 gives the digit enough pixels for the light-pixel count and centre check below.
    const auto image = guitest::snapshot (badge, 4.0f);
    guitest::saveScreenshot (image, "badge-7");
    EXPECT_EQ (guitest::argbAt (image, 8, 8), 0xFFE74F47u);
    EXPECT_EQ (badge.textColour.getARGB(), 0xFFF2F2F2u);

    // The digit is light and sits in the middle of the plate.
    int lightPixels = 0, sumX = 0;
    // A green channel above 0xC0 separates the digit (text green 0xF2) from the plate (green
    // 0x4F).
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getGreen() > 0xC0)
            {
                ++lightPixels;
                sumX += x;
            }
    // More than 10 light pixels are required so the mean x is not taken over a few anti-aliased
    // strays; the mean must then lie within 4 pixels of the image's horizontal centre.
    ASSERT_GT (lightPixels, 10);
    EXPECT_NEAR ((double) sumX / lightPixels, image.getWidth() / 2.0, 4.0);
}

TEST (LoadingOverlay, CountsOneTwoThreeDotsThenNone)
{
    tavrin::LoadingOverlay overlay;
    EXPECT_TRUE (overlay.isAlwaysOnTop());
    EXPECT_TRUE (interceptsClicks (overlay));

    const char* expected[] = {".", "..", "...", "", "."};
    for (const auto* dots : expected)
    {
        // timerCallback is called directly, so the dot cycle is checked without waiting on a real
        // timer; each call moves one step and wraps after "..." to the empty string.
        overlay.timerCallback();
        EXPECT_EQ (overlay.dots, juce::String (dots));
    }

    overlay.setBounds (0, 0, 480, 300);
    const auto image = guitest::snapshot (overlay);
    guitest::saveScreenshot (image, "loading-overlay");
    // The wash is translucent and compared within tolerance. The frame pixel at (10, 6) is opaque
    // and exact, and (22, 6) showing the wash again proves the frame is dashed.
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, 100, 250), 0x8CC9C9C9u)) << "the wash";
    EXPECT_EQ (guitest::argbAt (image, 10, 6), 0xFF3D3D3Du) << "the first dash of the frame";
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, 22, 6), 0x8CC9C9C9u)) << "the first gap";
}

TEST (TavrinBubble, StartsHiddenAndFadesOutOnlyWhenVisible)
{
    tavrin::TavrinLookAndFeel lookAndFeel;
    juce::Component parent;
    // The bubble is added to a parent that carries the house look-and-feel, and it starts hidden
    // at alpha 0.
    parent.setLookAndFeel (&lookAndFeel);
    parent.setBounds (0, 0, 200, 100);

    tavrin::TavrinBubble bubble;
    parent.addChildComponent (bubble);
    bubble.setBounds (10, 10, 120, 24);
    bubble.text = "Hello";
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getAlpha(), 0.0f);

    // Counts change broadcasts from the bubble; a finished fade-out sends one.
    struct Counter : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    } counter;
    bubble.addChangeListener (&counter);

    guitest::mouseDown (bubble, {5, 5});
    // Pumping gives any asynchronous broadcast from the press a chance to arrive before the count
    // is checked.
    guitest::pumpFor (30);
    EXPECT_EQ (counter.changes, 0) << "invisible: no fade, no message";

    bubble.setAlpha (1.0f);
    bubble.setVisible (true);
    const auto image = guitest::snapshot (bubble);
    guitest::saveScreenshot (image, "bubble");
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, 3, 12), 0xF2D2D2D2u)) << "light body at alpha 0.95";

    // On a visible bubble a press starts the fade; pumpUntil waits for its single broadcast, after
    // which the bubble must be hidden.
    guitest::mouseDown (bubble, {5, 5});
    EXPECT_TRUE (guitest::pumpUntil ([&]
                                     { return counter.changes == 1; }));
    EXPECT_FALSE (bubble.isVisible());

    // counter is declared after bubble and so is destroyed first, which is why it is unregistered
    // here; the parent also drops the look-and-feel before leaving scope.
    bubble.removeChangeListener (&counter);
    parent.setLookAndFeel (nullptr);
}
