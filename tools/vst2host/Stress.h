#pragma once

#include <string>
#include <vector>

/** What `quavel-host stress` runs. */
struct StressOptions
{
    /** Fewer open/close cycles, shorter hostile input and threaded phases (for sanitizer builds). */
    bool isQuick = false;
    /** One check by name, or empty for every check. */
    std::string onlyCheck;
    /** Where the editor checks write their screenshots. */
    std::string shotFolder = "stress-shots";
};

/** The names of the stress checks, in the order they run. */
std::vector<std::string> stressCheckNames();

/** Runs the stress checks on the VST2 effect at soPath, each in a child process so that a crash or a
    hang is reported as that check's failure. Prints `PASS name` or `FAIL name: reason` per check and
    `N passed, N failed`; details of every problem go to stderr. Returns the process exit code. */
int runStress (const std::string& soPath, const StressOptions& options);
