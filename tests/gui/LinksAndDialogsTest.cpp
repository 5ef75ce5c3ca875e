#include "Dialogs.h"
#include "GuiTestSupport.h"
#include "LinkLauncher.h"
#include "NotificationList.h"
#include "TavrinLookAndFeel.h"

namespace
{
/** A launcher whose process start is recorded instead of run: no browser starts in tests. */
struct RecordingLauncher
{
    RecordingLauncher()
    {
        launcher.startProcess = [this] (const juce::StringArray& arguments)
        {
            started.push_back (arguments);
            return true;
        };
    }

    tavrin::LinkLauncher launcher;
    std::vector<juce::StringArray> started;
};
} // namespace

TEST (LinkLauncher, OpensWebLinksAsOneArgumentOfXdgOpen)
{
    const char* links[] = {
        "https://example.com/news?id=3&lang=en#top",
        "http://127.0.0.1:8080/a_b-c~d/%20e",
        "HTTPS://EXAMPLE.COM",
    };

    for (const auto* link : links)
    {
        SCOPED_TRACE (link);
        RecordingLauncher recorder;
        EXPECT_TRUE (recorder.launcher.open (link));
        ASSERT_EQ (recorder.started.size(), 1u);
        EXPECT_EQ (recorder.started[0], juce::StringArray ({"xdg-open", link}));
    }
}

TEST (LinkLauncher, RefusesPlainHttpOnlyWhenToldTo)
{
    RecordingLauncher recorder;
    EXPECT_TRUE (recorder.launcher.canOpen ("http://example.com/"));
    recorder.launcher.httpsOnly = true;
    EXPECT_FALSE (recorder.launcher.canOpen ("http://example.com/"));
    EXPECT_FALSE (recorder.launcher.open ("http://example.com/"));
    EXPECT_TRUE (recorder.launcher.open ("https://example.com/"));
    EXPECT_FALSE (recorder.launcher.open ("https://example.com/`id`"));
    ASSERT_EQ (recorder.started.size(), 1u);
    EXPECT_EQ (recorder.started[0], juce::StringArray ({"xdg-open", "https://example.com/"}));
}

TEST (LinkLauncher, RefusesLocalProgramsShellTextAndOtherSchemes)
{
    const char* links[] = {
        "/usr/bin/xterm",
        "xterm",
        "file:///usr/bin/xterm",
        "https://example.com/\"; touch /tmp/quavel-owned; \"",
        "https://example.com/`touch /tmp/quavel-owned`",
        "https://example.com/$(id) x",
        "https://example.com/a|b",
        "https://exa\nmple.com",
        "mailto:someone@example.com",
        "javascript:alert(1)",
        "ftp://example.com/file",
        "https://",
        "https:///path-without-host",
        "http:example.com",
        "-https://example.com",
        "",
    };

    RecordingLauncher recorder;
    for (const auto* link : links)
    {
        SCOPED_TRACE (link);
        EXPECT_FALSE (tavrin::LinkLauncher::isOpenableLink (link));
        EXPECT_FALSE (recorder.launcher.open (link));
    }
    EXPECT_TRUE (recorder.started.empty());
    EXPECT_FALSE (tavrin::LinkLauncher::isOpenableLink ("https://example.com/" + juce::String::repeatedString ("a", 3000))) << "too long";
}

TEST (NotificationList, RowsOpenOnlyHttpsLinks)
{
    struct Case
    {
        const char* link;
        size_t expectedStarts;
    };
    const Case cases[] = {{"", 0}, {"#", 0}, {"https://example.com/update", 1}, {"/bin/sh", 0}, {"http://example.com/update", 0}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        tavrin::NotificationList list;
        auto& row = list.addEntry();
        row.setBounds (0, 0, 300, 64);
        row.link = c.link;

        std::vector<juce::StringArray> started;
        row.linkLauncher.startProcess = [&] (const juce::StringArray& arguments)
        {
            started.push_back (arguments);
            return true;
        };

        guitest::mouseDown (row, {10, 10});
        EXPECT_EQ (started.size(), c.expectedStarts);
    }
}

