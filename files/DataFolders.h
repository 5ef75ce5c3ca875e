#pragma once

#include <juce_core/juce_core.h>

/**
    Where the maker's per-user data folder lives, and how its folders come into being.

    The data folder is $XDG_DATA_HOME/<maker> when XDG_DATA_HOME holds an absolute path,
    otherwise $HOME/.local/share/<maker> when HOME holds an absolute path, otherwise the
    same below the home folder of the user's passwd entry. Relative values are ignored, as
    the XDG base-directory rules ask. The environment is read on every call.

    Message thread, or any thread that only asks for paths (no shared state).
*/
class DataFolders
{
public:
    /** The data-folder path for makerName, without touching the disk. */
    static juce::String resolveDataFolderPath (const juce::String& makerName);

    /** The data folder for makerName, created (see ensureFolder). */
    static juce::String dataFolder (const juce::String& makerName);

    /** A symbolic link at path is replaced by its target; when nothing exists there a
        directory is created with its parents. Returns the (possibly replaced) path. */
    static juce::String ensureFolder (const juce::String& path);

    /** path, or the target of the symbolic link at path. Creates nothing. */
    static juce::String resolveLink (const juce::String& path);

    /** The home folder: HOME when it is absolute, else the passwd entry's, else empty. */
    static juce::String homeFolder();
};
