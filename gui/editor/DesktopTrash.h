#pragma once

#include <juce_core/juce_core.h>

/**
    Moves files to the desktop's trash as file managers do: into "Trash/files" of the user's
    data folder ($XDG_DATA_HOME, or ~/.local/share when that is unset or not absolute), with a
    "Trash/info" record of where the file came from, so that it can be restored. Both folders
    are created when missing. A file is never deleted instead. Message thread.
*/
class DesktopTrash
{
public:
    /** The trash folder ("…/Trash"). */
    static juce::File getTrashFolder();

    /** True once file is in the trash; false (the file kept where it was) when it is missing,
        not a plain file, or could not be moved. */
    static bool moveToTrash (const juce::File& file);
};
