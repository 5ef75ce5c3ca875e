#include "XmlFileWriter.h"

#include "RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
/** Gives the complete temporary file the target's name only while nothing has that name. */
XmlFileWriter::Outcome nameWithoutReplacing (const juce::File& temporary, const juce::File& target)
{
    const auto* from = temporary.getFullPathName().toRawUTF8();
    const auto* to = target.getFullPathName().toRawUTF8();

    if (RegularFile::renameWithoutReplacing (from, to) == 0)
        return XmlFileWriter::Outcome::written;

    if (errno == EEXIST)
        return XmlFileWriter::Outcome::nameTaken;

    if (errno != EINVAL && errno != ENOSYS)
        return XmlFileWriter::Outcome::failed;

    // A file system without the no-replace rename: a hard link takes only a free name. The
    // temporary name goes at once, so that the folder reaches the disk without it.
    if (::link (from, to) == 0)
    {
        ::unlink (from);
        return XmlFileWriter::Outcome::written;
    }

    if (errno == EEXIST)
        return XmlFileWriter::Outcome::nameTaken;

    if (errno != EPERM && errno != EOPNOTSUPP)
        return XmlFileWriter::Outcome::failed;

    // One without hard links either: the name is claimed by creating it, and the complete
    // file then replaces the empty claim, which is this writer's own.
    const int fd = ::open (to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

    if (fd < 0)
        return errno == EEXIST ? XmlFileWriter::Outcome::nameTaken : XmlFileWriter::Outcome::failed;

    ::close (fd);

    if (std::rename (from, to) == 0)
        return XmlFileWriter::Outcome::written;

    ::unlink (to);
    return XmlFileWriter::Outcome::failed;
}
} // namespace

juce::MemoryBlock XmlFileWriter::textOf (const juce::XmlElement& xml)
{
    juce::MemoryOutputStream text;
    xml.writeTo (text, {});
    return text.getMemoryBlock();
}

bool XmlFileWriter::write (const juce::XmlElement& xml, const juce::File& target)
{
    return write (xml, target, true, {}) == Outcome::written;
}

XmlFileWriter::Outcome XmlFileWriter::write (const juce::XmlElement& xml, const juce::File& target, bool mayReplace, const std::function<void()>& beforeNaming)
{
    // A pipe, a device or a folder at the target is nobody's settings or preset: it stays.
    // (Without replacing, anything there makes the name taken.)
    if (target == juce::File() || (mayReplace && !RegularFile::mayReplace (target)))
        return Outcome::failed;

    if (!target.getParentDirectory().createDirectory().wasOk())
        return Outcome::failed;

    const auto text = textOf (xml);

    // Made here so that the stream opens no link in its place; a hidden name without the
    // target's extension, so that no listing of presets or settings ever takes it for one.
    const auto temporaryFile = RegularFile::createTemporaryBeside (target);

    if (temporaryFile == juce::File())
        return Outcome::failed;

    juce::TemporaryFile temporary (target, temporaryFile);

    // On the disk before it has the target's name: after a power loss the name holds the old
    // file or the complete new one, never an empty one.
    if (!RegularFile::writeAndSync (temporary.getFile(), text.getData(), text.getSize()))
        return Outcome::failed;

    juce::MemoryBlock written;

    if (!temporary.getFile().loadFileAsData (written) || written != text)
        return Outcome::failed;

    if (beforeNaming != nullptr)
        beforeNaming();

    const auto named = mayReplace ? (temporary.overwriteTargetFileWithTemporary() ? Outcome::written : Outcome::failed)
                                  : nameWithoutReplacing (temporary.getFile(), target);

    // The new name is in the folder's entries only once the folder is synced. A file that has
    // its name but may lose it is no save, even though it cannot be taken back.
    if (named == Outcome::written && !RegularFile::syncFolderOf (target.getFullPathName().toRawUTF8(), RegularFile::syncToDisk))
        return Outcome::failed;

    return named;
}
