#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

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
};
