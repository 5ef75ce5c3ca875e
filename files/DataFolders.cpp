#include "DataFolders.h"

#include "FolderReader.h"
#include "Utf8Text.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The XDG base-directory default below the home folder.
constexpr const char* xdgDataSubPath = "/.local/share/";

/** Outside bytes as text, or empty when they are not strict UTF-8 (counted as unset). */
juce::String textOf (const char* bytes)
{
    if (bytes == nullptr)
        return {};

    const auto numBytes = std::strlen (bytes);
    return isStrictUtf8 (bytes, numBytes) ? juce::String::fromUTF8 (bytes, (int) numBytes) : juce::String();
}

juce::String environment (const char* name)
{
    return textOf (std::getenv (name));
}

// The XDG rules accept only absolute paths; a value with leading blanks is not one.
bool isAbsolute (const juce::String& path)
{
    return path.startsWithChar ('/');
}

juce::String passwdHome()
{
    long size = sysconf (_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer ((size_t) (size > 0 ? size : 16384));
    passwd entry{};
    passwd* result = nullptr;

    if (getpwuid_r (getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr && result->pw_dir != nullptr)
        return textOf (result->pw_dir);

    return {};
}
} // namespace

juce::String DataFolders::homeFolder()
{
    const auto home = environment ("HOME");

    if (isAbsolute (home))
        return home;

    const auto fromPasswd = passwdHome();
    return isAbsolute (fromPasswd) ? fromPasswd : juce::String();
}

juce::String DataFolders::resolveDataFolderPath (const juce::String& makerName)
{
    const auto xdg = environment ("XDG_DATA_HOME");

    if (isAbsolute (xdg))
        return xdg + "/" + makerName;

    const auto home = homeFolder();

    if (home.isNotEmpty())
        return home + xdgDataSubPath + makerName;

    return juce::File ("~" + juce::String (xdgDataSubPath) + makerName).getFullPathName();
}

juce::String DataFolders::dataFolder (const juce::String& makerName)
{
    return ensureFolder (resolveDataFolderPath (makerName));
}

juce::String DataFolders::resolveLink (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return path;

    // The link's target is read as bytes: one that is not strict UTF-8 is left to the system
    // to follow, and the link's own path is kept.
    const juce::File folder (path);
    const auto target = FolderReader::linkTargetOf (folder.getFullPathName());

    if (target.isEmpty())
        return folder.getFullPathName();

    const auto targetPath = target.startsWithChar ('/') ? target : folder.getParentDirectory().getFullPathName() + "/" + target;
    return juce::File (targetPath).getFullPathName();
}

juce::String DataFolders::ensureFolder (const juce::String& path)
{
    if (!juce::File::isAbsolutePath (path))
        return path;

    const juce::File folder (resolveLink (path));

    if (!folder.exists())
        folder.createDirectory();

    return folder.getFullPathName();
}
