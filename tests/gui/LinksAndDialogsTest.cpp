#include "DesktopSaveDialog.h"
#include "Dialogs.h"
#include "GuiTestSupport.h"
#include "ScopedEnvironment.h"
#include "TempDataFolder.h"
#include "LinkLauncher.h"
#include "NotificationList.h"
#include "TavrinLookAndFeel.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>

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

namespace
{
/** A window on the desktop, the size of the panel, with a button where a box's dimming lies. */
struct BoxParent
{
    BoxParent()
    {
        window->setBounds (0, 0, 480, 595);
        button.setBounds (10, 10, 100, 40);
        button.onClick = [this]
        { ++buttonClicks; };
        window->addAndMakeVisible (button);
        window->addToDesktop (0);
        window->setVisible (true);
    }

    ~BoxParent() { button.onClick = nullptr; }

    /** A press and release through the window's peer, as from a real mouse. */
    void clickAt (juce::Point<int> point)
    {
        const auto time = juce::Time::currentTimeMillis();
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point.toFloat(), juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, time);
        window->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, point.toFloat(), juce::ModifierKeys(), 0.0f, 0.0f, time + 10);
        guitest::pumpFor (20);
    }

    /** A key as an X KeyPress on the window hands it on: to the window's peer, which gives it to
        whatever component it takes for the focused one, whether the window holds the X focus or
        not (X sends keys to the window under the pointer inside the focused one). */
    void press (const juce::KeyPress& key)
    {
        ASSERT_NE (guitest::currentDialogBox(), nullptr);
        window->getPeer()->handleKeyPress (key);
        guitest::pumpFor (20);
    }

    /** What a window does when the desktop takes its X focus away and gives it back: at the
        loss it notes the focused component, and at the gain it gives the focus back to that one,
        even when another has taken it meanwhile. */
    void loseFocus() { window->getPeer()->handleFocusLoss(); }

    /** Gives the button the focus; on a display shared with other test processes, their windows
        may take the X focus meanwhile, and then it is asked again. */
    testing::AssertionResult focusButton()
    {
        return guitest::waitUntil ("the panel's button to take the focus", [this]
                                   {
                                       button.grabKeyboardFocus();
                                       return button.hasKeyboardFocus (false); });
    }
    void regainFocus()
    {
        window->getPeer()->handleFocusGain();
        guitest::pumpFor (20);
    }

    /** Whether no component of the window but the box (or its field) would take a key: JUCE
        hands keys to the focused component first. */
    bool isFocusWithBoxOrNowhere (juce::Component& box) const
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == nullptr || focused == &box || box.isParentOf (focused) || !window->isParentOf (focused);
    }

    void clickKey (const juce::String& text)
    {
        auto* key = guitest::currentDialogBox()->findButton (text);
        clickAt (window->getLocalArea (key, key->getLocalBounds()).getCentre());
    }

    std::unique_ptr<juce::Component> window = std::make_unique<juce::Component>();
    juce::TextButton button;
    int buttonClicks = 0;
};
} // namespace

