#include "BoundedXmlReader.h"

#include "RegularFile.h"
#include "Utf8Text.h"

#include <cstring>

namespace
{
bool startsWith (const char* text, const char* end, const char* prefix) noexcept
{
    const auto length = std::strlen (prefix);
    return (size_t) (end - text) >= length && std::memcmp (text, prefix, length) == 0;
}

bool isXmlBlank (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Steps over a leading UTF-8 byte-order mark. */
void skipByteOrderMark (const char*& text, size_t& numBytes) noexcept
{
    if (numBytes >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        numBytes -= 3;
    }
}

bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.';
}

const char* skipName (const char* p, const char* end) noexcept
{
    while (p < end && isNameChar (*p))
        ++p;

    return p;
}

const char* skipBlanks (const char* p, const char* end) noexcept
{
    while (p < end && isXmlBlank (*p))
        ++p;

    return p;
}

/** The position just past the first terminator at or after p, or null without one. */
const char* findPast (const char* p, const char* end, const char* terminator) noexcept
{
    const auto length = std::strlen (terminator);

    for (; (size_t) (end - p) >= length; ++p)
        if (std::memcmp (p, terminator, length) == 0)
            return p + length;

    return nullptr;
}

/** Whether the markup is plain enough that juce::XmlDocument reads exactly the structure seen
    here, and stays within the nesting bound. Refused: a "<" that starts nothing but an element
    with an ASCII name, an end tag, a comment or a CDATA section (declarations, a processing
    instruction after the leading one, "< a"), a start tag holding anything but blanks and
    quoted name="value" pairs, an end tag without an open element, anything unterminated.
    Where JUCE's parser would recover from such text in its own way, the nesting it ends up
    with could differ from the one counted here. */
bool hasBoundedStructure (const char* p, const char* end) noexcept
{
    p = skipBlanks (p, end);

    if (startsWith (p, end, "<?") && (p = findPast (p + 2, end, "?>")) == nullptr)
        return false;

    int depth = 0;

    while (p < end)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, end, "<!--"))
            p = findPast (p + 4, end, "-->");
        else if (startsWith (p, end, "<![CDATA["))
            p = findPast (p + 9, end, "]]>");
        else if (startsWith (p, end, "</"))
            p = depth-- > 0 ? findPast (p + 2, end, ">") : nullptr;
        else
        {
            const auto* nameEnd = skipName (p + 1, end);

            if (nameEnd == p + 1 || ++depth > BoundedXmlReader::maxNestingDepth)
                return false;

            for (p = nameEnd;;)
            {
                p = skipBlanks (p, end);

                if (startsWith (p, end, "/>"))
                {
                    --depth;
                    p += 2;
                    break;
                }

                if (startsWith (p, end, ">"))
                {
                    ++p;
                    break;
                }

                const auto* attributeEnd = skipName (p, end);

                if (attributeEnd == p)
                    return false;

                p = skipBlanks (attributeEnd, end);

                if (!startsWith (p, end, "="))
                    return false;

                p = skipBlanks (p + 1, end);

                if (p == end || (*p != '"' && *p != '\''))
                    return false;

                const auto* closingQuote = static_cast<const char*> (std::memchr (p + 1, *p, (size_t) (end - p - 1)));

                if (closingQuote == nullptr)
                    return false;

                p = closingQuote + 1;
            }
        }

        if (p == nullptr)
            return false;
    }

    return true;
}
} // namespace

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parse (const char* utf8, size_t numBytes)
{
    if (utf8 == nullptr || numBytes > maxTextBytes)
        return {};

    skipByteOrderMark (utf8, numBytes);

    // Tested after the mark: a mark alone is no text, and JUCE's string would read the byte
    // after it.
    if (numBytes == 0)
        return {};

    // Checked before JUCE sees a single byte: on malformed UTF-8 its character steps and its
    // byte counts disagree and run past the end of the text.
    if (!isStrictUtf8 (utf8, numBytes) || !hasBoundedStructure (utf8, utf8 + numBytes))
        return {};

    const juce::String text (juce::CharPointer_UTF8 (utf8), juce::CharPointer_UTF8 (utf8 + numBytes));
    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parse (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    return parse (bytes, std::strlen (bytes));
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parseFile (const juce::File& file, bool& fileHasContent)
{
    juce::MemoryBlock data;
    return parseFile (file, fileHasContent, data);
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parseFile (const juce::File& file, bool& fileHasContent, juce::MemoryBlock& data)
{
    const auto outcome = RegularFile::read (file, maxTextBytes, true, data);

    // Something that is there but is not read (a pipe, a device, a file without read access
    // or above the bound) may hold anything: never take it for empty.
    fileHasContent = outcome == RegularFile::Outcome::refused;

    if (outcome != RegularFile::Outcome::read)
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());
    const auto numBytes = data.getSize();

    // A byte-order mark alone holds nothing either.
    const auto* text = bytes;
    auto numTextBytes = numBytes;
    skipByteOrderMark (text, numTextBytes);

    for (size_t i = 0; i < numTextBytes && !fileHasContent; ++i)
        fileHasContent = !isXmlBlank (text[i]);

    // UTF-16 files are converted by JUCE (which writes every unit as a character of its
    // own); the result is checked again as UTF-8.
    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes) || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return parse (juce::String::createStringFromData (bytes, (int) numBytes));

    return parse (bytes, numBytes);
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parseBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    auto length = (size_t) juce::jmin (sizeInBytes - 8, declaredLength);

    if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, length)))
        length = (size_t) (zero - text);

    return parse (text, length);
}
