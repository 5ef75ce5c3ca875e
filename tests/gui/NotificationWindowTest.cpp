/*
 * Tests NotificationWindow, a panel of notification rows anchored under the top bar's bell. The
 * tests cover its size and scroll bar for one to three rows, hiding after a set number of clicks,
 * the icon chosen from each row's extra text, which links open, and row layout after clearing. The
 * fixture puts a 300-wide panel into a test window and anchors it. It also replaces each row's
 * link launcher with a recorder, so clicks record arguments and start no process. Showing and
 * hiding animate, so the helpers wait on the panel's fading state before checking. The last test
 * saves screenshots of the panel.
 */
#include "NotificationTexts.h"
#include "NotificationWindow.h"
#include "PanelStyle.h"
#include "PanelTestSupport.h"

namespace
{
using tavrin::NotificationWindow;

// The top bar anchors the panel below the bell at (403, 16): the panel spans x 103 to 403 from y 40.
constexpr int anchorX = 403, anchorY = 16;
// The panel's right edge sits at anchorX and it is 300 wide, so its left is 403 - 300 = 103; its
// top is 24 below the anchor's y of 16.
constexpr int panelLeft = 103, panelTop = 40;

// The extra text "update-badge" selects the download icon, as the icon test shows.
const tavrin::NotificationRecord updateNotice{"New Version Available: v.1.2.0",
                                              "Log in to your account to download the new version.",
                                              "https://www.zembrot.com/account",
                                              "update-badge"};

/** The panel in its stand-in window, anchored like the top bar anchors it, with every row's
    link launches recorded instead of run. */
struct NotificationPanel : testing::Test
{
    // window is declared before panel, so it exists when addPanel takes ownership of the panel and
    // returns a reference to it.
    NotificationPanel()
        : panel (window.addPanel (std::make_unique<NotificationWindow> (300)))
    {
        panel.setAnchor (anchorX, anchorY);
    }

    // Titles are numbered from 1. Launchers are hooked after adding, because recordLaunches only
    // reaches rows that already exist.
    void addRows (int count, const juce::String& link = "#")
    {
        for (int i = 0; i < count; ++i)
            panel.addEntry ("Title " + juce::String (i + 1), "Some text of the row.", link, "news");
        recordLaunches();
    }

    // Each row's startProcess is replaced by a lambda that records its arguments and reports
    // success. Rows added later need another call.
    void recordLaunches()
    {
        for (int i = 0; i < panel.getNumEntries(); ++i)
            panel.getEntry (i)->linkLauncher.startProcess = [this] (const juce::StringArray& arguments)
            {
                launched.push_back (arguments);
                return true;
            };
    }

    // A failing ASSERT inside this helper returns only from the helper, so the calling test
    // carries on.
    void showAndWait (int clicksToHide)
    {
        panel.show (clicksToHide);
        ASSERT_TRUE (paneltest::waitUntilShown (panel, [this]
                                                { return panel.isFading(); }));
    }

    bool fadesOut()
    {
        return paneltest::fadesOut (panel, [this]
                                    { return panel.isFading(); });
    }

    paneltest::PluginWindowStandIn window;
    NotificationWindow& panel;
    // The argument lists of each launch, in order.
    std::vector<juce::StringArray> launched;
};

/** A row's icon as drawn at its place in the row's top-left corner. */
juce::Image drawIcon (const juce::Drawable& icon)
{
    // Draws at scale 1 into a 24 by 24 image, the area of the row's top-left corner.
    return guitest::paintInto (24, 24, [&] (juce::Graphics& g)
                               { icon.draw (g, 1.0f); });
}

/** Whether the row carries the embedded icon of that name, placed and coloured as the panel does. */
testing::AssertionResult hasIcon (const tavrin::NotificationList::NotificationEntry& row, const char* name)
{
    // Builds the expected icon from PanelStyle in the same ink and fitted box, then compares the
    // two renderings pixel by pixel, reporting the first pixel that differs.
    if (row.icon == nullptr)
        return testing::AssertionFailure() << "no icon";

    auto expected = PanelStyle::makeIcon (name, juce::Colour (PanelStyle::ink));
    expected->setTransformToFit ({5.0f, 5.0f, 15.0f, 15.0f}, juce::RectanglePlacement::centred);
    const auto actualImage = drawIcon (*row.icon), expectedImage = drawIcon (*expected);

    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (actualImage.getPixelAt (x, y) != expectedImage.getPixelAt (x, y))
                return testing::AssertionFailure() << "differs from " << name << " at " << x << ", " << y;

    return testing::AssertionSuccess();
}

bool isPointingHand (juce::Component& c)
{
    return c.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
}
} // namespace