TEST (Dialogs, EachBoxAnswersItsKeysOnceInsideItsParentAndIsNeverModal)
{
    struct Case
    {
        const char* what;
        bool hasCancel;
        std::function<void (BoxParent&)> answer;
        int calls;
        /** The panel's button had the focus, the window lost it before the box opened and got it
            back with the box open. */
        bool isFocusRestored = false;
    };
    const Case cases[] = {
        {"question, OK key", true, [] (BoxParent& p)
         { p.clickKey ("OK"); },
         1},
        {"question, Return", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1},
        {"question, Cancel key", true, [] (BoxParent& p)
         { p.clickKey ("Cancel"); },
         0},
        {"question, Escape", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::escapeKey)); },
         0},
        {"message, Return", false, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         0},
        {"message, Escape", false, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::escapeKey)); },
         0},
        {"message, OK key", false, [] (BoxParent& p)
         { p.clickKey ("OK"); },
         0},
        {"question, Return, the focus back on the panel's button", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::returnKey)); },
         1, true},
        {"question, Escape, the focus back on the panel's button", true, [] (BoxParent& p)
         { p.press (juce::KeyPress (juce::KeyPress::escapeKey)); },
         0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BoxParent parent;
        int calls = 0;

        if (c.isFocusRestored)
        {
            ASSERT_TRUE (parent.focusButton());
            parent.loseFocus();
        }

        const auto box = c.hasCancel ? tavrin::Dialogs::confirm (parent.window.get(), "Delete Preset", "Are you sure you want to delete Warm?", [&]
                                                                 { ++calls; })
                                     : tavrin::Dialogs::showMessage (parent.window.get(), "Error", "Something went wrong");
        ASSERT_NE (box.getComponent(), nullptr);
        auto* dialog = guitest::currentDialogBox();
        ASSERT_EQ (dialog, box.getComponent());
        EXPECT_EQ (dialog->getParentComponent(), parent.window.get());
        EXPECT_EQ (dialog->getBounds(), parent.window->getLocalBounds()) << "the dimming covers the parent";
        EXPECT_EQ (dialog->findButton ("Cancel") != nullptr, c.hasCancel);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

        if (c.isFocusRestored)
            parent.regainFocus();

        EXPECT_TRUE (guitest::waitUntil ("no component under the box to take the keys", [&]
                                         { return parent.isFocusWithBoxOrNowhere (*dialog); }));

        if (&c == cases)
            guitest::saveScreenshot (guitest::snapshot (*parent.window), "confirm-dialog");

        // A click beside the plate reaches nothing under it, and the box stays.
        parent.clickAt (parent.button.getBounds().getCentre());
        EXPECT_EQ (parent.buttonClicks, 0);
        EXPECT_EQ (guitest::currentDialogBox(), dialog);

        c.answer (parent);
        EXPECT_EQ (box.getComponent(), nullptr) << "the box has gone";
        EXPECT_EQ (calls, c.calls);
        parent.clickAt (parent.button.getBounds().getCentre());
        EXPECT_EQ (parent.buttonClicks, 1) << "the parent takes clicks again";
        EXPECT_EQ (calls, c.calls) << "once";
    }
}

