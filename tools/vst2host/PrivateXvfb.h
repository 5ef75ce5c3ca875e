#pragma once

#include <string>

/** Starts an Xvfb of the given screen ("1280x1024x24"), with GLX, local connections only, that
    ends by itself (-terminate) once its last X connection closes, and points DISPLAY at it.
    Returns false and fills error when no server came up. The caller keeps the server up
    between plug-in instances by holding a connection of its own. */
bool startPrivateXvfb (const std::string& screen, std::string& error);

/** Opens one connection to the display that stays open until the process ends, so that the
    server outlives every plug-in instance of the process. */
bool keepXDisplayOpen (std::string& error);
