/*
 * Formats printf-style into a std::string through a fixed stack buffer.
 */
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

/** printf into a std::string, cut at 1023 characters. */
inline std::string format (const char* text, ...) __attribute__ ((format (printf, 1, 2)));

inline std::string format (const char* text, ...)
{
    char buffer[1024];
    va_list args;
    va_start (args, text);
    /* vsnprintf always terminates, so longer output is cut rather than overrun. */
    std::vsnprintf (buffer, sizeof (buffer), text, args);
    va_end (args);
    return buffer;
}
