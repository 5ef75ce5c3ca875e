#include "DesktopSaveDialog.h"

#include "CheckedEnvironment.h"
#include "Utf8Text.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace tavrin
{
namespace
{
constexpr const char* zenityName = "zenity";
constexpr const char* kdialogName = "kdialog";
/** How long a program told to end (SIGTERM) has before it is killed. */
constexpr int terminateGraceMs = 1000;
/** How often programs told to end are looked at. */
constexpr int endingPollMs = 50;
/** How long JUCE's shutdown waits at most for a killed program to be gone. */
constexpr int shutdownReapMs = 100;
/** A reply is read in pieces of this size, at most this many a poll, so that a program that
    writes without end cannot hold the message thread. */
constexpr size_t readPieceBytes = 16384;
constexpr int maxPiecesPerPoll = 16;

/** The full path of an executable program in the first absolute folder of PATH that holds one,
    or empty. PATH counts only as strict UTF-8 (CheckedEnvironment). Relative entries (the
    working folder) are not searched. */
juce::String findOnPath (const char* program)
{
    const auto path = CheckedEnvironment::text ("PATH");

    if (path.isEmpty())
        return {};

    const auto folders = path.toStdString();
    size_t start = 0;

    while (start <= folders.size())
    {
        auto end = folders.find (':', start);

        if (end == std::string::npos)
            end = folders.size();

        const auto folder = folders.substr (start, end - start);
        start = end + 1;

        if (folder.empty() || folder[0] != '/')
            continue;

        const auto candidate = folder + "/" + program;
        struct stat info
        {
        };

        if (stat (candidate.c_str(), &info) == 0 && S_ISREG (info.st_mode) && access (candidate.c_str(), X_OK) == 0 && isStrictUtf8 (candidate.data(), candidate.size()))
            return juce::String::fromUTF8 (candidate.data(), (int) candidate.size());
    }

    return {};
}

bool isKdeSession()
{
    return CheckedEnvironment::text ("KDE_FULL_SESSION").equalsIgnoreCase ("true");
}

/** The dialog program to run as its argument list, or none when neither is installed. */
juce::StringArray dialogArguments (const juce::String& title, const juce::File& initialFile, const juce::String& pattern)
{
    const auto kdialog = findOnPath (kdialogName);
    const auto zenity = findOnPath (zenityName);
    const auto start = initialFile.getFullPathName();

    if (kdialog.isNotEmpty() && (isKdeSession() || zenity.isEmpty()))
        return {kdialog, "--title=" + title, "--getsavefilename", start, "(" + pattern + ")"};

    if (zenity.isEmpty())
        return {};

    // A trailing separator makes zenity open in the folder with no name filled in.
    const auto startName = initialFile.isDirectory() ? start + "/" : start;
    return {zenity, "--file-selection", "--save", "--confirm-overwrite", "--title=" + title, "--file-filter=" + pattern, "--filename=" + startName};
}

enum class ProgramState
{
    running,
    ended,
    /** Reaped by someone else (a host that waits for every child or ignores SIGCHLD). */
    lost
};

/** Reaps the program when it has ended, without waiting; status gets its wait status then. */
ProgramState pollProgram (pid_t pid, int& status)
{
    for (;;)
    {
        const auto result = ::waitpid (pid, &status, WNOHANG);

        if (result == pid)
            return ProgramState::ended;

        if (result == 0)
            return ProgramState::running;

        if (errno != EINTR)
            return ProgramState::lost;
    }
}

bool hasGone (pid_t pid)
{
    int status = 0;
    return pollProgram (pid, status) != ProgramState::running;
}

/**
    Dialog programs told to end that have not gone yet: each got SIGTERM, gets SIGKILL once its
    grace is up, and is reaped as soon as it has gone, from a timer, so that no one waits for a
    program to die and none is left a zombie. It outlives the dialog that started the program
    (an editor closed with its dialog open) and is deleted at JUCE's shutdown. Message thread only.
*/
class EndingPrograms : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    ~EndingPrograms() override
    {
        stopTimer();

        // The plug-in is going away and nothing will look at these again. A killed program is
        // normally gone within a moment, so it is waited for that long at most: one that cannot
        // die (stuck in the kernel) stays a zombie until the host ends rather than freeze it.
        std::vector<pid_t> killed;

        for (const auto& program : programs)
            if (!hasGone (program.pid) && ::kill (program.pid, SIGKILL) == 0)
                killed.push_back (program.pid);

        const auto startMs = juce::Time::getMillisecondCounter();

        for (const auto pid : killed)
        {
            while (!hasGone (pid) && juce::Time::getMillisecondCounter() - startMs < (juce::uint32) shutdownReapMs)
            {
                const timespec pause{0, 1000000};
                ::nanosleep (&pause, nullptr);
            }
        }

        clearSingletonInstance();
    }

    /** Asks a running program to end and takes it over. */
    void add (pid_t pid)
    {
        ::kill (pid, SIGTERM);
        programs.push_back ({pid, juce::Time::getMillisecondCounter(), false});

        if (!isTimerRunning())
            startTimer (endingPollMs);
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (EndingPrograms)

private:
    struct Program
    {
        pid_t pid;
        juce::uint32 endedAtMs;
        bool isKilled;
    };

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounter();

        for (auto it = programs.begin(); it != programs.end();)
        {
            if (hasGone (it->pid))
            {
                it = programs.erase (it);
                continue;
            }

            // Sent only while the program is ours and unreaped, so its pid is no one else's.
            if (!it->isKilled && now - it->endedAtMs >= (juce::uint32) terminateGraceMs)
                it->isKilled = ::kill (it->pid, SIGKILL) == 0;

            ++it;
        }

        if (programs.empty())
            stopTimer();
    }

    std::vector<Program> programs;
};

JUCE_IMPLEMENT_SINGLETON (EndingPrograms)

/** Starts the program at arguments[0] (a full path) with the arguments that are not empty, no
    shell between, in this process's environment and working folder: its input from /dev/null,
    its errors to /dev/null, its output into a pipe whose read end (close-on-exec and
    non-blocking) goes to replyFd, and no other descriptor; no signal blocked or ignored. No
    other program started meanwhile inherits either end. Returns its pid, or -1 (also when the
    program could not be executed: posix_spawn reports that). */
pid_t startProgram (const juce::StringArray& arguments, int& replyFd)
{
    int ends[2] = {-1, -1};

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return -1;

    // The program's end stays blocking: it writes as to any pipe.
    if (::fcntl (ends[0], F_SETFL, O_NONBLOCK) != 0)
    {
        ::close (ends[0]);
        ::close (ends[1]);
        return -1;
    }

    std::vector<std::string> strings;

    for (const auto& argument : arguments)
        if (argument.isNotEmpty())
            strings.emplace_back (argument.toRawUTF8());

    std::vector<char*> argv;

    for (auto& argument : strings)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    if (!strings.empty() && posix_spawn_file_actions_init (&actions) == 0)
    {
        if (posix_spawnattr_init (&attributes) == 0)
        {
            // The pipe goes to the output first, in case it took the number of input or errors.
            // Then every other descriptor goes: the host's and the plug-in's that were left open
            // without close-on-exec are none of the program's business.
            const bool areDescriptorsPlanned = posix_spawn_file_actions_adddup2 (&actions, ends[1], STDOUT_FILENO) == 0 && posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 && posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 && posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1) == 0;

            // Nor are the signals the host's thread blocks or the host ignores: the program
            // starts with none blocked and every one at its default, so that the SIGTERM that
            // ends it is not held back until the SIGKILL after the grace.
            sigset_t noSignals, allSignals;
            const bool areSignalsPlanned = sigemptyset (&noSignals) == 0 && sigfillset (&allSignals) == 0 && posix_spawnattr_setsigmask (&attributes, &noSignals) == 0 && posix_spawnattr_setsigdefault (&attributes, &allSignals) == 0 && posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

            if (!areDescriptorsPlanned || !areSignalsPlanned || ::posix_spawn (&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
                pid = -1;

            posix_spawnattr_destroy (&attributes);
        }

        posix_spawn_file_actions_destroy (&actions);
    }

    ::close (ends[1]);

    if (pid <= 0)
    {
        ::close (ends[0]);
        return -1;
    }

    replyFd = ends[0];
    return pid;
}
} // namespace

DesktopSaveDialog::~DesktopSaveDialog()
{
    end();
}

bool DesktopSaveDialog::isAvailable()
{
    return findOnPath (zenityName).isNotEmpty() || findOnPath (kdialogName).isNotEmpty();
}

bool DesktopSaveDialog::launch (const juce::String& title, const juce::File& initialFile, const juce::String& pattern, ResultCallback onChosen)
{
    end();
    const auto arguments = dialogArguments (title, initialFile, pattern);

    if (arguments.isEmpty())
        return false;

    const auto pid = startProgram (arguments, replyFd);

    if (pid <= 0)
        return false;

    childPid = pid;
    onResult = std::move (onChosen);
    startTimer (pollMs);
    return true;
}

void DesktopSaveDialog::readReply()
{
    char piece[readPieceBytes];

    for (int n = 0; replyFd >= 0 && n < maxPiecesPerPoll; ++n)
    {
        const auto numRead = ::read (replyFd, piece, sizeof (piece));

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;

        if (numRead <= 0)
        {
            closeReply();
            return;
        }

        // A reply over the bound is no path; the rest is read and dropped, so that the program
        // is never stuck writing into a full pipe.
        if (isReplyTooLong || reply.size() + (size_t) numRead > maxReplyBytes)
        {
            isReplyTooLong = true;
            reply.clear();
            continue;
        }

        reply.insert (reply.end(), piece, piece + numRead);
    }
}

void DesktopSaveDialog::closeReply()
{
    if (replyFd >= 0)
        ::close (replyFd);

    replyFd = -1;
}

void DesktopSaveDialog::timerCallback()
{
    if (childPid <= 0)
    {
        stopTimer();
        return;
    }

    readReply();
    int status = 0;
    const auto state = pollProgram (childPid, status);

    if (state == ProgramState::running)
        return;

    // All the program wrote is in the pipe once it has gone. A process it left behind may hold
    // the pipe open for ever, so the reply ends here, not at the end of the pipe.
    readReply();
    stopTimer();
    closeReply();
    childPid = -1;
    const auto replyBytes = std::move (reply);
    const bool wasTooLong = isReplyTooLong;
    reply.clear();
    isReplyTooLong = false;
    const auto callback = std::move (onResult);
    onResult = nullptr;

    if (callback == nullptr)
        return;

    // The dialog programs end with 0 only when a file was chosen and with 1 when cancelled;
    // any other code, or a signal, is a program that failed (one that cannot start ends with
    // 127). A program reaped by the host leaves no status: its reply alone decides, as they
    // write one only for a chosen file.
    const bool hasExited = WIFEXITED (status);

    if (state != ProgramState::lost && !(hasExited && (WEXITSTATUS (status) == 0 || WEXITSTATUS (status) == 1)))
    {
        callback ({}, Answer::failed);
        return;
    }

    const bool hasChosen = state == ProgramState::lost || WEXITSTATUS (status) == 0;

    if (!hasChosen || (replyBytes.empty() && !wasTooLong))
    {
        callback ({}, Answer::cancelled);
        return;
    }

    const auto chosen = wasTooLong ? juce::File() : fileFromReply (replyBytes.data(), replyBytes.size());
    callback (chosen, chosen == juce::File() ? Answer::unusableReply : Answer::chosen);
}

void DesktopSaveDialog::end()
{
    stopTimer();
    onResult = nullptr;
    closeReply();
    reply.clear();
    isReplyTooLong = false;

    // A program still running is asked to end and handed over, never waited for here.
    if (childPid > 0 && !hasGone (childPid))
    {
        if (auto* ending = EndingPrograms::getInstance())
            ending->add (childPid);
    }

    childPid = -1;
}

juce::File DesktopSaveDialog::fileFromReply (const char* bytes, size_t numBytes)
{
    if (bytes == nullptr)
        return {};

    if (numBytes > 0 && bytes[numBytes - 1] == '\n')
        --numBytes;

    if (numBytes == 0 || bytes[0] != '/' || std::memchr (bytes, '\n', numBytes) != nullptr || !isStrictUtf8 (bytes, numBytes))
        return {};

    return juce::File (juce::String::fromUTF8 (bytes, (int) numBytes));
}
} // namespace tavrin
