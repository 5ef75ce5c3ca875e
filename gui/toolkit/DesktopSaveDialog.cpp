#include "DesktopSaveDialog.h"

#include "CheckedEnvironment.h"
#include "Utf8Text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tavrin
{
namespace
{
constexpr const char* zenityName = "zenity";
constexpr const char* kdialogName = "kdialog";
constexpr int killWaitMs = 1000;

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

    auto process = std::make_unique<juce::ChildProcess>();

    if (!process->start (arguments, juce::ChildProcess::wantStdOut))
        return false;

    child = std::move (process);
    onResult = std::move (onChosen);
    startTimer (pollMs);
    return true;
}

void DesktopSaveDialog::timerCallback()
{
    // isRunning reaps the ended program and keeps its exit code, which a second call would lose.
    if (child == nullptr || child->isRunning())
        return;

    stopTimer();
    const auto exitCode = child->getExitCode();
    std::vector<char> reply (maxReplyBytes + 1);
    size_t numBytes = 0;

    while (numBytes < reply.size())
    {
        const auto numRead = child->readProcessOutput (reply.data() + numBytes, (int) (reply.size() - numBytes));

        if (numRead <= 0)
            break;

        numBytes += (size_t) numRead;
    }

    child.reset();
    const auto callback = std::move (onResult);
    onResult = nullptr;

    if (callback == nullptr)
        return;

    // The dialog programs end with 0 only when a file was chosen.
    if (exitCode != 0 || numBytes == 0)
    {
        callback ({}, false);
        return;
    }

    const auto chosen = numBytes > maxReplyBytes ? juce::File() : fileFromReply (reply.data(), numBytes);
    callback (chosen, chosen == juce::File());
}

void DesktopSaveDialog::end()
{
    stopTimer();
    onResult = nullptr;

    if (child == nullptr)
        return;

    if (child->isRunning())
    {
        child->kill();
        child->waitForProcessToFinish (killWaitMs);
    }

    child.reset();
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
