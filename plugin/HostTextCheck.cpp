#include "Utf8Text.h"

#include <juce_core/juce_core.h>

#include <cstring>

// JUCE 7.0.5's juce::String::fromUTF8 sizes its buffer by decoding the text but then copies the
// raw bytes: text that is not valid UTF-8 (a host's Latin-1 "à", a cp1252 "€") writes past the
// end of the buffer. JUCE's VST2 client builds the text a host types into a parameter with it,
// before any code of the plug-in sees that text, and from both entry points. The plug-in is
// linked with --wrap for this one function (plugin/CMakeLists.txt), so that every call from
// outside juce_core's own object comes here first. Text that is not strict UTF-8 becomes one lone
// surrogate: JUCE walks it safely (its three bytes decode as one character), and it is no strict
// UTF-8 either, so every parameter reads it as unreadable and keeps its value. An empty text
// would not do: a text without a number reads as 0 (0 dB, the first choice, off).

extern "C" juce::String __real__ZN4juce6String8fromUTF8EPKci (const char* buffer, int bufferSizeBytes);
extern "C" juce::String __wrap__ZN4juce6String8fromUTF8EPKci (const char* buffer, int bufferSizeBytes);

extern "C" juce::String __wrap__ZN4juce6String8fromUTF8EPKci (const char* buffer, int bufferSizeBytes)
{
    if (buffer == nullptr)
        return {};

    const auto numBytes = bufferSizeBytes < 0 ? std::strlen (buffer) : strnlen (buffer, (size_t) bufferSizeBytes);

    if (!isStrictUtf8 (buffer, numBytes))
        return juce::String::charToString (static_cast<juce::juce_wchar> (0xd800));

    return __real__ZN4juce6String8fromUTF8EPKci (buffer, (int) numBytes);
}
