/*
 * Reads, creates and writes files by path with the kernel calls themselves, so that only regular
 * files are read and no link is followed where a file is made. read looks at the path, opens it
 * without blocking, checks the descriptor again and reads in 4096-byte pieces up to a bound.
 * Writers take a temporary made exclusively beside the target, fill it with writeAll, sync it
 * through syncToDisk, rename it without replacing and sync its folder with syncFolderOf.
 * syncToDisk calls a process-wide replaceable function, guarded by a mutex, in place of fsync.
 * Descriptor closes each descriptor when its scope ends.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

#ifndef RENAME_NOREPLACE
// Defined for headers that lack it; the flag goes to renameat2 or to the raw system call.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace
{
constexpr size_t readPieceBytes = 4096;

// ENOTDIR counts too: a path below a regular file names nothing.
bool isNothingThere (int error) noexcept
{
    return error == ENOENT || error == ENOTDIR;
}

/** Closes the descriptor at the end of the scope. */
struct Descriptor
{
    // A negative value from a failed open is kept and never closed.
    const int fd;

    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

// syncToDisk copies the function under this lock and calls it after the lock is released, so a
// slow sync never holds it.
std::mutex syncFunctionLock;
/** Empty while fsync is in use. */
RegularFile::SyncFunction syncFunction;
} // namespace

RegularFile::Outcome RegularFile::read (const juce::File& file, size_t maxBytes, bool wholeFile, juce::MemoryBlock& data)
{
    // Emptied first, and again on every later failure, so data holds bytes only when the outcome
    // is read.
    data.reset();
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return Outcome::missing;

    struct stat info
    {
    };

    if (::stat (path.toRawUTF8(), &info) != 0)
        return isNothingThere (errno) ? Outcome::missing : Outcome::refused;

    if (!S_ISREG (info.st_mode))
        return Outcome::refused;

    // O_NONBLOCK keeps a pipe swapped in after stat from blocking open itself.
    const Descriptor descriptor{::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};

    if (descriptor.fd < 0)
        return isNothingThere (errno) ? Outcome::missing : Outcome::refused;

    if (::fstat (descriptor.fd, &info) != 0 || !S_ISREG (info.st_mode))
        return Outcome::refused;

    // For example, maxBytes 100 and a size of 150 is refused without reading a byte.
    if (wholeFile && (unsigned long long) info.st_size > (unsigned long long) maxBytes)
        return Outcome::refused;

    // A whole file is read one byte past the bound, which tells a file that grew since fstat.
    const size_t limit = wholeFile ? maxBytes + 1 : maxBytes;
    char piece[readPieceBytes];

    while (data.getSize() < limit)
    {
        // Each read asks for no more than what is left below limit; with wholeFile, maxBytes 100
        // and a file grown to 120, 101 bytes are read and then refused.
        const auto numRead = ::read (descriptor.fd, piece, std::min (sizeof (piece), limit - data.getSize()));

        if (numRead == 0)
            break;

        if (numRead < 0)
        {
            // An interrupted read is retried, not counted as an error.
            if (errno == EINTR)
                continue;

            data.reset();
            return Outcome::refused;
        }

        data.append (piece, (size_t) numRead);
    }

    if (wholeFile && data.getSize() > maxBytes)
    {
        data.reset();
        return Outcome::refused;
    }

    return Outcome::read;
}

bool RegularFile::mayReplace (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    struct stat info
    {
    };

    // stat follows a link, so a link to a regular file may be replaced, while one to a folder or a
    // pipe may not.
    if (::stat (path.toRawUTF8(), &info) == 0)
        return S_ISREG (info.st_mode);

    // Any error other than ENOENT, such as no access, leaves the path alone.
    if (errno != ENOENT)
        return false;

    // Nothing there; a link that leads nowhere points at a place somebody chose: it stays.
    return ::lstat (path.toRawUTF8(), &info) != 0 && errno == ENOENT;
}

bool RegularFile::createEmpty (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty() || !file.getParentDirectory().createDirectory().wasOk())
        return false;

    // O_EXCL with O_NOFOLLOW fails with EEXIST on anything at the path, a dangling link included,
    // and createTemporaryBeside reads that errno; the descriptor closes at once and the empty file
    // stays.
    const Descriptor descriptor{::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644)};
    return descriptor.fd >= 0;
}

