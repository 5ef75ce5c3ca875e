#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

/**
    Reads the files that come from outside the plug-in (settings files, presets, the news
    cache) only when they are regular files, and tells writers whether a path may be replaced.

    A named pipe, a device or a socket at one of these paths would make an ordinary open or
    read wait for another process (a pipe without a writer blocks open() itself) or never
    reach an end. The path is looked at first (opening some devices has effects of its own),
    then opened without blocking and checked again on the open descriptor, so that nothing
    swapped in between is read.

    Any thread (no shared state).
*/
class RegularFile
{
public:
    enum class Outcome
    {
        /** The bytes are in data. */
        read,
        /** Nothing is at the path (or a link that leads nowhere). */
        missing,
        /** Something is there that is not read: no regular file, no read access, a read
            error, or (whole files) more than the bound. It may hold anything. */
        refused
    };

    /** With wholeFile, the whole file, refused when it holds more than maxBytes (unread when
        its size says so); otherwise its first maxBytes bytes at most. */
    static Outcome read (const juce::File& file, size_t maxBytes, bool wholeFile, juce::MemoryBlock& data);

    /** Whether a writer may put a new file at the path: nothing is there, or a regular file
        (a link followed to its target). A pipe, a device, a socket, a folder or a link that
        leads nowhere is left alone. */
    static bool mayReplace (const juce::File& file);

    /** Creates an empty file at the path (and its folder) when nothing at all is there; a link,
        even one that leads nowhere, is never followed. True when the file was created. */
    static bool createEmpty (const juce::File& file);

    /** Creates an empty file beside target (and its folder) for a new version of target to be
        written into before it takes target's name. Its name is hidden and does not end as
        target's does (".<target's name>.<random>.tmp", the target's name shortened to fit), so
        that a listing that looks for files like target passes over one that a write cut short
        left behind. A link is never followed. Returns the file, or an empty File when none
        could be created. */
    static juce::File createTemporaryBeside (const juce::File& target);

    /** Renames fromPath to toPath only while nothing (not even a link that leads nowhere) has
        that name, in one step (renameat2 with RENAME_NOREPLACE). Returns 0, or -1 with errno
        set as rename(2) sets it: EEXIST when the name is taken, EINVAL or ENOSYS where the
        file system or the kernel has no such rename. */
    static int renameWithoutReplacing (const char* fromPath, const char* toPath);

    /** What makes the data of an open file or folder durable (fsync): 0, or -1 with errno set. */
    using SyncFunction = std::function<int (int fd)>;

    /** fsync, or the function setSyncFunction put in its place. Every write of this layer that
        must survive a power loss syncs through it. */
    static int syncToDisk (int fd);

    /** Puts replacement in fsync's place for syncToDisk in the whole process; an empty function
        puts fsync back. For tests, which set it while no write runs. */
    static void setSyncFunction (SyncFunction replacement);

    /** Writes the bytes into the file at the path (made beforehand: createTemporaryBeside), which
        is opened without following a link, and syncs them to the disk with syncToDisk before it
        is closed. False when anything failed, a short write (a full disk) or the sync included. */
    static bool writeAndSync (const juce::File& file, const void* data, size_t numBytes);

    /** Writes all the bytes to the descriptor, going on after short writes and interruptions.
        False when a write fails or writes nothing (a full disk, a file-size limit). */
    static bool writeAll (int fd, const void* data, size_t numBytes);

    /** Syncs the file or folder at the path with sync, opened read-only for it with the extra
        open flags (O_DIRECTORY for a folder, O_NOFOLLOW). A folder that its file system cannot
        sync at all (EINVAL) counts as synced: there is nothing to wait for. */
    static bool syncPath (const char* path, int flags, const SyncFunction& sync);

    /** Syncs the folder that holds the entry of an absolute path, so that a name just given or
        taken away there survives a power loss. */
    static bool syncFolderOf (const char* path, const SyncFunction& sync);
};
