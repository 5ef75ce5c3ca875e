#pragma once

#include <cstddef>

namespace juce
{
class String;
}

/**
    Strict UTF-8 (RFC 3629), checked byte by byte before any juce::String sees text from
    outside the plug-in. JUCE's own check (juce::CharPointer_UTF8::isValidString) lets
    overlong forms through, and its character stepping and byte counts then disagree, which
    reads past the end of the text. Refused here:

    - a continuation byte (0x80..0xBF) where a sequence should start, and the lead bytes
      0xC0, 0xC1 and 0xF5..0xFF, which never start a valid sequence;
    - overlong forms (a code point written with more bytes than it needs: C0 80, E0 80 80,
      F0 80 80 80 and every other);
    - UTF-16 surrogates (U+D800..U+DFFF, ED A0 80 .. ED BF BF);
    - code points above U+10FFFF (F4 90 80 80 and up);
    - a sequence cut short by the end of the data or by a byte that is no continuation byte;
    - a zero byte: JUCE reads its texts up to the first one, so a text holding one is not
      the text that its byte count says.

    Any thread; reads exactly numBytes bytes of data and nothing beyond them.
*/
bool isStrictUtf8 (const char* data, size_t numBytes) noexcept;

/** The same check on the bytes a juce::String holds, counted with strlen, never by JUCE's
    character walk (getNumBytesAsUTF8 and every other measure decode, and run past the end of
    malformed text): for text that arrived as a juce::String from outside, such as a host's
    typed value, before anything walks it. Any thread. */
bool isStrictUtf8 (const juce::String& text) noexcept;