juce::File RegularFile::createTemporaryBeside (const juce::File& target)
{
    if (target == juce::File())
        return {};

    constexpr const char* ending = ".tmp";
    constexpr int randomDigits = 16;
    constexpr int maxAttempts = 8;
    // The longest name Linux file systems take, in bytes, holds ".", the name, ".", the digits
    // and the ending.
    constexpr size_t maxNameBytes = 255;
    // 255 - 2 - 16 - 4 leaves 233 bytes for the target's name.
    constexpr size_t roomForTheName = maxNameBytes - 2 - (size_t) randomDigits - std::char_traits<char>::length (ending);

    auto name = target.getFileName();

    // Whole characters are dropped, so the shortened name never ends inside a multi-byte sequence.
    while (name.getNumBytesAsUTF8() > roomForTheName)
        name = name.dropLastCharacters (1);

    std::random_device source;

    for (int attempt = 0; attempt < maxAttempts; ++attempt)
    {
        const auto random = ((std::uint64_t) source() << 32) ^ (std::uint64_t) source();
        const auto digits = juce::String::toHexString ((juce::int64) random).paddedLeft ('0', randomDigits);
        const auto temporary = target.getSiblingFile ("." + name + "." + digits + ending);

        if (createEmpty (temporary))
            return temporary;

        // Only a taken name is tried again, with new digits, up to eight times; any other failure
        // stops at once.
        if (errno != EEXIST)
            return {};
    }

    return {};
}

int RegularFile::renameWithoutReplacing (const char* fromPath, const char* toPath)
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
    // The glibc wrapper from 2.28 on, else the raw system call; without either, ENOSYS lets
    // callers fall back.
    return ::renameat2 (AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE);
#elif defined(SYS_renameat2)
    return (int) ::syscall (SYS_renameat2, AT_FDCWD, fromPath, AT_FDCWD, toPath, RENAME_NOREPLACE);
#else
    errno = ENOSYS;
    return -1;
#endif
}

int RegularFile::syncToDisk (int fd)
{
    SyncFunction replacement;
    {
        const std::lock_guard<std::mutex> lock (syncFunctionLock);
        replacement = syncFunction;
    }
    return replacement != nullptr ? replacement (fd) : ::fsync (fd);
}

void RegularFile::setSyncFunction (SyncFunction replacement)
{
    const std::lock_guard<std::mutex> lock (syncFunctionLock);
    syncFunction = std::move (replacement);
}

bool RegularFile::writeAndSync (const juce::File& file, const void* data, size_t numBytes)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty())
        return false;

    // No O_CREAT: the file must already exist, and O_TRUNC clears whatever it held.
    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);

    if (fd < 0)
        return false;

    // The descriptor is closed even after a failure, and a failing close also makes the write
    // fail.
    const bool isSynced = writeAll (fd, data, numBytes) && syncToDisk (fd) == 0;
    return ::close (fd) == 0 && isSynced;
}

bool RegularFile::writeAll (int fd, const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (fd, bytes, numBytes);

        if (written < 0 && errno == EINTR)
            continue;

        // A write of zero bytes counts as failure, so the loop cannot spin on a full disk.
        if (written <= 0)
            return false;

        bytes += written;
        numBytes -= (size_t) written;
    }
    return true;
}

bool RegularFile::syncPath (const char* path, int flags, const SyncFunction& sync)
{
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC | flags);

    if (fd < 0)
        return false;

    // EINVAL is accepted only when a folder was opened; errno is the one the sync function left.
    const bool isSynced = sync (fd) == 0 || ((flags & O_DIRECTORY) != 0 && errno == EINVAL);
    return ::close (fd) == 0 && isSynced;
}

bool RegularFile::syncFolderOf (const char* path, const SyncFunction& sync)
{
    const std::string file (path);
    // "/a/b.xml" syncs "/a", "/b.xml" syncs "/", and a path without a slash gives false.
    const auto slash = file.rfind ('/');
    return slash != std::string::npos && syncPath (slash == 0 ? "/" : file.substr (0, slash).c_str(), O_DIRECTORY, sync);
}