// Rows are 64 high. With 2 rows the list is 128, the viewport 122 and the painted panel 129. Three
// rows keep the same height and scroll instead, and the painted width grows from 289 to 299 to
// make room for the 12-unit scroll bar. The painted area is offset by 0.5 from the panel's corner.
TEST_F (NotificationPanel, IsSizedForOneTwoAndThreeRowsWithAScrollBarOnlyForThree)
{
    struct Case
    {
        int rows;
        float paintedWidth, paintedHeight;
        int viewportHeight;
        bool scrolls;
    };
    const Case cases[] = {{1, 289.0f, 65.0f, 58, false}, {2, 289.0f, 129.0f, 122, false}, {3, 299.0f, 129.0f, 122, true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rows);
        panel.clearEntries();
        addRows (c.rows);
        panel.show (1);

        EXPECT_EQ (panel.getPanelArea(), juce::Rectangle<float> (panelLeft + 0.5f, panelTop + 0.5f, c.paintedWidth, c.paintedHeight));
        auto& viewport = panel.getViewport();
        EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (panelLeft + 4, panelTop + 4, 294, c.viewportHeight));
        EXPECT_EQ (viewport.getVerticalScrollBar().isVisible(), c.scrolls);
        EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
        EXPECT_EQ (viewport.getScrollBarThickness(), 12);
        // The list is 282 wide in every case, which is the viewport's 294 less the scroll bar's
        // 12.
        EXPECT_EQ (panel.getList().getBounds(), juce::Rectangle<int> (0, 0, 282, c.rows * 64)) << "at the viewport's top";
        EXPECT_EQ (panel.getEntry (c.rows - 1)->getBounds(), juce::Rectangle<int> (0, (c.rows - 1) * 64, 282, 64));

        // Painted without the animation: dimmed around the panel, light grey on it, and the
        // ten units beside the viewport belong to the panel only while the scroll bar is there.
        panel.setAlpha (1.0f);
        // Alpha was forced to 1 just above, so the snapshot is not taken part-way through the
        // fade.
        const auto image = guitest::snapshot (panel);
        EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, 20, 300), 0x73000000u)) << "dimming";
        EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, panelLeft + 2, panelTop + 30), 0xF6CACACAu, 6)) << "panel margin over the dimming";
        // x = 397 lies past the 289-wide painted panel, which ends at 392.5, but inside the
        // 299-wide one. It is therefore dimmed only when there is no scroll bar.
        EXPECT_EQ (guitest::colourNear (guitest::argbAt (image, panelLeft + 294, panelTop + 30), 0x73000000u), !c.scrolls);
        // Three units below the painted panel's bottom edge.
        EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, panelLeft + 150, panelTop + (int) c.paintedHeight + 3), 0x73000000u)) << "below the panel";
    }
}

// A row click launches xdg-open with the row's link and does not count towards hiding; a click on
// the dimmed area does.
TEST_F (NotificationPanel, HidesOnAClickOfTheDimmedAreaButNotOnAClickOfARow)
{
    addRows (1, "https://www.zembrot.com/account");
    showAndWait (1);

    window.click ({panelLeft + 150, panelTop + 30});
    EXPECT_TRUE (panel.isVisible()) << "a row click is not counted";
    ASSERT_EQ (launched.size(), 1u);
    EXPECT_EQ (launched[0], juce::StringArray ({"xdg-open", "https://www.zembrot.com/account"}));

    window.click ({20, 300});
    EXPECT_TRUE (fadesOut());
    EXPECT_EQ (panel.getNumEntries(), 1) << "a fade-out keeps the rows";

    // Shown again for two clicks: the count starts afresh, the panel's margin counts too.
    showAndWait (2);
    // A click on the panel's margin counts as the first of the two clicks.
    window.click ({panelLeft + 2, panelTop + 2});
    EXPECT_TRUE (panel.isVisible());
    window.click ({460, 580});
    EXPECT_TRUE (fadesOut());
    // Neither the margin click nor the dimmed click launched anything.
    EXPECT_EQ (launched.size(), 1u);
}

