#include "XmlFileWriter.h"

#include "RegularFile.h"

bool XmlFileWriter::write (const juce::XmlElement& xml, const juce::File& target)
{
    // A pipe, a device or a folder at the target is nobody's settings or preset: it stays.
    if (target == juce::File() || !RegularFile::mayReplace (target))
        return false;

    if (!target.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::MemoryOutputStream text;
    xml.writeTo (text, {});

    juce::TemporaryFile temporary (target);

    // Made here so that the stream opens no link in its place.
    if (!RegularFile::createEmpty (temporary.getFile()))
        return false;

    {
        juce::FileOutputStream out (temporary.getFile());

        if (!out.openedOk() || !out.write (text.getData(), text.getDataSize()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    juce::MemoryBlock written;

    if (!temporary.getFile().loadFileAsData (written) || written != text.getMemoryBlock())
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
