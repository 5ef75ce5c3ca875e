/*
 * Starts openbox as a child process on the current X display and waits until it announces itself
 * on the root window. The manager is stopped with SIGTERM by stop or by the destructor. For its
 * checks, start opens a short-lived X connection of its own with an error handler that ignores X
 * errors. It refuses to start when another manager has already announced itself. Only the child
 * pid is kept between calls, and a positive pid means running.
 */
#include "PrivateWindowManager.h"

#include "WaitDeadline.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
/** The window a running manager names on the root window, if that window exists and names
    itself: 0 while no manager has announced itself. */
Window announcedManager (Display* display)
{
    const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    const auto readCheck = [&] (Window window) -> Window
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window named = 0;

        // Reads one 32-bit item of the window's _NET_SUPPORTING_WM_CHECK; any other type, format
        // or count reads as 0.
        if (XGetWindowProperty (display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success && data != nullptr)
        {
            if (type == XA_WINDOW && format == 32 && count == 1)
                named = *reinterpret_cast<Window*> (data);

            XFree (data);
        }

        return named;
    };

    const Window managerWindow = readCheck (DefaultRootWindow (display));
    // A stale property of a manager that has gone names a window that no longer names itself.
    return managerWindow != 0 && readCheck (managerWindow) == managerWindow ? managerWindow : 0;
}

// Swallows X errors, such as BadWindow from reading a window that is gone. Xlib's default handler
// would otherwise end the process.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

PrivateWindowManager::~PrivateWindowManager()
{
    stop();
}

bool PrivateWindowManager::start (std::string& error)
{
    if (isRunning())
        return true;

    Display* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        error = "cannot open the X display to start a window manager on";
        return false;
    }

    const auto oldHandler = XSetErrorHandler (ignoreXError);
    const auto closeDisplay = [&]
    {
        // XSync comes before the old handler is restored, so that errors still queued for this
        // connection reach the ignoring handler.
        XSync (display, False);
        XSetErrorHandler (oldHandler);
        XCloseDisplay (display);
    };

    if (announcedManager (display) != 0)
    {
        closeDisplay();
        error = "a window manager already runs on the display";
        return false;
    }

    const pid_t parent = getpid();
    child = fork();

    if (child == 0)
    {
        // The manager must not outlive the test: it would keep the private X server up.
        prctl (PR_SET_PDEATHSIG, SIGTERM);

        // If the parent ended before prctl took effect, no signal will ever come, and getppid no
        // longer returns the saved pid, so the child leaves at once.
        if (getppid() != parent)
            _exit (1);

        const int quiet = open ("/dev/null", O_RDWR);
        dup2 (quiet, STDIN_FILENO);
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
        execlp ("openbox", "openbox", "--sm-disable", static_cast<char*> (nullptr));
        _exit (127);
    }

    if (child < 0)
    {
        closeDisplay();
        error = "cannot fork to start openbox";
        return false;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (waitDeadlineMs);
    bool isAnnounced = false;

    while (!isAnnounced && std::chrono::steady_clock::now() < deadline)
    {
        int status = 0;

        // Polls without blocking. A child that has already ended means openbox failed; 127 is the
        // status the child exits with when execlp fails.
        if (waitpid (child, &status, WNOHANG) == child)
        {
            child = -1;
            closeDisplay();
            error = WIFEXITED (status) && WEXITSTATUS (status) == 127 ? "openbox is not installed (the openbox package)" : "openbox ended as it started";
            return false;
        }

        isAnnounced = announcedManager (display) != 0;

        if (!isAnnounced)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    closeDisplay();

    if (!isAnnounced)
    {
        // Kills and reaps a manager that started but never announced itself, so that isRunning is
        // false afterwards and a later start tries again.
        stop();
        error = "openbox did not announce itself within " + std::to_string (waitDeadlineMs / 1000) + " s";
    }

    return isAnnounced;
}

void PrivateWindowManager::stop()
{
    if (child <= 0)
        return;

    kill (child, SIGTERM);
    int status = 0;
    waitpid (child, &status, 0);
    child = -1;
}
