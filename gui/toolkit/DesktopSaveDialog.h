#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/types.h>

#include <functional>
#include <vector>

namespace tavrin
{
/**
    The desktop's own save dialog, run as a program of its own: zenity, or kdialog in a KDE
    session or where zenity is missing (the choice JUCE's file chooser makes). The program is
    started directly with an argument list, without a shell, and the host's working folder and
    environment are left as they are; it inherits no descriptor but its input, output and
    errors, and none of the signals the host blocks or ignores (all are at their defaults and
    unblocked). Its reply, the chosen path, is taken only when it is one
    line of strict UTF-8 holding an absolute path: JUCE's own chooser makes a juce::String of
    whatever bytes the program wrote.

    The program's reply is read from the poll timer without ever waiting, and taken once the
    program has ended, even if a process it left behind still holds its output open. Ending a
    dialog (destroying this, or launching another) asks the program to end (SIGTERM), kills it
    if it has not gone within a grace period (SIGKILL) and reaps it, all from a timer that
    outlives this object: nothing waits for the program on the message thread.

    Message thread only. Destroying it ends a dialog still open without calling its callback.
*/
class DesktopSaveDialog : private juce::Timer
{
public:
    /** How a dialog ended. */
    enum class Answer
    {
        /** A file was chosen. */
        chosen,
        /** The user cancelled (the program ended with 1, or with 0 and no reply). */
        cancelled,
        /** The program answered, but its reply names no file. */
        unusableReply,
        /** The program failed: it ended with another code, or a signal ended it. */
        failed
    };

    /** The chosen file (empty unless the answer is chosen) and how the dialog ended. */
    using ResultCallback = std::function<void (const juce::File& chosen, Answer answer)>;

    DesktopSaveDialog() = default;
    ~DesktopSaveDialog() override;

    /** True when zenity or kdialog is an executable file in a folder of PATH. */
    static bool isAvailable();

    /** Shows the dialog on initialFile (a folder, or a file whose folder and name it starts
        with), listing the files that match pattern ("*.zbp"), and returns at once; onChosen is
        called once the dialog ends. A dialog of this object still open is ended first, without
        its callback. Returns false, and never calls onChosen, when no program could be started
        (none is on PATH, or the one found cannot run). */
    bool launch (const juce::String& title, const juce::File& initialFile, const juce::String& pattern, ResultCallback onChosen);

    bool isShowing() const noexcept { return childPid > 0; }

    /** The file a dialog program's reply names: the reply without its one final newline, when
        that is strict UTF-8, holds no further line and is an absolute path; else an empty File. */
    static juce::File fileFromReply (const char* bytes, size_t numBytes);

    /** How often a running dialog is looked at. */
    static constexpr int pollMs = 100;
    /** The most of a reply that is read; a longer one is no path. */
    static constexpr size_t maxReplyBytes = 65536;

private:
    void timerCallback() override;
    /** Takes what the program has written so far, without waiting. */
    void readReply();
    void closeReply();
    void end();

    pid_t childPid = -1;
    int replyFd = -1;
    std::vector<char> reply;
    bool isReplyTooLong = false;
    ResultCallback onResult;

    JUCE_DECLARE_NON_COPYABLE (DesktopSaveDialog)
};
} // namespace tavrin
