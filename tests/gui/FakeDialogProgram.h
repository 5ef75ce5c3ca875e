#pragma once

#include "ScopedEnvironment.h"
#include "TempDataFolder.h"
#include "WaitDeadline.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

/** How long a process that a fake dialog program leaves behind lives: past the wait for any
    answer, so that an answer that waited for it comes too late. */
constexpr int leftBehindSeconds = waitDeadlineMs / 1000 + 15;

/** A stand-in for zenity, alone on PATH: it writes its arguments, one a line, to a file, the
    descriptors it was started with (as ls lists them) to another, the signals it started with
    blocked and ignored to a third and its pid to a fourth, then
    answers with the bytes of a fifth file and the exit code of a sixth (or sleeps when that
    reads "sleep", sleeps deaf to SIGTERM when it reads "ignore-term", and kills itself with
    SIGKILL after its reply when it reads "signal"), so a test decides the reply byte by byte.
    Told to, it first leaves a process behind that holds its output open and sleeps. */
class FakeDialogProgram
{
public:
    FakeDialogProgram()
        : bin (data.get() / "bin"), path ("PATH", bin.c_str()), kde ("KDE_FULL_SESSION", nullptr)
    {
        std::filesystem::create_directories (bin);
        writeScript ("#!/bin/sh");
    }

    /** The program's interpreter is missing: it is found on PATH, but it cannot start. */
    void makeUnstartable() { writeScript ("#!" + file ("missing-interpreter")); }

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

    juce::StringArray arguments() const { return linesOf ("arguments"); }

    /** The descriptors open in the ls that the program last started ran, its own among them. */
    juce::StringArray descriptors() const { return linesOf ("descriptors"); }

    /** The signals blocked and ignored in the program last started, as it was started, as the
        lines "SigBlk:" and "SigIgn:" of its /proc status give them (hexadecimal masks). */
    juce::StringArray signals() const { return linesOf ("signals"); }

    std::string folder() const { return data.get().string(); }

private:
    void writeScript (const std::string& firstLine)
    {
        const auto script = bin / "zenity";
        // The signals are read first, by the shell itself with builtins only: it has started no
        // command yet, so its mask and ignored signals are still those it was started with. Once
        // it starts one, the shell blocks every signal around the fork and clears its mask after.
        std::ofstream (script) << firstLine << "\n"
                               << "while IFS= read -r line; do case \"$line\" in SigBlk:* | SigIgn:*) printf '%s\\n' \"$line\" ;; esac; done < /proc/self/status > '" << file ("signals") << "'\n"
                               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << file ("arguments") << "'\n"
                               << "/bin/ls /proc/self/fd > '" << file ("descriptors") << "'\n"
                               << "code=$(/bin/cat '" << file ("code") << "')\n"
                               << "[ \"$code\" = ignore-term ] && trap '' TERM\n"
                               << "echo $$ > '" << file ("pid.new") << "' && /bin/mv '" << file ("pid.new") << "' '" << file ("pid") << "'\n"
                               << "case \"$code\" in sleep|ignore-term) exec /bin/sleep 60 ;; esac\n"
                               << "if [ -e '" << file ("leave-behind") << "' ]; then /bin/sleep " << leftBehindSeconds << " & echo $! > '" << file ("left-behind") << "'; fi\n"
                               << "/bin/cat '" << file ("reply") << "'\n"
                               << "[ \"$code\" = signal ] && kill -KILL $$\n"
                               << "exit $code\n";
        std::filesystem::permissions (script, std::filesystem::perms::owner_all);
    }

    std::string file (const char* name) const { return (data.get() / name).string(); }

    juce::StringArray linesOf (const char* name) const
    {
        juce::StringArray lines;
        lines.addLines (juce::File (file (name)).loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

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