TEST (NotificationList, OnlyRowsBeforeTheLastHaveASeparatorAndHoverLightsARow)
{
    tavrin::TavrinLookAndFeel lookAndFeel;
    tavrin::NotificationList list;
    list.setLookAndFeel (&lookAndFeel);
    list.setBounds (0, 0, 300, 128);

    auto& first = list.addEntry();
    first.setBounds (0, 0, 300, 64);
    EXPECT_TRUE (first.isLast);

    auto& second = list.addEntry();
    second.setBounds (0, 64, 300, 64);
    EXPECT_FALSE (first.isLast) << "appending takes the flag";
    EXPECT_TRUE (second.isLast);
    first.content.append ("Update available", juce::Font (15.0f, juce::Font::bold), juce::Colour (0xFF202020));
    first.content.append ("\nVersion 1.1 is out.", juce::Font (14.0f), juce::Colour (0xFF202020));

    const auto firstImage = guitest::snapshot (first);
    EXPECT_GT (firstImage.getPixelAt (150, 61).getAlpha(), 0x60) << "separator at h - 3";
    EXPECT_NEAR (firstImage.getPixelAt (150, 61).getRed(), 0x20, 2);
    const auto secondImage = guitest::snapshot (second);
    EXPECT_EQ (secondImage.getPixelAt (150, 61).getAlpha(), 0) << "the last row has none";

    guitest::mouseEnter (first, {10, 10});
    EXPECT_TRUE (first.hovered);
    const auto hovered = guitest::snapshot (first);
    EXPECT_TRUE (guitest::colourNear (guitest::argbAt (hovered, 5, 40), 0xF2D5D5D5u));
    guitest::saveScreenshot (guitest::snapshot (list), "notification-rows");

    guitest::mouseExit (first, {10, 10});
    EXPECT_FALSE (first.hovered);
    list.setLookAndFeel (nullptr);
}

TEST (Dialogs, ConfirmCallsBackOnceForOkAndNeverForCancel)
{
    juce::Component window;
    window.setBounds (0, 0, 300, 200);
    window.addToDesktop (0);
    int calls = 0;

    tavrin::Dialogs::confirm (&window, "Delete Preset", "Are you sure you want to delete Warm?", [&]
                              { ++calls; });
    ASSERT_TRUE (guitest::closeAlertWindow (0));
    EXPECT_EQ (calls, 0) << "Cancel";

    tavrin::Dialogs::confirm (&window, "Delete Preset", "Are you sure you want to delete Warm?", [&]
                              { ++calls; });
    ASSERT_TRUE (guitest::pumpUntil ([]
                                     { return guitest::currentAlertWindow() != nullptr; }));
    auto* box = guitest::currentAlertWindow();
    EXPECT_EQ (box->getName(), juce::String ("Delete Preset"));
    guitest::saveScreenshot (guitest::snapshot (*box), "confirm-dialog");
    ASSERT_TRUE (guitest::closeAlertWindow (1));
    EXPECT_EQ (calls, 1) << "OK";
}

TEST (Dialogs, ConfirmDoesNothingOnceItsWindowIsGone)
{
    auto window = std::make_unique<juce::Component>();
    window->setBounds (0, 0, 300, 200);
    window->addToDesktop (0);
    int calls = 0;

    tavrin::Dialogs::confirm (window.get(), "Delete Preset", "Are you sure you want to delete Warm?", [&]
                              { ++calls; });
    ASSERT_TRUE (guitest::pumpUntil ([]
                                     { return guitest::currentAlertWindow() != nullptr; }));
    window.reset();

    ASSERT_TRUE (guitest::closeAlertWindow (1));
    EXPECT_EQ (calls, 0);
}
