#include "BoundedXmlReader.h"

#include "StateKeys.h"

#include <cstring>

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parse (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    const size_t numBytes = std::strlen (bytes);

    if (numBytes > maxTextBytes)
        return {};

    // Checked first: on malformed UTF-8 the parser's character steps and its searches disagree
    // and run past the end of the text.
    if (!juce::CharPointer_UTF8::isValidString (bytes, (int) numBytes))
        return {};

    int openings = 0;

    for (size_t i = 0; i < numBytes; ++i)
        if (bytes[i] == '<' && ++openings > maxMarkupOpenings)
            return {};

    if (text.containsIgnoreCase ("<!DOCTYPE"))
        return {};

    // A processing instruction between child elements sends the parser into an endless loop;
    // only the XML declaration at the very start is let through.
    const auto body = text.trimStart();
    const int firstInstruction = body.indexOf ("<?");

    if (body.indexOf (firstInstruction == 0 ? 2 : 0, "<?") >= 0)
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parseFile (const juce::File& file, bool& fileHasContent)
{
    fileHasContent = false;

    if (!file.existsAsFile())
        return {};

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return {};

    juce::MemoryBlock data;
    const auto numRead = in.readIntoMemoryBlock (data, (ssize_t) maxTextBytes + 1);

    if (numRead > maxTextBytes)
    {
        fileHasContent = true;
        return {};
    }

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());
    fileHasContent = text.containsNonWhitespaceChars();
    return parse (text);
}

std::unique_ptr<juce::XmlElement> BoundedXmlReader::parseBinary (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != StateKeys::binaryXmlMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return {};

    const int length = juce::jmin (sizeInBytes - 8, declaredLength);

    if ((size_t) length > maxTextBytes)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    return parse (juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length)));
}