TEST_F (NotificationPanel, ScrollsThroughThreeRowsAndCountsClicksBesideTwoRows)
{
    addRows (3);
    showAndWait (1);
    auto& viewport = panel.getViewport();
    viewport.setViewPosition (0, 1000);
    // Scrolling is clamped so that the last row's bottom meets the viewport's bottom: 3 * 64 - 122
    // = 70.
    EXPECT_EQ (viewport.getViewPositionY(), 3 * 64 - 122) << "scrolls to the last row's bottom";

    panel.clearEntries();
    addRows (2);
    showAndWait (1);
    // x = 395 is inside the viewport, which spans 107 to 401, but right of the 282-wide rows,
    // which end at 389. It counts as an outside click.
    window.click ({panelLeft + 4 + 288, panelTop + 60}); // right of the rows, inside the viewport
    EXPECT_TRUE (fadesOut());
}

// The cases require that extra text containing "update" in any case gets the download icon, even
// alongside the blank-row marker. The blank-row marker alone, in any case, gets the blank face.
// Anything else, including an empty string and "badge", gets the newspaper icon.
TEST_F (NotificationPanel, ChoosesEachRowsIconByItsExtraText)
{
    struct Case
    {
        const char* extra;
        const char* icon;
    };
    const Case cases[] = {
        {"update-badge", "download_svg"},
        {"UPDATE", "download_svg"},
        {NotificationTexts::fallbackExtra, "mehblank_svg"},
        {"ZB-NO-NEWS-ROW", "mehblank_svg"},
        {"somehow", "newspaper_svg"},
        {"zb-no-news-row update", "download_svg"},
        {"badge", "newspaper_svg"},
        {"", "newspaper_svg"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extra);
        EXPECT_STREQ (NotificationWindow::iconNameFor (c.extra), c.icon);
    }

    // The same extras are added as rows, and each drawn icon is compared with the one iconNameFor
    // names.
    for (const auto& c : cases)
        panel.addEntry ("Title", "Text", "#", c.extra);
    for (int i = 0; i < (int) std::size (cases); ++i)
        EXPECT_TRUE (hasIcon (*panel.getEntry (i), cases[i].icon)) << cases[i].extra;

    // Fitted into (5, 5, 15, 15), a child of the row, drawn in the row's ink.
    auto& row = *panel.getEntry (0);
    EXPECT_EQ (row.icon->getParentComponent(), &row);
    const auto iconBounds = row.icon->getBoundsInParent();
    EXPECT_TRUE (juce::Rectangle<int> (5, 5, 15, 15).contains (iconBounds));
    // A centred fit keeps the icon's proportions, so only its larger side is required to nearly
    // fill the 15-unit box.
    EXPECT_GE (juce::jmax (iconBounds.getWidth(), iconBounds.getHeight()), 14);

    const auto image = guitest::snapshot (row);
    int inked = 0;
    // Every fully opaque pixel in the icon box must be near the row ink, and there must be more
    // than 20 of them.
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 20; ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
            {
                ++inked;
                EXPECT_TRUE (guitest::colourNear (guitest::argbAt (image, x, y), 0xFF202020u, 3));
            }
    EXPECT_GT (inked, 20);
    EXPECT_EQ (image.getPixelAt (2, 30).getAlpha(), 0) << "nothing beside the icon";
}

// The cases show which links open: https in any letter case. A plain http link, an empty link,
// "#", other schemes and an https link carrying "$(" and spaces get no pointing hand and launch
// nothing on a click.
TEST_F (NotificationPanel, ShowsThePointingHandAndOpensOnlyForHttpsLinks)
{
    struct Case
    {
        const char* link;
        bool opens;
    };
    const Case cases[] = {
        {"#", false},
        {"", false},
        {"https://www.zembrot.com/account", true},
        {"HTTPS://news.zembrot.com/quavel?id=3", true},
        {"http://www.zembrot.com/account", false}, // links come from the download: no plain http
        {"javascript:alert(1)", false},
        {"https://x.com/$(touch /tmp/quavel-owned)", false},
    };

    for (const auto& c : cases)
        panel.addEntry ("Title", "Text", c.link, "news");
    recordLaunches();

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].link);
        auto& row = *panel.getEntry (i);
        EXPECT_EQ (row.link, juce::String (cases[i].link));
        EXPECT_EQ (isPointingHand (row), cases[i].opens);

        launched.clear();
        // A mouse-down inside the row is what triggers the launch.
        guitest::mouseDown (row, {100, 30});
        EXPECT_EQ (launched.size(), cases[i].opens ? 1u : 0u);
    }
}

