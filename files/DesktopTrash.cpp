#include "DesktopTrash.h"

#include "CheckedEnvironment.h"
#include "RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int maxNameAttempts = 1000;
/** The trash and every folder made on the way to it are private to the user, as the desktop's
    own trash and the base-directory rules of the data folder ask. */
constexpr mode_t privateFolderMode = 0700;
constexpr mode_t recordMode = 0600;

/** The path as a trash record writes it: percent-encoded except for "/" and unreserved characters. */
juce::String encodePath (const juce::String& path)
{
    juce::String encoded;
    const juce::String plain ("-._~/");

    for (const auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        const auto byte = (unsigned char) *p;

        if ((byte < 128 && juce::CharacterFunctions::isLetterOrDigit ((char) byte)) || plain.containsChar ((juce::juce_wchar) byte))
            encoded << (char) byte;
        else
            encoded << "%" << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
    }
    return encoded;
}

/** The folder and its missing parents, each made with the private mode. */
bool createPrivateFolder (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();

    if (parent != folder && !createPrivateFolder (parent))
        return false;

    // Another move may make it at the same moment.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), privateFolderMode) == 0 || (errno == EEXIST && folder.isDirectory());
}

/** The outcome of taking a name in the trash. */
enum class Claim
{
    done,
    nameTaken,
    failed
};

/** Creates the record only when no record of that name exists, whoever made it. */
Claim writeRecordExclusively (const juce::String& path, const juce::String& text)
{
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, recordMode);

    if (fd < 0)
        return errno == EEXIST ? Claim::nameTaken : Claim::failed;

    const auto* bytes = text.toRawUTF8();
    const bool written = RegularFile::writeAll (fd, bytes, std::strlen (bytes));

    if (::close (fd) == 0 && written)
        return Claim::done;

    ::unlink (path.toRawUTF8());
    return Claim::failed;
}

/** Copies a plain file to a name that must be free, with its mode and times, then removes the
    original. On any failure the original stays and no copy is left. The copy, its trash record
    and both their folder entries reach the disk before the original goes, so that a power loss
    at any moment leaves the file in one place at least. */
Claim copyThenRemove (const char* from, const char* to, const char* record, const DesktopTrash::SyncFunction& syncToDisk)
{
    const int in = ::open (from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);

    if (in < 0)
        return Claim::failed;

    struct stat status = {};

    if (::fstat (in, &status) != 0 || !S_ISREG (status.st_mode))
    {
        ::close (in);
        return Claim::failed;
    }

    const auto mode = (mode_t) (status.st_mode & 07777);
    const int out = ::open (to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);

    if (out < 0)
    {
        const auto error = errno;
        ::close (in);
        return error == EEXIST ? Claim::nameTaken : Claim::failed;
    }

    bool copied = true;
    char buffer[65536];

    for (;;)
    {
        const auto numRead = ::read (in, buffer, sizeof (buffer));

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead <= 0)
        {
            copied = numRead == 0;
            break;
        }

        if (!RegularFile::writeAll (out, buffer, (size_t) numRead))
        {
            copied = false;
            break;
        }
    }

    // The creation mode passed the umask; the copy gets the original's mode and times exactly.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    copied = copied && ::fchmod (out, mode) == 0 && ::futimens (out, times) == 0 && syncToDisk (out) == 0;
    copied = ::close (out) == 0 && copied;
    ::close (in);
    copied = copied && RegularFile::syncFolderOf (to, syncToDisk) && RegularFile::syncPath (record, O_NOFOLLOW, syncToDisk) && RegularFile::syncFolderOf (record, syncToDisk);

    if (copied && ::unlink (from) == 0)
        return Claim::done;

    ::unlink (to);
    return Claim::failed;
}

/** Moves a file to a name that must be free: never over another file, even one that appears
    meanwhile. */
Claim moveWithoutReplacing (const juce::String& fromPath, const juce::String& toPath, const juce::String& recordPath, const DesktopTrash::SyncFunction& syncToDisk)
{
    const auto* from = fromPath.toRawUTF8();
    const auto* to = toPath.toRawUTF8();
    const auto* record = recordPath.toRawUTF8();

    if (RegularFile::renameWithoutReplacing (from, to) == 0)
        return Claim::done;

    if (errno == EEXIST)
        return Claim::nameTaken;

    if (errno == EXDEV)
        return copyThenRemove (from, to, record, syncToDisk);

    if (errno != EINVAL && errno != ENOSYS)
        return Claim::failed;

    // A file system without the no-replace rename: a hard link takes only a free name.
    if (::link (from, to) == 0)
    {
        if (::unlink (from) == 0)
            return Claim::done;

        ::unlink (to);
        return Claim::failed;
    }

    if (errno == EEXIST)
        return Claim::nameTaken;

    // One without hard links.
    if (errno == EPERM || errno == EOPNOTSUPP)
        return copyThenRemove (from, to, record, syncToDisk);

    return Claim::failed;
}
} // namespace

juce::File DesktopTrash::getTrashFolder()
{
    // XDG_DATA_HOME, else .local/share below the home, each checked; with neither, no trash.
    const auto dataHome = CheckedEnvironment::dataHome();
    return dataHome.isNotEmpty() ? juce::File (dataHome + "/Trash") : juce::File();
}

bool DesktopTrash::moveToTrash (const juce::File& file)
{
    return moveToTrashSyncingWith (file, RegularFile::syncToDisk);
}

bool DesktopTrash::moveToTrashSyncingWith (const juce::File& file, const SyncFunction& syncToDisk)
{
    if (!file.existsAsFile())
        return false;

    const auto trash = getTrashFolder();

    if (trash == juce::File())
        return false;

    const auto files = trash.getChildFile ("files");
    const auto info = trash.getChildFile ("info");

    if (!createPrivateFolder (files) || !createPrivateFolder (info))
        return false;

    const auto text = juce::String ("[Trash Info]\nPath=") + encodePath (file.getFullPathName()) + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";

    // The first free name, "Take.zbp", then "Take (2).zbp" and so on. A name is taken by
    // creating its record, which succeeds for one move only, so moves at the same moment (from
    // this process or another) and records left by other programs never share a name. The file
    // then goes to the same name, never over a file that stands there.
    for (int n = 1; n <= maxNameAttempts; ++n)
    {
        const auto name = n == 1 ? file.getFileName() : file.getFileNameWithoutExtension() + " (" + juce::String (n) + ")" + file.getFileExtension();
        const auto record = info.getChildFile (name + ".trashinfo").getFullPathName();
        const auto recordClaim = writeRecordExclusively (record, text);

        if (recordClaim == Claim::nameTaken)
            continue;

        if (recordClaim == Claim::failed)
            return false;

        const auto move = moveWithoutReplacing (file.getFullPathName(), files.getChildFile (name).getFullPathName(), record, syncToDisk);

        if (move == Claim::done)
            return true;

        ::unlink (record.toRawUTF8());

        if (move == Claim::failed)
            return false;
    }

    return false;
}
