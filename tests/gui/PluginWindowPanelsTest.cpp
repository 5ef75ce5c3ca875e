/*
 * Drives the plug-in window's notifications panel and about box through the editor. The bell
 * button or the options menu opens them, clicks sent through the editor's peer close them, and the
 * checks wait out each fade-in and fade-out. The fixture opens the editor with the top bar's seams
 * in SetUp, so each test starts with both panels hidden. A last test saves screenshots of the
 * editor showing one notice and showing the about box.
 */
#include "PanelTestSupport.h"
#include "TopBarTestSupport.h"

namespace
{
/** The editor with the top bar's seams replaced, except the two that show the panels. */
class PluginWindowPanels : public TopBarFixture
{
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first, so openWithSeams opens the editor on whatever that
        // SetUp has prepared.
        TopBarFixture::SetUp();
        openWithSeams();
    }

    /** A left click at a point of the plug-in window, delivered by the editor's peer. */
    void clickWindowAt (juce::Point<int> position)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        // The peer belongs to the editor, so a point given in the window's own coordinates is
        // first converted into the editor's space.
        const auto at = editor->getLocalPoint (&window(), position).toFloat();
        // Each click is moved a second later than the last, so two clicks never combine into a
        // double click.
        time += 1000;
        // A move with no buttons, then a left press, then a release, each one millisecond apart.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, time + 1);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 2);
    }

    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F (PluginWindowPanels, TheBellOpensThePanelBelowItAndTheBellStaysLitUntilItFades)
{
    // Switched on, with nothing downloaded: the fallback row.
    window().settings.loadGlobalSettings (false);
    // The switch is turned on, but nothing has been downloaded, so the panel can only show the
    // fallback row.
    window().settings.setGlobalBool (SettingsKeys::pn1, true, true);
    auto& panel = window().notificationWindow;
    EXPECT_FALSE (panel.isVisible());
    // The panel covers the whole window even while hidden, which is how it can catch a click
    // anywhere to close itself.
    EXPECT_EQ (panel.getBounds(), window().getLocalBounds());

    press (window().notificationsButton);
    // waitUntilShown returns only once the panel is visible, fully opaque and no longer fading.
    // Entry checks made earlier could see a half-built panel.
    ASSERT_TRUE (paneltest::waitUntilShown (panel, [&]
                                            { return panel.isFading(); }));
    ASSERT_EQ (panel.getNumEntries(), 1);
    EXPECT_TRUE (panel.getEntry (0)->content.getText().startsWith (TopBarTexts::noNewsTitle));
    EXPECT_EQ (panel.getPanelArea(), juce::Rectangle<float> (103.5f, 40.5f, 289.0f, 65.0f)) << "hangs from the bell";
    // The bell's lit state is polled, so it may follow the panel a little later.
    EXPECT_TRUE (guitest::waitUntil ("the bell to light with its panel", [&]
                                     { return window().notificationsButton.getToggleState(); }));
    EXPECT_TRUE (window().notificationsButton.getToggleState());

    // The point (240, 400) lies far below the panel area, which ends at y 105.5 (40.5 + 65). The
    // click lands outside the panel.
    clickWindowAt ({240, 400});
    // fadesOut requires the panel to be hidden at once with a fade still running, and then waits
    // for that fade to end.
    EXPECT_TRUE (paneltest::fadesOut (panel, [&]
                                      { return panel.isFading(); }));
    EXPECT_TRUE (guitest::waitUntil ("the bell to go dark with its panel", [&]
                                     { return !window().notificationsButton.getToggleState(); }));
    EXPECT_FALSE (window().notificationsButton.getToggleState()) << "dark again with the panel gone";
}

TEST_F (PluginWindowPanels, TheAboutItemShowsTheBoxUntilTheFirstClickOutsideTheLogo)
{
    auto& about = window().aboutWindow;
    EXPECT_FALSE (about.isVisible());

    chooseOption ({TopBarTexts::about});
    ASSERT_TRUE (paneltest::waitUntilShown (about, [&]
                                            { return about.isFading(); }));
    // The box leaves 120 units on each side: 120 + 240 + 120 = 480, the window width.
    EXPECT_EQ (about.getPanelBounds(), juce::Rectangle<int> (120, 119, 240, 360));

    // (240, 150) lies inside the box, whose top is at y 119. The click is counted as an egg click
    // rather than closing the box.
    clickWindowAt ({240, 150});
    EXPECT_TRUE (about.isVisible()) << "the logo band counts, it does not hide";
    EXPECT_EQ (about.getEggClicks(), 1);
    // (40, 300) lies left of the box's edge at x 120, so this click closes it.
    clickWindowAt ({40, 300});
    EXPECT_TRUE (paneltest::fadesOut (about, [&]
                                      { return about.isFading(); }));
}

TEST_F (PluginWindowPanels, ScreenshotsOfTheEditorWithOneNoticeAndWithTheAboutBox)
{
    // One record with a title, text, link and badge name makes a single notice row, opened without
    // pressing the bell.
    window().showNotificationRows ({tavrin::NotificationRecord{"New Version Available: v.1.2.0", "Log in to your account to download the new version.", "#", "update-badge"}});
    auto& panel = window().notificationWindow;
    ASSERT_TRUE (paneltest::waitUntilShown (panel, [&]
                                            { return panel.isFading(); }));
    // The snapshot covers the whole editor, including its children, at twice the size.
    EXPECT_TRUE (guitest::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f), "editor-notification-panel"));

    // The notification panel must have faded out before the about box opens, so the second
    // screenshot holds only the box.
    clickWindowAt ({240, 400});
    ASSERT_TRUE (paneltest::fadesOut (panel, [&]
                                      { return panel.isFading(); }));

    window().showAboutWindow();
    auto& about = window().aboutWindow;
    ASSERT_TRUE (paneltest::waitUntilShown (about, [&]
                                            { return about.isFading(); }));
    EXPECT_TRUE (guitest::saveScreenshot (editor->createComponentSnapshot (editor->getLocalBounds(), true, 2.0f), "editor-about-box"));
}
