/*
 * Swaps one environment variable for a scope: the constructor sets or removes it; the destructor
 * restores any earlier value, else removes it.
 */
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

/** Sets (or with nullptr unsets) an environment variable for one scope. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* variableName, const char* value)
        : name (variableName)
    {
        /* Copied now, since setenv may invalidate the pointer getenv returned. */
        if (const char* old = std::getenv (name))
            previous = old;

        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};
