#include "PrivateXvfb.h"

#include "WaitDeadline.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

bool startPrivateXvfb (const std::string& screen, std::string& error)
{
    int ready[2];

    if (pipe (ready) != 0)
    {
        error = "cannot make a pipe for Xvfb";
        return false;
    }

    const pid_t child = fork();

    if (child == 0)
    {
        close (ready[0]);
        const int quiet = open ("/dev/null", O_WRONLY);
        dup2 (quiet, STDOUT_FILENO);
        dup2 (quiet, STDERR_FILENO);
        const std::string fd = std::to_string (ready[1]);
        // Local connections only; GLX for editors that draw through OpenGL. No key repeat: on a
        // loaded machine the release of a synthetic key can come later than the server's repeat
        // delay, and the repeated key would answer whatever the first one opened.
        execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "+extension", "GLX", "-nolisten", "tcp", "-terminate",
                "-r", static_cast<char*> (nullptr));
        _exit (127);
    }

    close (ready[1]);
    std::string number;
    pollfd wait{ready[0], POLLIN, 0};

    // Xvfb writes its display number and a newline once it accepts connections.
    while (child > 0 && poll (&wait, 1, waitDeadlineMs) > 0)
    {
        char c = 0;

        if (read (ready[0], &c, 1) != 1 || c == '\n')
            break;

        number += c;
    }

    close (ready[0]);

    if (number.empty())
    {
        if (child > 0)
            kill (child, SIGKILL);

        error = "Xvfb did not start within " + std::to_string (waitDeadlineMs / 1000) + " s (is the xvfb package installed?)";
        return false;
    }

    setenv ("DISPLAY", (":" + number).c_str(), 1);
    return true;
}

bool keepXDisplayOpen (std::string& error)
{
    static Display* keepAlive = XOpenDisplay (nullptr);

    if (keepAlive == nullptr)
        error = "cannot keep the X display open";

    return keepAlive != nullptr;
}
