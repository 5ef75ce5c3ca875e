#pragma once

#include <juce_core/juce_core.h>

#include <dirent.h>

#include <cstdint>
#include <string>

/**
    Lists one folder through POSIX opendir / readdir, the names as raw bytes, and hands out only
    the entries whose names pass isStrictUtf8 (Utf8Text.h), so that no juce::String is ever made
    from a name that is not valid UTF-8. JUCE 7.0.5's own directory iterator builds a juce::String
    from every raw name: a name holding a byte such as E0, C0 or a lone 80 makes that string's
    construction write past its buffer. "." and ".." are never handed out.

    An entry's kind follows links: a link to a folder is a folder, a link to a regular file a
    file, a dangling link "other", as are devices, pipes and sockets.

    Any thread; one reader belongs to one thread at a time.
*/
class FolderReader
{
public:
    enum class Kind
    {
        folder,
        file,
        other
    };

    struct Entry
    {
        /** The entry's name, strict UTF-8; never empty, ".", ".." or holding a '/'. */
        juce::String name;
        Kind kind = Kind::other;
        bool isLink = false;
    };

    /** Where a folder is on disk and when its list of entries last changed. */
    struct FolderStamp
    {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        /** The folder's modification time, in nanoseconds since 1970. */
        std::int64_t modifiedNs = 0;

        bool isSameFolder (const FolderStamp& other) const noexcept { return device == other.device && inode == other.inode; }
        bool operator== (const FolderStamp& other) const noexcept { return isSameFolder (other) && modifiedNs == other.modifiedNs; }
        bool operator!= (const FolderStamp& other) const noexcept { return !operator== (other); }
    };

    /** Opens folderPath for reading; an unreadable or missing folder lists nothing. */
    explicit FolderReader (const juce::String& folderPath);
    ~FolderReader();

    bool isOpen() const noexcept { return folder != nullptr; }

    /** The next entry whose name is strict UTF-8; false at the end. */
    bool next (Entry& entry);

    /** Entries left out so far because their names are not strict UTF-8. */
    int getNumNamesLeftOut() const noexcept { return numNamesLeftOut; }

    /** The stamp of the folder at path (links followed); false when path names no folder. */
    static bool stampFolder (const juce::String& path, FolderStamp& stamp);

    /** The real path of path (every link resolved, as realpath gives it), as raw bytes that
        need not be UTF-8; empty when it has none. */
    static std::string realPathOf (const juce::String& path);

    /** True when the real path realPath is realRoot itself or lies below it. */
    static bool liesWithin (const std::string& realPath, const std::string& realRoot);

    /** The target of the symbolic link at path as it is stored, when it is strict UTF-8;
        empty when path is no link or its target is not strict UTF-8. */
    static juce::String linkTargetOf (const juce::String& path);

    /** True when name is fit to name a new entry of a folder: strict UTF-8, not empty, not
        "." or "..", no '/' and no control character (below U+0020, or U+007F), and at most
        maxNameBytes bytes long. */
    static bool isUsableName (const juce::String& name);

    /** The longest entry name, in bytes, that Linux file systems take. */
    static constexpr size_t maxNameBytes = 255;

private:
    DIR* folder = nullptr;
    int numNamesLeftOut = 0;

    JUCE_DECLARE_NON_COPYABLE (FolderReader)
};
