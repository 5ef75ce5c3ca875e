/*
 * Drives the built plug-in's editor through an EditorSession on a private X display and checks
 * what a host sees. It covers the window size taken from a stored scale, and the begin, automate
 * and end gestures sent by clicks, drags, double-clicks, Alt-clicks and wheel notches. It also
 * checks that host-set values redraw the panel without coming back as gestures, that repeated open
 * and close under audio and automation does not fail, and that settings files are rewritten only
 * when a setting changes. The EditorHost fixture opens and draws one editor per test, then clears
 * the gestures recorded while it opened, so each test sees only those its own actions cause.
 */
#include "EditorSession.h"
#include "HostFixture.h"
#include "PanelActions.h"
#include "PrivateXDisplay.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

namespace
{
/** The per-product settings file of the plug-in, as a user's earlier session left it. */
void storeWindowScale (const TempDataFolder& folder, double scale)
{
    // The plug-in reads its per-product settings from this folder under the temporary data folder;
    // create_directories makes every missing level, so a fresh folder works.
    const auto dir = folder.get() / "Zembrot" / "Settings";
    std::filesystem::create_directories (dir);
    // The scale uses the stream's default double formatting, so 0.75 is written as "0.75" and 1.0
    // as "1". The temporary ofstream is flushed and closed at the end of the statement, before any
    // plug-in is loaded.
    std::ofstream (dir / "Quavel.zbs") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quavel_GLOBAL_SETTINGS WindowSize=\"" << scale << "\"/>\n";
}

// Appends each gesture's own text followed by "; ", so a wrong sequence shows whole in a failure
// message; an empty list gives an empty string.
std::string describe (const std::vector<EditorGesture>& gestures)
{
    std::string text;
    for (const auto& g : gestures)
        text += g.describe() + "; ";
    return text;
}

/** What a rewrite changes: the file's inode (a save puts a new file in its place) and bytes. */
struct FileState
{
    // Stays 0 when stat fails, as for a file that does not exist yet.
    ino_t inode = 0;
    std::string bytes;

    // Both inode and bytes must match, so a save that writes identical bytes into a new file still
    // counts as a change.
    bool operator== (const FileState& other) const { return inode == other.inode && bytes == other.bytes; }

    // Reads the whole file in binary along with its inode. A missing file gives inode 0 and no
    // bytes, so two reads of a missing file compare equal.
    static FileState of (const std::filesystem::path& path)
    {
        struct stat status = {};
        std::ifstream in (path, std::ios::binary);
        return {::stat (path.c_str(), &status) == 0 ? status.st_ino : 0, {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()}};
    }
};

/** Panel points at 100 %: a band label, a knob's face. */
constexpr int band500X = 206, band500Y = 184;
constexpr int inputKnobX = 58, inputKnobY = 100;

/** The CIRCUIT label, and a point of the "Oversampling" box left of its switch. */
constexpr int circuitLabelX = 250, circuitLabelY = 512;
constexpr int oversamplingBoxX = 335, oversamplingBoxY = 137;

/** Whether the last gesture the host heard is an end edit: a click or a drag is over. */
bool isEndedGesture (const std::vector<EditorGesture>& gestures)
{
    // False on an empty list, so a wait on it cannot end before any gesture arrives; only the last
    // entry counts.
    return !gestures.empty() && gestures.back().kind == EditorGesture::Kind::end;
}

/** The number of pixels that differ between two captures inside a rectangle. */
int changedPixels (const EditorImage& a, const EditorImage& b, int x0, int y0, int w, int h)
{
    // Counts the differing pixels in columns x0 to x0+w-1 and rows y0 to y0+h-1. The count is at
    // most w*h, for example 5244 for the 76×69 rectangle used below.
    int changed = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            changed += a.pixel (x, y) != b.pixel (x, y) ? 1 : 0;
    return changed;
}
} // namespace

