#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    Writes an XML document to a file so that the file at that path is either the complete new
    document or what stood there before, never a truncated mix.

    The text goes into a temporary file next to the target (hidden, and without the target's
    extension: RegularFile::createTemporaryBeside), is read back and compared byte
    for byte (a short write, as a full disk or a file-size limit gives, is caught here, where
    juce::XmlElement::writeTo would move the truncated file into place), and only then
    takes the target's name. It is synced to the disk before it takes the name and its folder
    after (RegularFile::syncToDisk), so that a power loss leaves the old file or the new one;
    a sync that fails is a write that failed. Missing parent folders are created. A target
    that is there but is no regular file (a pipe, a device, a folder) or a link that leads
    nowhere is not replaced: the write fails. No link is followed to create a file.

    Message thread (or any thread: no shared state).
*/
class XmlFileWriter
{
public:
    enum class Outcome
    {
        written,
        /** Only when no file may be replaced: something had the name when the file was to
            take it, and it is left as it was. */
        nameTaken,
        failed
    };

    /** The bytes that write puts into the file for xml: the text of a default
        juce::XmlElement::TextFormat. */
    static juce::MemoryBlock textOf (const juce::XmlElement& xml);

    /** Writes xml with a default juce::XmlElement::TextFormat (declaration, UTF-8), replacing
        whatever file has the target's name. Returns whether the target now holds exactly
        that text. */
    static bool write (const juce::XmlElement& xml, const juce::File& target);

    /** As write; with mayReplace false the file takes the target's name only while nothing
        has it, in one step (a rename that replaces nothing; on a file system without one a
        hard link, and without hard links an exclusive create), so that a file made there
        by anyone at any moment before is never replaced. beforeNaming, when set, runs once
        the complete text is in its temporary file, just before it takes the name. */
    static Outcome write (const juce::XmlElement& xml, const juce::File& target, bool mayReplace, const std::function<void()>& beforeNaming);
};
