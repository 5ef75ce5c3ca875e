/*
 * Lists one folder through opendir/readdir and hands out only entries whose raw name bytes pass
 * isStrictUtf8, counting the rest, so a juce::String is built only from checked bytes. An entry's
 * kind comes from the d_type readdir gives, with fstatat relative to the open folder for links and
 * untyped entries. The DIR handle lives from constructor to destructor, and next walks it one
 * entry per call. Static helpers need no reader: they stamp a folder, resolve real paths and test
 * containment, read link targets, and vet names for new entries.
 */
#include "FolderReader.h"

#include "Utf8Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The name is zero-terminated, so name[1] is read only when name[0] is '.', and name[2] only when
// name[1] is '.'; ".x" and "..." give false.
bool isDotOrDotDot (const char* name) noexcept
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Called with a stat that followed links, so a link to a folder counts as a folder; pipes, devices
// and sockets fall to other.
FolderReader::Kind kindOf (const struct stat& info) noexcept
{
    if (S_ISDIR (info.st_mode))
        return FolderReader::Kind::folder;

    return S_ISREG (info.st_mode) ? FolderReader::Kind::file : FolderReader::Kind::other;
}
} // namespace

// An empty path leaves the handle null instead of calling opendir, so isOpen is false and next
// returns false at once.
FolderReader::FolderReader (const juce::String& folderPath)
    : folder (folderPath.isNotEmpty() ? opendir (folderPath.toRawUTF8()) : nullptr)
{
}

FolderReader::~FolderReader()
{
    if (folder != nullptr)
        closedir (folder);
}

bool FolderReader::next (Entry& entry)
{
    if (folder == nullptr)
        return false;

    // Loops past skipped names; a null from readdir ends the listing, whether it is the end or a
    // read error.
    for (;;)
    {
        const auto* raw = readdir (folder);

        if (raw == nullptr)
            return false;

        const char* name = raw->d_name;

        if (isDotOrDotDot (name))
            continue;

        const auto numBytes = std::strlen (name);

        // The bytes are checked before anything makes text of them.
        if (!isStrictUtf8 (name, numBytes))
        {
            ++numNamesLeftOut;
            continue;
        }

        auto kind = Kind::other;
        auto isLink = raw->d_type == DT_LNK;

        if (raw->d_type == DT_DIR)
            kind = Kind::folder;
        else if (raw->d_type == DT_REG)
            kind = Kind::file;
        else if (raw->d_type == DT_LNK || raw->d_type == DT_UNKNOWN)
        {
            // A link is what it leads to; some file systems give no type, so it is asked for.
            struct stat info
            {
            };

            // Resolved against the folder's own descriptor, so the name is looked up in the folder
            // being read even if its path changed; when this call fails, isLink stays false.
            if (raw->d_type == DT_UNKNOWN && fstatat (dirfd (folder), name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                isLink = S_ISLNK (info.st_mode);

            // This call follows links: a dangling link fails here and its kind stays other.
            if (fstatat (dirfd (folder), name, &info, 0) == 0)
                kind = kindOf (info);
        }

        // The byte count is passed so fromUTF8 takes exactly the bytes that were checked.
        entry.name = juce::String::fromUTF8 (name, (int) numBytes);
        entry.kind = kind;
        entry.isLink = isLink;
        return true;
    }
}

bool FolderReader::stampFolder (const juce::String& path, FolderStamp& stamp)
{
    struct stat info
    {
    };

    if (path.isEmpty() || stat (path.toRawUTF8(), &info) != 0 || !S_ISDIR (info.st_mode))
        return false;

    stamp.device = (std::uint64_t) info.st_dev;
    stamp.inode = (std::uint64_t) info.st_ino;
    // For example, 2 seconds and 5 nanoseconds give 2000000005.
    stamp.modifiedNs = (std::int64_t) info.st_mtim.tv_sec * 1000000000 + (std::int64_t) info.st_mtim.tv_nsec;
    return true;
}

std::string FolderReader::realPathOf (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    // With a null buffer realpath allocates the result, which is copied and then released with
    // std::free; a missing path or any failure gives null.
    char* real = realpath (path.toRawUTF8(), nullptr);

    if (real == nullptr)
        return {};

    std::string result (real);
    std::free (real);
    return result;
}

bool FolderReader::liesWithin (const std::string& realPath, const std::string& realRoot)
{
    // An empty root holds nothing; a root of "/" holds every absolute path, since its last
    // character is '/'.
    if (realRoot.empty() || realPath.compare (0, realRoot.size(), realRoot) != 0)
        return false;

    // "/a/bc" starts with "/a/b" but does not lie within it.
    return realPath.size() == realRoot.size() || realRoot.back() == '/' || realPath[realRoot.size()] == '/';
}

juce::String FolderReader::linkTargetOf (const juce::String& path)
{
    if (path.isEmpty())
        return {};

    std::vector<char> buffer (4096);

    for (;;)
    {
        // readlink adds no terminating zero and returns the bytes written, so a count equal to the
        // buffer size may be a cut-off target.
        const auto numBytes = readlink (path.toRawUTF8(), buffer.data(), buffer.size());

        // A path that is no link, is missing, or has an empty target gives an empty result.
        if (numBytes <= 0)
            return {};

        if ((size_t) numBytes < buffer.size())
            return isStrictUtf8 (buffer.data(), (size_t) numBytes) ? juce::String::fromUTF8 (buffer.data(), (int) numBytes) : juce::String();

        // The target may have been cut short: once more with room to spare.
        if (buffer.size() >= 1 << 20)
            return {};

        // Sizes go 4096, 16384, 65536, 262144, 1048576; a target that still fills 1 MiB gives up.
        buffer.resize (buffer.size() * 4);
    }
}

bool FolderReader::isUsableName (const juce::String& name)
{
    if (name.isEmpty() || name == "." || name == ".." || name.containsChar ('/'))
        return false;

    const auto numBytes = name.getNumBytesAsUTF8();
    const auto* bytes = name.toRawUTF8();

    // The bound is in bytes: 128 two-byte characters make 256 bytes and are refused.
    if (numBytes > maxNameBytes || !isStrictUtf8 (bytes, numBytes))
        return false;

    // Checked as bytes: every byte of a multi-byte sequence is 0x80 or above.
    for (size_t i = 0; i < numBytes; ++i)
        if ((unsigned char) bytes[i] < 0x20 || bytes[i] == 0x7f)
            return false;

    return true;
}
