#pragma once

#include "RegularFile.h"

#include <juce_core/juce_core.h>

/**
    Moves files to the desktop's trash as file managers do: into "Trash/files" of the user's
    data folder (CheckedEnvironment::dataHome(): $XDG_DATA_HOME, or .local/share below the
    home folder, each checked), with a
    "Trash/info" record of where the file came from and when, so that it can be restored. The
    folders are created with mode 0700 when missing. A file is never deleted instead, and
    nothing in the trash is ever replaced: each move takes a name that no other record or file
    holds, even while other moves (in this process or another) run at the same moment. Any
    thread.
*/
class DesktopTrash
{
public:
    /** The trash folder: "Trash" below CheckedEnvironment::dataHome(), or an empty File when
        there is no usable data home (nothing can be moved then). */
    static juce::File getTrashFolder();

    /** True once file is in the trash; false (the file kept where it was, no record left) when
        it is missing, not a plain file, or could not be moved. A file on another file system
        is copied with its mode and times and synced to the disk (the copy, its record and their
        folders), then removed. */
    static bool moveToTrash (const juce::File& file);

    /** What makes a file's or folder's data durable, RegularFile::syncToDisk in use: 0 on success. */
    using SyncFunction = RegularFile::SyncFunction;

    /** As moveToTrash, with syncToDisk in place of fsync for the copy to another file system;
        a sync that fails counts as a move that failed. */
    static bool moveToTrashSyncingWith (const juce::File& file, const SyncFunction& syncToDisk);
};
