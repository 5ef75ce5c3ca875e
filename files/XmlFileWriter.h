#pragma once

#include <juce_core/juce_core.h>

/**
    Writes an XML document to a file so that the file at that path is either the complete new
    document or what stood there before, never a truncated mix.

    The text goes into a temporary file next to the target, is read back and compared byte
    for byte (a short write, as a full disk or a file-size limit gives, is caught here, where
    juce::XmlElement::writeTo would move the truncated file into place), and only then
    replaces the target. Missing parent folders are created. A target that is there but is
    no regular file (a pipe, a device, a folder) or a link that leads nowhere is not replaced:
    the write fails. No link is followed to create a file.

    Message thread (or any thread: no shared state).
*/
class XmlFileWriter
{
public:
    /** Writes xml with a default juce::XmlElement::TextFormat (declaration, UTF-8).
        Returns whether the target now holds exactly that text. */
    static bool write (const juce::XmlElement& xml, const juce::File& target);
};
