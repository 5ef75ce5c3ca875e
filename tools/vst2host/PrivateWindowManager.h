#pragma once

#include <string>
#include <sys/types.h>

/** A window manager (openbox) on the current DISPLAY, for tests of what a desktop does to a
    plug-in's windows: it reparents the host's window into a frame of its own and gives the X
    focus to a window at every click on it, as desktops do. start() returns once the manager
    has announced itself (_NET_SUPPORTING_WM_CHECK on the root window), so that it manages every
    window mapped after. The manager ends with the object, and with the process if that dies
    first. One thread. */
class PrivateWindowManager
{
public:
    PrivateWindowManager() = default;
    /** Ends the manager and waits for it; the windows it managed go back to the root window. */
    ~PrivateWindowManager();

    PrivateWindowManager (const PrivateWindowManager&) = delete;
    PrivateWindowManager& operator= (const PrivateWindowManager&) = delete;

    /** Fails, with the text in error, when openbox cannot start, another manager already runs on
        the display, or none announced itself within waitDeadlineMs. */
    bool start (std::string& error);
    bool isRunning() const noexcept { return child > 0; }

private:
    void stop();

    pid_t child = -1;
};
