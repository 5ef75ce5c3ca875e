#include "Utf8Text.h"

#include <juce_core/juce_core.h>

#include <cstring>

bool isStrictUtf8 (const char* data, size_t numBytes) noexcept
{
    if (data == nullptr)
        return numBytes == 0;

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const unsigned lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The number of continuation bytes, and the range the first of them must lie in:
        // the narrower ranges after E0, ED, F0 and F4 exclude the overlong forms, the
        // surrogates and everything above U+10FFFF.
        size_t numContinuations = 0;
        unsigned firstLow = 0x80, firstHigh = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)
            numContinuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            numContinuations = 2;
            firstLow = lead == 0xe0 ? 0xa0 : 0x80;
            firstHigh = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            numContinuations = 3;
            firstLow = lead == 0xf0 ? 0x90 : 0x80;
            firstHigh = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        if (numBytes - i - 1 < numContinuations)
            return false;

        const unsigned first = bytes[i + 1];

        if (first < firstLow || first > firstHigh)
            return false;

        for (size_t k = 2; k <= numContinuations; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += numContinuations + 1;
    }

    return true;
}

bool isStrictUtf8 (const juce::String& text) noexcept
{
    // The raw buffer: JUCE copies the bytes it was given as they are, up to the first zero.
    const char* bytes = text.getCharPointer().getAddress();
    return isStrictUtf8 (bytes, bytes != nullptr ? std::strlen (bytes) : 0);
}
