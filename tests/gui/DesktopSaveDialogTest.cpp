/*
 * Tests DesktopSaveDialog, which runs an external file-chooser program found on PATH and calls
 * back once with the chosen file and an Answer. FakeDialogProgram is told each run's reply text
 * and exit behaviour, and reports the arguments, pid, open descriptors and signal masks that run
 * had. Each test launches a dialog, pumps the JUCE message loop until the callback arrives, and
 * checks the result. Launching again or destroying the dialog must end the running program and
 * silence its callback, and further tests check reaping, descriptor inheritance and the signal
 * state the program starts with.
 */
#include "DesktopSaveDialog.h"
#include "FakeDialogProgram.h"
#include "GuiTestSupport.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using Answer = tavrin::DesktopSaveDialog::Answer;

TEST (DesktopSaveDialog, TheProgramsReplyCountsOnlyAsOneAbsolutePathInStrictUtf8AndOnlyExitCodesZeroAndOneAsAnAnswer)
{
    FakeDialogProgram program;
    ASSERT_TRUE (tavrin::DesktopSaveDialog::isAvailable());
    const auto folder = program.folder();

    struct Case
    {
        const char* what;
        std::string reply, exitCode;
        std::string expected; // empty: no file
        Answer answer;
    };
    // A reply is used only with exit code 0, and only when it is one absolute path in valid UTF-8,
    // with or without a final newline. Exit 1 cancels even after a reply, exit 0 with no reply
    // also cancels, and any other code or a signal fails.
    const Case cases[] = {
        {"a path", folder + "/Bright.zbp\n", "0", folder + "/Bright.zbp", Answer::chosen},
        {"a path without the newline", folder + "/Dark", "0", folder + "/Dark", Answer::chosen},
        {"a byte E0", folder + "/Br\xe0ght.zbp\n", "0", "", Answer::unusableReply},
        {"an overlong slash", folder + "/a\xc0\xaf..\xc0\xaf" + "b.zbp\n", "0", "", Answer::unusableReply},
        {"a relative path", "Bright.zbp\n", "0", "", Answer::unusableReply},
        {"two lines", folder + "/a.zbp\n" + folder + "/b.zbp\n", "0", "", Answer::unusableReply},
        {"cancelled", "", "1", "", Answer::cancelled},
        {"cancelled after a reply", folder + "/Bright.zbp\n", "1", "", Answer::cancelled},
        {"no reply", "", "0", "", Answer::cancelled},
        {"an error after a reply", folder + "/Bright.zbp\n", "255", "", Answer::failed},
        {"an error", "", "2", "", Answer::failed},
        {"127, as a program whose start failed ends", "", "127", "", Answer::failed},
        {"killed by a signal after a reply", folder + "/Bright.zbp\n", "signal", "", Answer::failed},
        {"a reply longer than the bound and the pipe", folder + "/" + std::string (2 * tavrin::DesktopSaveDialog::maxReplyBytes, 'a') + "\n", "0", "", Answer::unusableReply},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        program.answer (c.reply, c.exitCode);
        tavrin::DesktopSaveDialog dialog;
        int calls = 0;
        // Starting values that the callback must overwrite, so a missing or partial call shows up
        // as a mismatch.
        juce::File chosen ("/not/called");
        auto answer = Answer::chosen;

        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (folder + "/Warm.zbp"), "*.zbp", [&] (const juce::File& file, Answer given)
                                    {
                                        ++calls;
                                        chosen = file;
                                        answer = given; }));
        // Allows up to 30 s for the program to start, answer, and be noticed by polling.
        ASSERT_TRUE (guitest::pumpUntil ([&calls]
                                         { return calls > 0; },
                                         30000));
        // Two more poll periods give a second callback the chance to arrive, which the check calls
        // == 1 would catch.
        guitest::pumpFor (tavrin::DesktopSaveDialog::pollMs * 2);

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (chosen.getFullPathName(), juce::String (c.expected));
        EXPECT_EQ (answer, c.answer);
        EXPECT_FALSE (dialog.isShowing());
    }

    // These are the arguments of the last case's run. Each is passed separately, so the space in
    // the title needs no quoting, and the starting file is passed whole.
    const juce::StringArray expected{"--file-selection", "--save", "--confirm-overwrite", "--title=Save Preset", "--file-filter=*.zbp", juce::String ("--filename=" + folder + "/Warm.zbp")};
    EXPECT_EQ (program.arguments(), expected) << "no shell, the starting file given whole";
}