// Only the final row is marked last. Clearing removes the rows but keeps the list at 3 * 64 = 192
// high, until adding a row resizes it to 64.
TEST_F (NotificationPanel, KeepsTheListSizeAfterClearingUntilTheNextRow)
{
    addRows (3);
    EXPECT_TRUE (panel.getEntry (2)->isLast);
    EXPECT_FALSE (panel.getEntry (0)->isLast || panel.getEntry (1)->isLast);

    panel.clearEntries();
    EXPECT_EQ (panel.getNumEntries(), 0);
    EXPECT_EQ (panel.getList().getNumChildComponents(), 0);
    EXPECT_EQ (panel.getList().getHeight(), 3 * 64) << "not resized by clearing";

    panel.addEntry (updateNotice);
    EXPECT_EQ (panel.getList().getHeight(), 64);
    EXPECT_TRUE (panel.getEntry (0)->isLast);
    // The content is the title and the text, each followed by a newline. It carries two
    // attributes: the bold title, and the plain text in the row ink.
    EXPECT_EQ (panel.getEntry (0)->content.getText(), updateNotice.title + "\n" + updateNotice.text + "\n");
    ASSERT_EQ (panel.getEntry (0)->content.getNumAttributes(), 2);
    EXPECT_TRUE (panel.getEntry (0)->content.getAttribute (0).font.isBold());
    EXPECT_FALSE (panel.getEntry (0)->content.getAttribute (1).font.isBold());
    EXPECT_EQ (panel.getEntry (0)->content.getAttribute (1).colour, juce::Colour (0xFF202020));
}

// showRows replaces the rows and shows the panel set to hide on the first click. The top bar's
// "nothing new" and "switched off" rows carry the blank-row extra and so get the blank face icon.
TEST_F (NotificationPanel, ShowsTheBellsRowsAndHidesOnTheFirstClick)
{
    struct Case
    {
        const char* what;
        juce::Array<tavrin::NotificationRecord> records;
        const char* firstIcon;
    };
    const tavrin::NotificationRecord other{"Second", "Text", "#", "news"};
    const Case cases[] = {
        {"two notices", {updateNotice, other}, "download_svg"},
        {"nothing new", {tavrin::NotificationRecord{TopBarTexts::noNewsTitle, TopBarTexts::noNewsText, TopBarTexts::noLink, TopBarTexts::blankRowExtra}}, "mehblank_svg"},
        {"switched off", {tavrin::NotificationRecord{TopBarTexts::newsOffTitle, TopBarTexts::newsOffText, TopBarTexts::noLink, TopBarTexts::blankRowExtra}}, "mehblank_svg"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        panel.showRows (c.records);
        ASSERT_EQ (panel.getNumEntries(), c.records.size());
        EXPECT_TRUE (panel.getEntry (0)->content.getText().startsWith (c.records[0].title + "\n"));
        EXPECT_TRUE (hasIcon (*panel.getEntry (0), c.firstIcon));
        ASSERT_TRUE (paneltest::waitUntilShown (panel, [this]
                                                { return panel.isFading(); }));

        window.click ({20, 300});
        EXPECT_TRUE (fadesOut()) << "hides on the first click";
    }
}

TEST_F (NotificationPanel, ScreenshotWithOneNotice)
{
    panel.showRows ({updateNotice});
    ASSERT_TRUE (paneltest::waitUntilShown (panel, [this]
                                            { return panel.isFading(); }));
    // The first row is hovered so the screenshot shows its hover state; snapshots are rendered at
    // scale 2.
    guitest::mouseEnter (*panel.getEntry (0), {100, 30});

    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (guitest::saveScreenshot (image, "notification-panel"));
    guitest::mouseExit (*panel.getEntry (0), {100, 30});

    // Three rows scroll: the scroll bar sits in the panel's right margin.
    panel.showRows ({updateNotice, tavrin::NotificationRecord{"Second notice", "More news from the maker.", "#", "news"}, tavrin::NotificationRecord{"Third notice", "Still more news.", "#", "news"}});
    ASSERT_TRUE (paneltest::waitUntilShown (panel, [this]
                                            { return panel.isFading(); }));
    // Only the region (60, 0, 360, 200) around the panel is captured.
    EXPECT_TRUE (guitest::saveScreenshot (window.createComponentSnapshot ({60, 0, 360, 200}, true, 2.0f), "notification-panel-three-rows"));
}
