#pragma once

#include <filesystem>
#include <string>

/** A data folder of its own for one run of the host (a temporary XDG_DATA_HOME, removed again
    with this object), whose maker-wide settings turn the notifications off: a user's own Init
    preset or settings cannot change what a benchmark measures, and no run looks for the news
    server. Sets XDG_DATA_HOME for the process from construction on and puts the previous value
    back afterwards. Create it before the plug-in is loaded. */
class PrivateDataFolder
{
public:
    PrivateDataFolder();
    ~PrivateDataFolder();

    PrivateDataFolder (const PrivateDataFolder&) = delete;
    PrivateDataFolder& operator= (const PrivateDataFolder&) = delete;

    /** Empty when no folder could be made (the run then fails before it loads anything). */
    const std::filesystem::path& path() const noexcept { return folder; }
    const std::string& error() const noexcept { return failure; }

private:
    std::filesystem::path folder;
    std::string failure, previous;
    bool hadPrevious = false;
};