TEST (DesktopSaveDialog, EndsTheProgramAndCallsNothingWhenDestroyedOrLaunchedAgain)
{
    FakeDialogProgram program;
    // "sleep" keeps the program running, so only a later launch or the end of the dialog can stop
    // it.
    program.answer ("", "sleep");
    int calls = 0;
    const auto count = [&calls] (const juce::File&, Answer)
    { ++calls; };

    {
        tavrin::DesktopSaveDialog dialog;
        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        EXPECT_TRUE (dialog.isShowing());
        guitest::pumpFor (tavrin::DesktopSaveDialog::pollMs * 2);

        // The second launch replaces the sleeping run, and only its reply, Again.zbp, may reach
        // the callback.
        program.answer (program.folder() + "/Again.zbp\n", "0");
        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        ASSERT_TRUE (guitest::pumpUntil ([&calls]
                                         { return calls > 0; },
                                         30000));
        EXPECT_EQ (calls, 1) << "only the second dialog answers";
        // For a folder, the filename argument ends in "/".
        EXPECT_TRUE (program.arguments().contains ("--filename=" + juce::String (program.folder()) + "/")) << "a folder is opened with no name filled in";

        // The third run sleeps, and the dialog is destroyed at the end of the block while it is
        // still running.
        program.answer ("", "sleep");
        ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        guitest::pumpFor (tavrin::DesktopSaveDialog::pollMs * 2);
    }

    // Three poll periods after destruction the count is still 1, so a destroyed dialog calls
    // nothing.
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
    // WNOWAIT leaves the child waitable, so looking neither reaps it nor takes the reaping from
    // the dialog; WNOHANG returns at once. info is zeroed first, so si_pid reads 0 while the child
    // has not ended.
    siginfo_t info{};

    if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    {
        // ECHILD means no such child is left to wait for, so it has already been reaped.
        EXPECT_EQ (errno, ECHILD);
        return ChildState::reaped;
    }
    return info.si_pid == 0 ? ChildState::running : ChildState::zombie;
}

/** True while a process (anyone's) exists and has not ended. */
bool isAlive (pid_t pid)
{
    // Reads /proc, so it works for processes that are not children. The name in parentheses may
    // hold spaces or ')', so the state letter is found two characters past the last ')'; Z and X
    // mean the process has ended. A missing entry reads as empty and counts as not alive.
    std::ifstream in ("/proc/" + std::to_string (pid) + "/stat");
    const std::string stat ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto nameEnd = stat.rfind (')');
    return pid > 0 && nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] != 'Z' && stat[nameEnd + 2] != 'X';
}
} // namespace

TEST (DesktopSaveDialog, TheAnswerArrivesWhileAProcessTheProgramLeftBehindStillHoldsItsOutput)
{
    FakeDialogProgram program;
    // The program starts a process that keeps its output open after the program exits, so the
    // output pipe reaches no end of file while that process lives.
    program.leaveAProcessBehind();
    program.answer (program.folder() + "/Kept.zbp\n", "0");
    tavrin::DesktopSaveDialog dialog;
    int calls = 0;
    juce::File chosen;
    bool wasLeftBehindAlive = false;

    ASSERT_TRUE (dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", [&] (const juce::File& file, Answer)
                                {
                                    ++calls;
                                    chosen = file;
                                    // Recorded inside the callback while the process left behind
                                    // is still running, which proves the answer did not wait for
                                    // it.
                                    wasLeftBehindAlive = isAlive (program.processLeftBehind()); }));
    const auto answered = guitest::waitUntil ("the answer", [&calls]
                                              { return calls > 0; });
    const auto leftBehind = program.processLeftBehind();

    // Killed before the assertions, so an early return from a failed ASSERT does not leave it
    // running.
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
        // So that pid() reports only this case's run.
        program.forgetPid();
        int calls = 0;
        const auto count = [&calls] (const juce::File&, Answer)
        { ++calls; };
        auto dialog = std::make_unique<tavrin::DesktopSaveDialog>();

        ASSERT_TRUE (dialog->launch ("Save Preset", juce::File (program.folder()), "*.zbp", count));
        ASSERT_TRUE (guitest::waitUntil ("the program to start", [&program]
                                         { return program.pid() > 0; }));
        const auto pid = program.pid();

        if (c.isLaunchedAgain)
        {
            program.answer ("", "1");
            // Exit 1 makes the second run answer as cancelled, so calls reaches 1.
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

        // The program is reaped in the end whichever way it treats SIGTERM, so no zombie is left
        // behind.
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
    // With PATH pointing at an empty folder, neither program can be found.
    const ScopedEnvironment path ("PATH", data.get().c_str());
    EXPECT_FALSE (tavrin::DesktopSaveDialog::isAvailable());

    tavrin::DesktopSaveDialog dialog;
    // launch reports failure and starts nothing, so the dialog is not showing.
    EXPECT_FALSE (dialog.launch ("Save Preset", juce::File (data.get().string()), "*.zbp", [] (const juce::File&, Answer) {}));
    EXPECT_FALSE (dialog.isShowing());
}

