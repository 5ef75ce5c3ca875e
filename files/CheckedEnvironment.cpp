#include "CheckedEnvironment.h"

#include "Utf8Text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr const char* localShare = "/.local/share";

/** Outside bytes as text, or empty when they are not strict UTF-8. */
juce::String textOf (const char* bytes)
{
    if (bytes == nullptr)
        return {};

    const auto numBytes = std::strlen (bytes);
    return isStrictUtf8 (bytes, numBytes) ? juce::String::fromUTF8 (bytes, (int) numBytes) : juce::String();
}
} // namespace

juce::String CheckedEnvironment::text (const char* name)
{
    return textOf (std::getenv (name));
}

juce::String CheckedEnvironment::absolutePathOf (const char* bytes)
{
    auto path = textOf (bytes);

    if (!path.startsWithChar ('/'))
        return {};

    // "/home/u/" names the same folder as "/home/u"; paths are joined with a '/' of their own.
    while (path.length() > 1 && path.endsWithChar ('/'))
        path = path.dropLastCharacters (1);

    return path;
}

juce::String CheckedEnvironment::absolutePath (const char* name)
{
    return absolutePathOf (std::getenv (name));
}

bool CheckedEnvironment::isExistingFolder (const juce::String& path)
{
    struct stat info
    {
    };

    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

juce::String CheckedEnvironment::passwdHome()
{
    const long size = sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer ((size_t) (size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;

    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr)
        return absolutePathOf (result->pw_dir);

    return {};
}

juce::String CheckedEnvironment::homeFolder()
{
    // A home that does not exist is no home: the plug-in makes no folders of its own there.
    if (const auto home = absolutePath ("HOME"); isExistingFolder (home))
        return home;

    if (const auto fromPasswd = passwdHome(); isExistingFolder (fromPasswd))
        return fromPasswd;

    return {};
}

juce::String CheckedEnvironment::dataHome()
{
    if (const auto xdg = absolutePath ("XDG_DATA_HOME"); xdg.isNotEmpty())
        return xdg;

    const auto home = homeFolder();
    return home.isNotEmpty() ? home + localShare : juce::String();
}