TEST (Dialogs, TheNameBoxTakesTheKeyboardAndHandsOverWhatWasTyped)
{
    struct Case
    {
        const char* what;
        bool isOk;
        /** As in the question's cases: the window got the focus back with the box open. */
        bool isFocusRestored;
    };
    const Case cases[] = {{"Return", true, false}, {"Escape", false, false}, {"Return, the focus back on the panel's button", true, true}};

    for (const auto& [what, isOk, isFocusRestored] : cases)
    {
        SCOPED_TRACE (what);
        BoxParent parent;
        juce::StringArray entered;

        if (isFocusRestored)
        {
            ASSERT_TRUE (parent.focusButton());
            parent.loseFocus();
        }

        tavrin::Dialogs::enterText (parent.window.get(), "Save Preset", "Enter a name for the preset:", "Warm", "Save", [&] (const juce::String& text)
                                    { entered.add (text); });
        auto* box = guitest::currentDialogBox();
        ASSERT_NE (box, nullptr);
        ASSERT_NE (box->getTextField(), nullptr);

        if (isFocusRestored)
            parent.regainFocus();

        EXPECT_TRUE (guitest::waitUntil ("no component under the box to take the keys", [&]
                                         { return parent.isFocusWithBoxOrNowhere (*box); }));
        EXPECT_EQ (box->getTextField()->getText(), juce::String ("Warm"));
        EXPECT_NE (box->findButton ("Save"), nullptr);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

        // The offered name is selected: typing replaces it.
        for (const auto character : juce::String ("Dark"))
            parent.press (juce::KeyPress (character, {}, character));

        if (isOk && !isFocusRestored)
            guitest::saveScreenshot (guitest::snapshot (*parent.window), "name-box");

        parent.press (juce::KeyPress (isOk ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        EXPECT_EQ (guitest::currentDialogBox(), nullptr);
        EXPECT_EQ (entered, isOk ? juce::StringArray ("Dark") : juce::StringArray());
    }
}

TEST (Dialogs, ABoxGoesWithItsParentAndCallsNothing)
{
    int calls = 0;
    BoxParent parent;
    const auto question = tavrin::Dialogs::confirm (parent.window.get(), "Delete Preset", "Are you sure you want to delete Warm?", [&]
                                                    { ++calls; });
    const auto name = tavrin::Dialogs::enterText (parent.window.get(), "Save Preset", "Name:", "Warm", "Save", [&] (const juce::String&)
                                                  { ++calls; });
    ASSERT_NE (question.getComponent(), nullptr);
    ASSERT_NE (name.getComponent(), nullptr);
    parent.window->setVisible (false);
    EXPECT_FALSE (question->isShowing()) << "it hides with its parent";
    parent.window.reset();

    EXPECT_EQ (question.getComponent(), nullptr);
    EXPECT_EQ (name.getComponent(), nullptr);
    guitest::pumpFor (20);
    EXPECT_EQ (calls, 0);

    // Closed by its owner: nothing runs either.
    BoxParent other;
    const auto closed = tavrin::Dialogs::confirm (other.window.get(), "Delete Preset", "Sure?", [&]
                                                  { ++calls; });
    tavrin::Dialogs::close (closed);
    EXPECT_EQ (closed.getComponent(), nullptr);
    tavrin::Dialogs::close (closed);
    EXPECT_EQ (calls, 0);
}

namespace
{
/** How long a process that a fake dialog program leaves behind lives: past the wait for any
    answer, so that an answer that waited for it comes too late. */
constexpr int leftBehindSeconds = waitDeadlineMs / 1000 + 15;

/** A stand-in for zenity, alone on PATH: it writes its arguments, one a line, to a file and its
    pid to another, then answers with the bytes of a third file and the exit code of a fourth (or
    sleeps when that reads "sleep", and sleeps deaf to SIGTERM when it reads "ignore-term"), so a
    test decides the reply byte by byte. Told to, it first leaves a process behind that holds
    its output open and sleeps. */
class FakeDialogProgram
{
public:
    FakeDialogProgram()
        : bin (data.get() / "bin"), path ("PATH", bin.c_str()), kde ("KDE_FULL_SESSION", nullptr)
    {
        std::filesystem::create_directories (bin);
        const auto script = bin / "zenity";
        std::ofstream (script) << "#!/bin/sh\n"
                               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << file ("arguments") << "'\n"
                               << "code=$(/bin/cat '" << file ("code") << "')\n"
                               << "[ \"$code\" = ignore-term ] && trap '' TERM\n"
                               << "echo $$ > '" << file ("pid.new") << "' && /bin/mv '" << file ("pid.new") << "' '" << file ("pid") << "'\n"
                               << "case \"$code\" in sleep|ignore-term) exec /bin/sleep 60 ;; esac\n"
                               << "if [ -e '" << file ("leave-behind") << "' ]; then /bin/sleep " << leftBehindSeconds << " & echo $! > '" << file ("left-behind") << "'; fi\n"
                               << "/bin/cat '" << file ("reply") << "'\n"
                               << "exit $code\n";
        std::filesystem::permissions (script, std::filesystem::perms::owner_all);
    }

    void leaveAProcessBehind() { std::ofstream (file ("leave-behind")) << "yes"; }

    /** The pid of the program last started (once it has written it), or 0; forgetPid clears it. */
    pid_t pid() const { return readPid ("pid"); }
    void forgetPid() const { std::filesystem::remove (file ("pid")); }

    /** The process the program left behind, or 0. */
    pid_t processLeftBehind() const { return readPid ("left-behind"); }

    void answer (const std::string& reply, const std::string& exitCode)
    {
        std::ofstream (file ("reply"), std::ios::binary) << reply;
        std::ofstream (file ("code")) << exitCode;
    }

    juce::StringArray arguments() const
    {
        juce::StringArray lines;
        lines.addLines (juce::File (file ("arguments")).loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    std::string folder() const { return data.get().string(); }

private:
    std::string file (const char* name) const { return (data.get() / name).string(); }

    pid_t readPid (const char* name) const
    {
        std::ifstream in (file (name));
        pid_t pid = 0;
        return in >> pid ? pid : 0;
    }

    TempDataFolder data;
    std::filesystem::path bin;
    ScopedEnvironment path, kde;
};
} // namespace

TEST (DesktopSaveDialog, TheProgramsReplyCountsOnlyAsOneAbsolutePathInStrictUtf8)
{
    FakeDialogProgram program;
    ASSERT_TRUE (tavrin::DesktopSaveDialog::isAvailable());
    const auto folder = program.folder();

    struct Case
    {
        const char* what;
        std::string reply, exitCode;
        std::string expected; // empty: no file
        bool isUnusable;
    };
    const Case cases[] = {
        {"a path", folder + "/Bright.zbp\n", "0", folder + "/Bright.zbp", false},
        {"a path without the newline", folder + "/Dark", "0", folder + "/Dark", false},
        {"a byte E0", folder + "/Br\xe0ght.zbp\n", "0", "", true},
        {"an overlong slash", folder + "/a\xc0\xaf..\xc0\xaf" + "b.zbp\n", "0", "", true},
        {"a relative path", "Bright.zbp\n", "0", "", true},
        {"two lines", folder + "/a.zbp\n" + folder + "/b.zbp\n", "0", "", true},
        {"cancelled", "", "1", "", false},
        {"an error after a reply", folder + "/Bright.zbp\n", "255", "", false},
        {"a reply longer than the bound and the pipe", folder + "/" + std::string (2 * tavrin::DesktopSaveDialog::maxReplyBytes, 'a') + "\n", "0", "", true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        program.answer (c.reply, c.exitCode);
        tavrin::DesktopSaveDialog dialog;
        int calls = 0;
        juce::File chosen ("/not/called");
        bool isUnusable = false;

        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (folder + "/Warm.zbp"), "*.zbp", [&] (const juce::File& file, bool wasReplyUnusable)
                                    {
                                        ++calls;
                                        chosen = file;
                                        isUnusable = wasReplyUnusable; }));
        ASSERT_TRUE (guitest::pumpUntil ([&calls]
                                         { return calls > 0; },
                                         30000));
        guitest::pumpFor (tavrin::DesktopSaveDialog::pollMs * 2);

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (chosen.getFullPathName(), juce::String (c.expected));
        EXPECT_EQ (isUnusable, c.isUnusable);
        EXPECT_FALSE (dialog.isShowing());
    }

    const juce::StringArray expected{"--file-selection", "--save", "--confirm-overwrite", "--title=Save Preset", "--file-filter=*.zbp", juce::String ("--filename=" + folder + "/Warm.zbp")};
    EXPECT_EQ (program.arguments(), expected) << "no shell, the starting file given whole";
}

TEST (DesktopSaveDialog, EndsTheProgramAndCallsNothingWhenDestroyedOrLaunchedAgain)
{
    FakeDialogProgram program;
    program.answer ("", "sleep");
    int calls = 0;
    const auto count = [&calls] (const juce::File&, bool)
    { ++calls; };

    {
        tavrin::DesktopSaveDialog dialog;
        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        EXPECT_TRUE (dialog.isShowing());
        guitest::pumpFor (tavrin::DesktopSaveDialog::pollMs * 2);

        program.answer (program.folder() + "/Again.zbp\n", "0");
        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        ASSERT_TRUE (guitest::pumpUntil ([&calls]
                                         { return calls > 0; },
                                         30000));
        EXPECT_EQ (calls, 1) << "only the second dialog answers";
        EXPECT_TRUE (program.arguments().contains ("--filename=" + juce::String (program.folder()) + "/")) << "a folder is opened with no name filled in";

        program.answer ("", "sleep");
        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        guitest::pumpFor (tavrin::DesktopSaveDialog::pollMs * 2);
    }

    guitest::pumpFor (tavrin::DesktopSaveDialog::pollMs * 3);
    EXPECT_EQ (calls, 1);
}

namespace
{
enum class ChildState
{
    running,
    zombie,
    reaped
};

/** Where a child of this process stands; looking reaps nothing. */
ChildState childState (pid_t pid)
{
    siginfo_t info{};

    if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    {
        EXPECT_EQ (errno, ECHILD);
        return ChildState::reaped;
    }
    return info.si_pid == 0 ? ChildState::running : ChildState::zombie;
}

/** True while a process (anyone's) exists and has not ended. */
bool isAlive (pid_t pid)
{
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    const std::string stat ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto nameEnd = stat.rfind (')');
    return pid > 0 && nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'Z' && stat[nameEnd + 2] != 'X';
}
} // namespace

TEST (DesktopSaveDialog, TheAnswerArrivesWhileAProcessTheProgramLeftBehindStillHoldsItsOutput)
{
    FakeDialogProgram program;
    program.leaveAProcessBehind();
    program.answer (program.folder() + "/Kept.zbp\n", "0");
    tavrin::DesktopSaveDialog dialog;
    int calls = 0;
    juce::File chosen;
    bool wasLeftBehindAlive = false;

    ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", [&] (const juce::File& file, bool)
                                {
                                    ++calls;
                                    chosen = file;
                                    wasLeftBehindAlive = isAlive (program.processLeftBehind()); }));
    const auto answered = guitest::waitUntil ("the answer", [&calls]
                                              { return calls > 0; });
    const auto leftBehind = program.processLeftBehind();

    if (leftBehind > 0)
        ::kill (leftBehind, SIGKILL);

    ASSERT_TRUE (answered);
    ASSERT_GT (leftBehind, 0);
    EXPECT_TRUE (wasLeftBehindAlive) << "the answer came only once the process left behind had ended";
    EXPECT_EQ (chosen.getFullPathName(), juce::String (program.folder() + "/Kept.zbp"));
    EXPECT_FALSE (dialog.isShowing());
}

TEST (DesktopSaveDialog, EndingADialogLeavesItsProgramToEndAndReapsItEvenWhenItIgnoresTerm)
{
    struct Case
    {
        const char* what;
        const char* behaviour;
        bool isLaunchedAgain; // else destroyed
    };
    const Case cases[] = {
        {"destroyed, the program ends on SIGTERM", "sleep", false},
        {"destroyed, the program ignores SIGTERM", "ignore-term", false},
        {"launched again, the program ends on SIGTERM", "sleep", true},
        {"launched again, the program ignores SIGTERM", "ignore-term", true},
    };
    FakeDialogProgram program;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        program.answer ("", c.behaviour);
        program.forgetPid();
        int calls = 0;
        const auto count = [&calls] (const juce::File&, bool)
        { ++calls; };
        auto dialog = std::make_unique<tavrin::DesktopSaveDialog>();

        ASSERT_TRUE (dialog->launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        ASSERT_TRUE (guitest::waitUntil ("the program to start", [&program]
                                         { return program.pid() > 0; }));
        const auto pid = program.pid();

        if (c.isLaunchedAgain)
        {
            program.answer ("", "1");
            ASSERT_TRUE (dialog->launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        }
        else
        {
            dialog.reset();
        }

        // Only a timer after the grace kills a program deaf to SIGTERM: ending it waited for nothing.
        if (c.behaviour == std::string ("ignore-term"))
        {
            EXPECT_TRUE (childState (pid) == ChildState::running) << "the program was waited for until it had gone";
        }

        EXPECT_TRUE (guitest::waitUntil ("the ended program to be reaped", [pid]
                                         { return childState (pid) == ChildState::reaped; }));

        if (c.isLaunchedAgain)
        {
            EXPECT_TRUE (guitest::waitUntil ("the second dialog's answer", [&calls]
                                             { return calls > 0; }));
        }

        EXPECT_EQ (calls, c.isLaunchedAgain ? 1 : 0) << "only a dialog still running answers";
    }
}

TEST (DesktopSaveDialog, WithoutEitherProgramOnPathNoneIsAvailable)
{
    TempDataFolder data;
    const ScopedEnvironment path ("PATH", data.get().c_str());
    EXPECT_FALSE (tavrin::DesktopSaveDialog::isAvailable());

    tavrin::DesktopSaveDialog dialog;
    EXPECT_FALSE (dialog.launch ("Save Preset", juce::File (data.get().string()), "*.zbp", [] (const juce::File&, bool) {}));
    EXPECT_FALSE (dialog.isShowing());
}
