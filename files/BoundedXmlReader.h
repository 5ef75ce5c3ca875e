#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

/**
    Parses XML that comes from outside the plug-in (host chunks, preset files, the clipboard,
    settings files, downloaded news) with juce::XmlDocument, after refusing what that parser
    cannot take safely. The checks run on the raw bytes, before any juce::String is made:

    - text that is not strict UTF-8 (isStrictUtf8, Utf8Text.h): JUCE's string code reads past
      the end of malformed text, overlong forms included;
    - more than maxTextBytes of text;
    - elements nested deeper than maxNestingDepth: the parser and the element destructor
      recurse once per level (any number of elements side by side is fine);
    - a document type or any other "<!" declaration but comments and CDATA sections: entities
      expand recursively and without bound, and may pull in other files;
    - a processing instruction ("<?") anywhere but the leading XML declaration: one between
      child elements sends the parser into an endless loop.

    Everything the plug-in writes passes. Any thread (no shared state).
*/
class BoundedXmlReader
{
public:
    static constexpr size_t maxTextBytes = 1 << 20;
    static constexpr int maxNestingDepth = 64;
    /** The first four bytes of JUCE's binary XML ("VC2!" read little-endian). */
    static constexpr uint32_t binaryXmlMagic = 0x21324356;

    /** The document element of numBytes bytes of UTF-8 text (a leading byte-order mark is
        skipped), or null when the text is refused or is no XML. Reads nothing beyond
        numBytes. This is the form for raw outside data (a downloaded reply, a file's bytes). */
    static std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes);

    /** The same for text that JUCE handed over as a juce::String (the clipboard): its bytes
        are checked before anything else is done with it. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The document element of the file's text (a UTF-8 or UTF-16 byte-order mark honoured).
        Only a regular file is read, opened without blocking (RegularFile), so a pipe or a
        device at the path never holds the caller up. fileHasContent tells whether the file
        may hold anything but blanks and a UTF-8 byte-order mark: it is true for something
        that exists but is not read (no regular file, no read access, a read error), so that
        a caller never takes it for an empty file. A file above maxTextBytes is refused
        unread. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool& fileHasContent);

    /** As parseFile; fileBytes receives the file's bytes exactly as read, or nothing when the
        file was not read, so that a writer can tell whether new text differs from the file. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool& fileHasContent, juce::MemoryBlock& fileBytes);

    /** JUCE's binary XML as juce::AudioProcessor::copyXmlToBinary writes it: the magic number,
        a little-endian text length (bounded by the data actually given) and the text, which
        ends at its first zero byte as JUCE's own reader has it. */
    static std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes);
};