class EditorHost : public HostTest
{
protected:
    void SetUp() override
    {
        std::string error;
        // The display must be set up before anything opens a window; the error string says why it
        // could not be.
        ASSERT_TRUE (usePrivateXDisplay (error)) << error;
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        session = std::make_unique<EditorSession> (*plugin);
        ASSERT_TRUE (session->open()) << session->error();
        // Waiting for the first draw means every test starts from a panel that is on screen.
        ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
        // Gestures recorded while the editor opened are dropped, so gesture counts in the tests
        // start at zero.
        session->clearGestures();
    }

    void TearDown() override
    {
        // The session was made from *plugin, so it goes first and the editor is gone before the
        // plug-in it was opened on.
        session.reset();
        plugin.reset();
    }

    std::unique_ptr<Vst2Plugin> plugin;
    std::unique_ptr<EditorSession> session;
};

TEST (EditorHostScale, OpensAtTheStoredScaleWithTheTableSize)
{
    struct Case
    {
        double scale;
        int width, height;
    };
    // Each size is the 100 % size of 480×595 times the scale, with fractions dropped: 0.75 gives
    // 360×446.25, which becomes 446, and 1.5 gives 720×892.5, which becomes 892.
    const Case cases[] = {{0.75, 360, 446}, {1.0, 480, 595}, {1.5, 720, 892}};
    std::string error;
    ASSERT_TRUE (usePrivateXDisplay (error)) << error;
    // The private display ends with its last connection: one instance keeps it up between cases.
    auto keeper = openPlugin();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // Each case gets a fresh data folder, so one case's stored scale cannot reach the next.
        TempDataFolder folder;
        storeWindowScale (folder, c.scale);
        // The plug-in is loaded only after the settings file has been written.
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        {
            // Scoped so the editor closes before the plug-in is reset.
            EditorSession session (*plugin);
            ASSERT_TRUE (session.open()) << session.error();
            ASSERT_TRUE (session.waitUntilDrawn()) << session.error();
            // Both the size the plug-in reports and the real X window size must match the table.
            EXPECT_EQ (session.editorWidth(), c.width);
            EXPECT_EQ (session.editorHeight(), c.height);
            int w = 0, h = 0;
            ASSERT_TRUE (session.windowSize (w, h));
            EXPECT_EQ (w, c.width);
            EXPECT_EQ (h, c.height);
        }
        plugin.reset();
    }
}

TEST_F (EditorHost, AClickOnABandLabelIsOneGestureWithTheBandsValue)
{
    ASSERT_TRUE (session->click (band500X, band500Y)) << session->error();
    EXPECT_TRUE (session->waitFor ("the click's gesture to end", [&]
                                   { return isEndedGesture (session->gestures()); }))
        << session->error();
    const auto gestures = session->gestures();
    // Exactly three gestures: a begin, one automate and an end.
    ASSERT_EQ (gestures.size(), 3u) << describe (gestures);
    EXPECT_EQ (gestures[0].describe(), "begin 0");
    EXPECT_EQ (gestures[1].kind, EditorGesture::Kind::automate);
    EXPECT_EQ (gestures[1].index, HostIndex::frequency);
    // The value sent to the host and the value the plug-in then holds must be the same 0.5.
    EXPECT_FLOAT_EQ (gestures[1].value, 0.5f);
    EXPECT_EQ (gestures[2].describe(), "end 0");
    EXPECT_FLOAT_EQ (plugin->getParameter (HostIndex::frequency), 0.5f);
}

