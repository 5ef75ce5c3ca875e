#pragma once

#include "PrivateXvfb.h"

#include <string>

/** Starts one Xvfb for this test process and points DISPLAY at it, so that synthetic input and
    screenshots meet only this process's windows, whatever else runs on the shared display.
    Call before the plug-in first talks to X. A connection of its own keeps the server up for
    every later test of the process; it ends by itself (-terminate) with the process. Returns
    false and fills error when no server came up. */
inline bool usePrivateXDisplay (std::string& error)
{
    static bool isStarted = false;
    static std::string failure;

    if (isStarted || !failure.empty())
    {
        error = failure;
        return failure.empty();
    }

    isStarted = startPrivateXvfb ("1280x1024x24", failure) && keepXDisplayOpen (failure);
    error = failure;
    return isStarted;
}
