#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Parses XML that comes from outside the plug-in (host chunks, preset files, the clipboard,
    settings files) with juce::XmlDocument, after refusing what that parser cannot take safely:

    - a document type declaration: its entities expand recursively and without bound, and a
      file-based document may pull in other files through them;
    - more than maxMarkupOpenings '<' characters: the parser and the element destructor
      recurse once per nesting level, so the count bounds the stack depth;
    - more than maxTextBytes of text;
    - text that is not valid UTF-8: the parser then reads past the end of its buffer;
    - a processing instruction ("<?") anywhere but the leading XML declaration: one between
      child elements sends the parser into an endless loop.

    Everything the plug-in writes passes: a state or settings document holds two '<'.
    Message thread (or any thread: no shared state).
*/
class BoundedXmlReader
{
public:
    static constexpr int maxMarkupOpenings = 256;
    static constexpr size_t maxTextBytes = 1 << 20;

    /** The document element of text, or null when the text is refused or is no XML. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The document element of the file's text (BOMs honoured). fileHasContent tells whether
        the file held anything but blanks, so that a caller can tell an unreadable file from
        an empty or missing one. A file above maxTextBytes is refused unread. */
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, bool& fileHasContent);

    /** JUCE's binary XML as juce::AudioProcessor::copyXmlToBinary writes it: the magic number,
        a little-endian text length (bounded by the data actually given) and the text. */
    static std::unique_ptr<juce::XmlElement> parseBinary (const void* data, int sizeInBytes);
};