TEST (DesktopSaveDialog, TheProgramInheritsNoDescriptorButItsInputOutputAndErrors)
{
    FakeDialogProgram program;
    program.answer ("", "1");

    // Left open without close-on-exec, as a host may leave its own, at a number nothing else takes.
    constexpr int leftOpen = 217;
    const int opened = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (opened, 0);
    ASSERT_EQ (::dup2 (opened, leftOpen), leftOpen);
    ::close (opened);
    // The descriptor has no close-on-exec flag, so only the launch itself can keep it from
    // reaching the program.
    ASSERT_EQ (::fcntl (leftOpen, F_GETFD) & FD_CLOEXEC, 0);

    tavrin::DesktopSaveDialog dialog;
    int calls = 0;
    auto answer = Answer::chosen;
    const auto launched = dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", [&] (const juce::File&, Answer given)
                                         {
                                             ++calls;
                                             answer = given; });
    const auto answered = guitest::waitUntil ("the answer", [&calls]
                                              { return calls > 0; });
    ::close (leftOpen);
    ASSERT_TRUE (launched);
    ASSERT_TRUE (answered);
    EXPECT_EQ (answer, Answer::cancelled);

    // ls lists the one it opens to read the list as well.
    auto descriptors = program.descriptors();
    // descriptors holds the numbers that were open in the program; 0, 1 and 2 must be among them.
    ASSERT_TRUE (descriptors.contains ("0") && descriptors.contains ("1") && descriptors.contains ("2")) << descriptors.joinIntoString (" ");
    descriptors.removeString ("0");
    descriptors.removeString ("1");
    descriptors.removeString ("2");
    EXPECT_LE (descriptors.size(), 1) << "descriptors beside 0, 1, 2 and ls's own: " << descriptors.joinIntoString (" ");
    EXPECT_FALSE (descriptors.contains (juce::String (leftOpen)));
}

namespace
{
/** For one scope, the calling thread blocks SIGTERM and the process ignores SIGTERM and
    SIGPIPE, as a host may have them when it opens the editor. */
class ScopedHostSignals
{
public:
    ScopedHostSignals()
    {
        sigset_t blocked;
        sigemptyset (&blocked);
        sigaddset (&blocked, SIGTERM);
        // Each change records whether it took effect, so the destructor restores only what was
        // changed, in reverse order.
        isMaskChanged = pthread_sigmask (SIG_BLOCK, &blocked, &previousMask) == 0;
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        isTermChanged = sigaction (SIGTERM, &ignore, &previousTerm) == 0;
        isPipeChanged = sigaction (SIGPIPE, &ignore, &previousPipe) == 0;
    }

    ~ScopedHostSignals()
    {
        if (isPipeChanged)
            sigaction (SIGPIPE, &previousPipe, nullptr);

        if (isTermChanged)
            sigaction (SIGTERM, &previousTerm, nullptr);

        if (isMaskChanged)
            pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    }

    ScopedHostSignals (const ScopedHostSignals&) = delete;
    ScopedHostSignals& operator= (const ScopedHostSignals&) = delete;

    // The test relies on all three changes being in place; otherwise it would not have the host
    // state it means to test.
    bool isInPlace() const { return isMaskChanged && isTermChanged && isPipeChanged; }

private:
    sigset_t previousMask{};
    struct sigaction previousTerm = {}, previousPipe = {};
    bool isMaskChanged = false, isTermChanged = false, isPipeChanged = false;
};

/** The signals in the mask of a /proc status line ("SigIgn:\t<hex>") of the program, "none"
    when there are none. Those the C library keeps for its threads (32 up to SIGRTMIN) are left
    out: no program sets them, and posix_spawn leaves them ignored whatever it is asked. */
std::string signalsOf (const juce::StringArray& statusLines, const char* name)
{
    for (const auto& line : statusLines)
    {
        if (!line.startsWith (name))
            continue;

        // The text after the tab is read as hex. Bit n - 1 of the mask is signal n, so a mask of
        // 0x4000 sets bit 14 and gives "15".
        const auto mask = (unsigned long long) line.fromFirstOccurrenceOf ("\t", false, false).getHexValue64();
        std::string signals;

        for (int signal = 1; signal <= 64; ++signal)
            if (((mask >> (signal - 1)) & 1) != 0 && (signal < 32 || signal >= SIGRTMIN))
                signals += (signals.empty() ? "" : " ") + std::to_string (signal);

        return signals.empty() ? "none" : signals;
    }
    // A missing line is reported by name, so a failed comparison shows which line was absent.
    return "no line " + std::string (name);
}
} // namespace

TEST (DesktopSaveDialog, TheProgramStartsWithNoSignalBlockedOrIgnoredWhateverTheHostHas)
{
    FakeDialogProgram program;
    program.answer ("", "1");
    tavrin::DesktopSaveDialog dialog;
    int calls = 0;
    bool launched = false;
    {
        const ScopedHostSignals hostSignals;
        ASSERT_TRUE (hostSignals.isInPlace());
        // The program has been executed once the launch returns: the host's signals go back now.
        launched = dialog.launch ("Save Preset", juce::File (program.folder()), "*.zbp", [&calls] (const juce::File&, Answer)
                                  { ++calls; });
    }

    ASSERT_TRUE (launched);
    ASSERT_TRUE (guitest::waitUntil ("the answer", [&calls]
                                     { return calls > 0; }));
    // The status lines come from the program's own run: an empty SigBlk mask shows the block was
    // undone, and an empty SigIgn mask shows that SIGTERM and SIGPIPE went back to their defaults.
    EXPECT_EQ (signalsOf (program.signals(), "SigBlk:"), "none") << "blocked";
    EXPECT_EQ (signalsOf (program.signals(), "SigIgn:"), "none") << "ignored";
}
