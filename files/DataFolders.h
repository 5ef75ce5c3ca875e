#pragma once

#include <juce_core/juce_core.h>

/**
    Where the maker's per-user data folder lives, and how its folders come into being.

    The data folder is <maker> below CheckedEnvironment::dataHome(): $XDG_DATA_HOME when that
    is an absolute path, else .local/share below the checked home folder (HOME, else the
    user's passwd entry). Relative values and values that are not strict UTF-8 count as
    unset. With neither there is no data folder (an empty path), and nothing is created.
    The environment is read on every call.

    Message thread, or any thread that only asks for paths (no shared state).
*/
class DataFolders
{
public:
    /** The data-folder path for makerName, without touching the disk; empty when there is
        no usable data home. */
    static juce::String resolveDataFolderPath (const juce::String& makerName);

    /** The data folder for makerName, created (see ensureFolder). */
    static juce::String dataFolder (const juce::String& makerName);

    /** A symbolic link at path is replaced by its target; when nothing exists there a
        directory is created with its parents. Returns the (possibly replaced) path. */
    static juce::String ensureFolder (const juce::String& path);

    /** path, or the target of the symbolic link at path. Creates nothing. */
    static juce::String resolveLink (const juce::String& path);
};
