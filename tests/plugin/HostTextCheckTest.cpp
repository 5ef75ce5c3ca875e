#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>

// This binary is linked as the plug-in is, with juce::String::fromUTF8 wrapped by
// plugin/HostTextCheck.cpp: what JUCE's VST2 client makes of a host's text is what comes out here.
namespace
{
std::string rawBytes (const juce::String& text)
{
    return text.toRawUTF8();
}

TEST (HostTextCheck, TextThatIsNotStrictUtf8BecomesOneLoneSurrogateAndStrictTextPassesAsItIs)
{
    const std::string loneSurrogate = "\xed\xa0\x80";
    struct Case
    {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The overlong forms are the ones JUCE's own decoding reads as digits and a sign.
    const Case cases[] = {
        {"plain text", "+3 dB", "+3 dB"},
        {"strict UTF-8 beyond ASCII", "\xc3\xa0 \xe2\x82\xac", "\xc3\xa0 \xe2\x82\xac"},
        {"an empty text", "", ""},
        {"an overlong digit", "\xc0\xb5", loneSurrogate},
        {"an overlong sign before a digit", "\xc0\xad"
                                            "6",
         loneSurrogate},
        {"a lone continuation byte before a number", "\x80"
                                                     "12 dB",
         loneSurrogate},
        {"a Latin-1 letter after a number", "-6 d\xe9", loneSurrogate},
        {"an encoded surrogate", "6\xed\xa0\x80", loneSurrogate},
        {"a code point above U+10FFFF", "\xf4\x90\x80\x80", loneSurrogate},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (rawBytes (juce::String::fromUTF8 (c.text.c_str())), c.expected) << "unsized, as the VST2 client calls it";
        EXPECT_EQ (rawBytes (juce::String::fromUTF8 (c.text.data(), (int) c.text.size())), c.expected) << "sized";
    }

    // A sized call takes the bytes before the first zero only, as the unsized one does.
    const std::string withZero ("+3\0\xc0", 4);
    EXPECT_EQ (rawBytes (juce::String::fromUTF8 (withZero.data(), (int) withZero.size())), "+3");
    EXPECT_TRUE (juce::String::fromUTF8 (nullptr).isEmpty());
}
} // namespace