TEST_F (EditorHost, AKnobDragIsBeginValuesEnd)
{
    // Drags 50 pixels straight up from the knob's face.
    ASSERT_TRUE (session->drag (inputKnobX, inputKnobY, inputKnobX, inputKnobY - 50)) << session->error();
    EXPECT_TRUE (session->waitFor ("the drag's gesture to end", [&]
                                   { return isEndedGesture (session->gestures()); }))
        << session->error();
    const auto gestures = session->gestures();
    // A drag may send any number of automate values between its begin and end, so only a lower
    // bound is checked.
    ASSERT_GE (gestures.size(), 3u) << describe (gestures);
    EXPECT_EQ (gestures.front().describe(), "begin " + std::to_string (HostIndex::input));
    EXPECT_EQ (gestures.back().describe(), "end " + std::to_string (HostIndex::input));
    for (size_t i = 1; i + 1 < gestures.size(); ++i)
    {
        EXPECT_EQ (gestures[i].kind, EditorGesture::Kind::automate) << describe (gestures);
        EXPECT_EQ (gestures[i].index, HostIndex::input);
    }
    // The upward drag must leave the Input value above 0.5.
    EXPECT_GT (plugin->getParameter (HostIndex::input), 0.5f);
}

TEST_F (EditorHost, AHostValueShowsOnThePanelWithoutAnAutomateCallBack)
{
    // The reference capture is taken before the host changes any value.
    const auto before = session->capture();
    plugin->setParameter (HostIndex::input, 1.0f);
    plugin->setParameter (HostIndex::frequency, 0.9f);
    EXPECT_TRUE (session->waitFor ("both knobs to turn on the panel", [&]
                                   {
                                       const auto now = session->capture();
                                       // The two rectangles around the Input and Frequency knobs
                                       // need more than 50 and more than 500 changed pixels.
                                       return changedPixels (before, now, 20, 63, 76, 69) > 50 && changedPixels (before, now, 110, 188, 261, 258) > 500; }))
        << session->error();
    const auto after = session->capture();

    EXPECT_GT (changedPixels (before, after, 20, 63, 76, 69), 50) << "the Input knob turned";
    EXPECT_GT (changedPixels (before, after, 110, 188, 261, 258), 500) << "the Frequency knob turned";
    // Values set by the host must not come back to it as gestures.
    EXPECT_TRUE (session->gestures().empty()) << describe (session->gestures());
}

TEST_F (EditorHost, OpensAndClosesTwentyTimesWhileAudioRunsAndEveryParameterIsAutomated)
{
    // Audio and automation keep running through all twenty closes and opens.
    session->startAudio();
    session->startAutomation();

    for (int i = 0; i < 20; ++i)
    {
        SCOPED_TRACE (i);
        session->close();
        ASSERT_TRUE (session->open()) << session->error();
        // Each reopened editor is pumped before the next close, so every close meets an editor
        // that has started running.
        ASSERT_TRUE (session->pumpFor (60)) << session->error();
    }

    session->stopAutomation();
    session->stopAudio();
    // hasFailed reports any failure seen during the whole loop, not only the last round.
    EXPECT_FALSE (session->hasFailed()) << session->error();
}

TEST_F (EditorHost, AnEditorOpenedAgainWhileABrightnessPassRunsShowsTheNewBrightness)
{
    const auto before = session->capture();
    ASSERT_TRUE (PanelActions::chooseBrightness (*session, 1.0, 0)) << session->error();
    // Closed and opened again at once: the new panel is built while the pass still runs.
    session->close();
    ASSERT_TRUE (session->open()) << session->error();
    // Passes once more than a twentieth of the panel differs from the earlier capture; at the
    // 480×595 size of 100 %, that is more than 14 280 pixels.
    EXPECT_TRUE (session->pumpUntil ([&]
                                     { return session->capture().countDifferentPixels (before, 8) > before.width * before.height / 20; }))
        << "the panel shows the new brightness";
}

TEST_F (EditorHost, ADoubleClickOrAnAltClickResetsAKnobToItsDefaultInOneGesture)
{
    // A fresh instance holds the defaults; the knob is built after the host moved the value.
    const float defaultValue = plugin->getParameter (HostIndex::input);
    // The host value lies on the other side of 0.5 from the default, so the reset always moves the
    // knob: a default of 0.3 gives 0.9.
    const float hostValue = defaultValue > 0.5f ? 0.1f : 0.9f;
    const auto input = std::to_string (HostIndex::input);

    struct Case
    {
        const char* what;
        std::function<bool()> reset;
    };
    const Case cases[] = {
        {"double-click", [this]
         { return session->doubleClick (inputKnobX, inputKnobY); }},
        {"Alt-click", [this]
         { return session->click (inputKnobX, inputKnobY, EditorSession::Button::left, EditorSession::alt); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        session->close();
        // The value is set while the editor is closed, so the reopened knob is built at the host's
        // value rather than at the default.
        plugin->setParameter (HostIndex::input, hostValue);
        ASSERT_TRUE (session->open()) << session->error();
        ASSERT_TRUE (session->pumpFor (300)) << session->error();
        // Drops the gestures recorded while the editor reopened.
        session->clearGestures();

        ASSERT_TRUE (c.reset()) << session->error();
        EXPECT_TRUE (session->pumpUntil ([&]
                                         { return session->gestures().size() >= 3; }));
        session->pumpFor (600); // past the double-click time: nothing more comes

        const auto gestures = session->gestures();
        // Exactly three gestures: a double-click must not also send a single click's gesture.
        ASSERT_EQ (gestures.size(), 3u) << describe (gestures);
        EXPECT_EQ (gestures[0].describe(), "begin " + input);
        EXPECT_EQ (gestures[1].kind, EditorGesture::Kind::automate);
        EXPECT_EQ (gestures[1].index, HostIndex::input);
        // The automate must carry the default that was read before any change.
        EXPECT_FLOAT_EQ (gestures[1].value, defaultValue);
        EXPECT_EQ (gestures[2].describe(), "end " + input);
        EXPECT_FLOAT_EQ (plugin->getParameter (HostIndex::input), defaultValue);
    }
}

TEST_F (EditorHost, EveryWheelNotchOnTheOversamplingBoxIsOneStep)
{
    ASSERT_TRUE (session->click (circuitLabelX, circuitLabelY)) << session->error();
    ASSERT_TRUE (session->pumpFor (200)) << session->error();
    // After the click, Oversampling must be at its first item, which is where the cases start
    // counting.
    ASSERT_FLOAT_EQ (plugin->getParameter (HostIndex::oversampling), oversamplingValue (0));

    struct Case
    {
        int notches; // positive: up, towards the first item
        int expectedIndex;
    };
    // Each case goes on from where the one before ended, never past either end.
    const Case cases[] = {{-1, 1}, {-2, 3}, {3, 0}, {-3, 3}, {2, 1}, {1, 0}};

    // From item 0 the cases go as follows: -1 gives 1, -2 gives 3, +3 gives 0, -3 gives 3, +2
    // gives 1 and +1 gives 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.notches) + " notches");
        // Cleared so each case's gestures are its own.
        session->clearGestures();
        ASSERT_TRUE (session->wheel (oversamplingBoxX, oversamplingBoxY, c.notches)) << session->error();
        const float expected = oversamplingValue (c.expectedIndex);
        EXPECT_TRUE (session->pumpUntil ([&]
                                         { return plugin->getParameter (HostIndex::oversampling) == expected; }));
        // A further pump catches any gesture that arrives late.
        session->pumpFor (100);

        // Each step is a whole gesture on "Oversampling"; the last value sent is the last step.
        const auto gestures = session->gestures();
        ASSERT_FALSE (gestures.empty());
        // Each step must send one whole triple, so the count must be a multiple of three.
        ASSERT_EQ (gestures.size() % 3, 0u) << describe (gestures);
        for (size_t i = 0; i < gestures.size(); i += 3)
        {
            EXPECT_EQ (gestures[i].describe(), "begin " + std::to_string (HostIndex::oversampling)) << describe (gestures);
            EXPECT_EQ (gestures[i + 1].kind, EditorGesture::Kind::automate) << describe (gestures);
            EXPECT_EQ (gestures[i + 1].index, HostIndex::oversampling) << describe (gestures);
            EXPECT_EQ (gestures[i + 2].describe(), "end " + std::to_string (HostIndex::oversampling)) << describe (gestures);
        }
        // The element at size-2 is the automate of the last triple, the value of the final step.
        EXPECT_FLOAT_EQ (gestures[gestures.size() - 2].value, expected) << describe (gestures);
        EXPECT_FLOAT_EQ (plugin->getParameter (HostIndex::oversampling), expected);
    }
}

using EditorHostSettings = HostTest;

TEST_F (EditorHostSettings, OpeningAndClosingTheEditorLeavesSettingsThatDidNotChangeAsTheyWere)
{
    std::string error;
    ASSERT_TRUE (usePrivateXDisplay (error)) << error;
    const auto settings = dataFolder.get() / "Zembrot" / "Settings";
    const auto product = settings / "Quavel.zbs";
    // The maker-wide file must stay untouched too, whether or not it exists.
    const auto makerWide = settings / "Zembrot.zbs";
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto session = std::make_unique<EditorSession> (*plugin);

    // A new instance in a new folder: the product's file is created empty, and the first close
    // writes the window's settings into it.
    ASSERT_TRUE (session->open()) << session->error();
    ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
    session->close();
    // The bytes are searched for the attribute rather than compared whole.
    ASSERT_NE (FileState::of (product).bytes.find ("WindowSize=\"1.0\""), std::string::npos) << FileState::of (product).bytes;

    // A choice in the options menu is written at once ("-30%", the first brightness).
    ASSERT_TRUE (session->open()) << session->error();
    ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
    // Snapshot of the file before the choice, taken so the file's replacement can be detected.
    const auto beforeTheChoice = FileState::of (product);
    ASSERT_TRUE (PanelActions::chooseBrightness (*session, 1.0, 0)) << session->error();
    ASSERT_TRUE (session->waitFor ("the brightness to reach the settings file", [&]
                                   { return FileState::of (product).bytes.find ("Brightness=\"-0.3\"") != std::string::npos; }))
        << FileState::of (product).bytes;
    // A save puts a new file in place of the old one, so the inode changes.
    EXPECT_NE (FileState::of (product).inode, beforeTheChoice.inode);

    const auto productWritten = FileState::of (product);
    const auto makerWideWritten = FileState::of (makerWide);
    // Compares both files' inodes and bytes with the state after the choice; the label names the
    // step that changed them.
    const auto expectUnchanged = [&] (const std::string& after)
    {
        EXPECT_TRUE (FileState::of (product) == productWritten) << after << ":\n"
                                                                << FileState::of (product).bytes << "\nwas\n"
                                                                << productWritten.bytes;
        EXPECT_TRUE (FileState::of (makerWide) == makerWideWritten) << after;
    };

    session->close();
    expectUnchanged ("the close after the choice");

    // Three plain open and close rounds with nothing chosen.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (session->open()) << session->error();
        ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
        session->close();
        expectUnchanged ("open and close " + std::to_string (i + 1));
    }

    // Open past the editor's save delay after a resize (1.5 s), so that its timer saves.
    ASSERT_TRUE (session->open()) << session->error();
    // 2500 is longer than the 1.5 s delay, so the editor's timer gets the chance to save.
    ASSERT_TRUE (session->pumpFor (2500)) << session->error();
    session->close();
    expectUnchanged ("an editor open past its save delay");

    // A host that closes the plug-in with the editor open.
    ASSERT_TRUE (session->open()) << session->error();
    ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
    session->forgetEditor();
    // The plug-in is closed while its editor is still open; the session and plug-in are then
    // destroyed before the files are compared.
    plugin->close();
    session.reset();
    plugin.reset();
    expectUnchanged ("effClose with the editor open");
}
