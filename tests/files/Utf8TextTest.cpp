/*
 * Checks the strict UTF-8 test on the edges of each sequence length and on a shared list of
 * malformed forms. It then feeds the same forms through each way the plug-in reads outside text: a
 * raw parse, a host chunk, a preset file, the clipboard and the maker-wide settings file. After
 * each one it checks that parameters and files are left as they were. A fixed chunk is replayed
 * through both the binary parser and the host restore. Last, the bounded XML reader is checked to
 * limit nesting depth while leaving the element count free, and to refuse recovery-prone markup.
 */
#include "BoundedXmlReader.h"
#include "SettingsStore.h"
#include "StateTestSupport.h"
#include "Utf8Text.h"

namespace fs = std::filesystem;

namespace
{
// One malformed case: a label for the test trace and the exact bytes.
struct Form
{
    const char* name;
    std::string bytes;
};

/** Malformed UTF-8, each form one case. */
const std::vector<Form>& malformedForms()
{
    // Built once and shared by two tests. The zero-byte case is built with an explicit length of
    // 3, because a plain literal would end at the NUL.
    static const std::vector<Form> forms{
        {"overlong two-byte NUL", "\xc0\x80"},
        {"overlong two-byte slash", "\xc1\xaf"},
        {"overlong three-byte NUL", "\xe0\x80\x80"},
        {"overlong three-byte U+07FF", "\xe0\x9f\xbf"},
        {"overlong four-byte NUL", "\xf0\x80\x80\x80"},
        {"overlong four-byte U+FFFF", "\xf0\x8f\xbf\xbf"},
        {"first high surrogate", "\xed\xa0\x80"},
        {"last low surrogate", "\xed\xbf\xbf"},
        {"surrogate pair written as two characters", "\xed\xa0\xbd\xed\xb8\x80"},
        {"U+110000", "\xf4\x90\x80\x80"},
        {"lead byte F5", "\xf5\x80\x80\x80"},
        {"lead byte FF", "\xff"},
        {"lone continuation byte", "\x80"},
        {"two-byte sequence cut short", "\xc3"},
        {"three-byte sequence cut short", "\xe2\x82"},
        {"four-byte sequence cut short", "\xf0\x9f\x98"},
        {"sequence broken by an ASCII byte", "\xe2\x41\xac"},
        {"zero byte inside the text", std::string ("a\0b", 3)},
    };
    return forms;
}

/** A state text whose "Mix" value carries bytes. */
std::string stateWithMix (const std::string& bytes)
{
    // The bytes follow "0.2" inside the Mix value, so the text is otherwise a normal state whose
    // only fault is the malformed value.
    return stateXml ({{"Mix", "0.2" + bytes}, {"Frequency", "LINEAR"}});
}

// Lays out a binary-XML host chunk: the magic number, the text length, the text, then a zero byte
// that the length does not count.
juce::MemoryBlock chunkOf (const std::string& text)
{
    juce::MemoryBlock chunk;
    // The block starts empty, so writing into it (rather than appending) gives a chunk of exactly
    // 4 + 4 + size + 1 bytes.
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt ((int) BoundedXmlReader::binaryXmlMagic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return chunk;
}
} // namespace

TEST (Utf8Text, AcceptsEveryWellFormedSequenceAtTheEdgesOfItsRange)
{
    // The first and last code point of each sequence length, the points either side of the
    // surrogate gap, and the top of the range. An empty text counts as well-formed.
    for (const char* text : {"", "plain ASCII \x7f", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80",
                             "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x82\xac \xf0\x9f\x8e\xb5"})
    {
        SCOPED_TRACE (text);
        // `strlen` is enough here because none of these texts holds a zero byte.
        EXPECT_TRUE (isStrictUtf8 (text, std::strlen (text)));
    }
}

TEST (Utf8Text, RefusesOverlongFormsSurrogatesOutOfRangeAndTruncatedSequences)
{
    for (const auto& form : malformedForms())
    {
        SCOPED_TRACE (form.name);
        EXPECT_FALSE (isStrictUtf8 (form.bytes.data(), form.bytes.size()));
        // Wrapping the form in "ok " and " ok" adds 6 bytes and checks that it is caught in
        // mid-text, not only at the start.
        EXPECT_FALSE (isStrictUtf8 (("ok " + form.bytes + " ok").data(), form.bytes.size() + 6));
    }

    // Nothing past the given length is read: a valid prefix of a longer sequence is cut short.
    EXPECT_FALSE (isStrictUtf8 ("\xe2\x82\xac", 2));
}

using OutsideText = QuavelTest;

TEST_F (OutsideText, MalformedUtf8IsRefusedByEveryReader)
{
    Quavel q;
    q.prepareToPlay (48000.0, 256);
    set (q, "Mix", 0.7f);
    // The snapshot is taken after Mix is moved to 0.7, so each refused restore below must leave
    // 0.7 in place, not the default.
    const auto before = parameterValues (q);
    const auto presetPath = presetsFolder() / "Malformed.zbp";
    const auto settingsPath = settingsFolder() / "Zembrot.zbs";

    for (const auto& form : malformedForms())
    {
        SCOPED_TRACE (form.name);
        const auto text = stateWithMix (form.bytes);

        // A null result from the parser is how it refuses the text.
        EXPECT_EQ (BoundedXmlReader::parse (text.data(), text.size()), nullptr) << "raw bytes (a download)";

        const auto chunk = chunkOf (text);
        q.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (parameterValues (q), before) << "host chunk";

        writeFile (presetPath, text);
        // `loadPresetFile` reports failure, and the parameters must not have been partly changed.
        EXPECT_FALSE (q.loadPresetFile (juce::String (presetPath.string())));
        EXPECT_EQ (parameterValues (q), before) << "preset file";

        // The paste gives no result to check, so only the unchanged values show that it was
        // refused.
        q.pasteStateFromText (juce::String::fromUTF8 (text.data(), (int) text.size()));
        EXPECT_EQ (parameterValues (q), before) << "clipboard";

        // The flag attribute itself is well-formed; only the Note attribute is malformed. The flag
        // still reads false, so the whole file is refused.
        const auto settingsText = std::string (xmlDeclaration) + "<ZEMBROT_GLOBAL_SETTINGS ZB-LHMouse=\"1\" Note=\"" + form.bytes + "\"/>";
        writeFile (settingsPath, settingsText);
        SettingsStore store ("Quavel", "Zembrot");
        EXPECT_FALSE (store.getGlobalBool ("ZB-LHMouse", false)) << "settings file";
        // A later setting write must not replace the unreadable file; it must stay byte for byte
        // as written.
        store.setGlobalBool ("ZB-AccelerateGUI", true, true);
        EXPECT_EQ (readFile (settingsPath), settingsText) << "a settings file that cannot be read is kept";
    }

    // After every refused input, the processor still produces clean audio.
    expectCleanAudio (q);
}

TEST_F (OutsideText, TheOverlongChunkFromTheFuzzerIsRefused)
{
    // 47 bytes: binary XML whose text holds the overlong NUL E0 80 80 before any markup; JUCE's
    // own check lets it through and its string code then read past the end of the text.
    const unsigned char chunk[] = {0x56, 0x43, 0x32, 0x21, 0x6c, 0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
                                   0xe0, 0x80, 0x80, 0x2e, 0x7c, 0x7f, 0x7f, 0x7f, 0x7f, 0x54, 0x49, 0x3d, 0x4e, 0x47, 0x53, 0x20,
                                   0x4d, 0x69, 0x78, 0x3d, 0x22, 0x31, 0x2e, 0x31, 0x69, 0x6c, 0x5f, 0x53, 0x45, 0x4d, 0x54};
    // Guards the byte table against edits that would change its length.
    static_assert (sizeof (chunk) == 47);

    Quavel q;
    q.prepareToPlay (48000.0, 256);
    const auto before = parameterValues (q);
    // The parser refuses the chunk directly, and the host restore below must refuse it too.
    EXPECT_EQ (BoundedXmlReader::parseBinary (chunk, (int) sizeof (chunk)), nullptr);
    q.setStateInformation (chunk, (int) sizeof (chunk));
    EXPECT_EQ (parameterValues (q), before);
    expectCleanAudio (q);
}

TEST (BoundedXmlReader, BoundsTheNestingDepthNotTheNumberOfElements)
{
    // Each level opens with `<e a="1">`, which is 9 bytes, and all the end tags follow, so depth
    // equals `depth`.
    const auto nested = [] (int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e a=\"1\">";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };

    // 5000 siblings, each followed by a comment and CDATA, stay at depth 2. This shows that the
    // count of elements is not what is bounded.
    std::string wide = "<root>";
    for (int i = 0; i < 5000; ++i)
        wide += "<child n=\"" + std::to_string (i) + "\"/><!-- note --><![CDATA[<x>]]>";
    wide += "</root>";

    struct Case
    {
        const char* name;
        std::string text;
        bool parses;
    };
    // 64 and 65 levels straddle the depth bound. In the siblings case, 63 × 9 is the offset just
    // after the 63rd opening tag, so the three `<s/>` sit at depth 64 and still pass.
    const Case cases[] = {
        {"64 levels", nested (BoundedXmlReader::maxNestingDepth), true},
        {"65 levels", nested (BoundedXmlReader::maxNestingDepth + 1), false},
        {"5000 children, comments and CDATA", wide, true},
        {"self-closing siblings at depth 64", nested (63).insert (63 * 9, "<s/><s/><s/>"), true},
        // Text that JUCE's parser recovers from in its own way would nest deeper than it looks.
        {"elements behind a stray '=' in a tag", "<a =\"" + nested (100) + "\"></a>", false},
        {"elements behind an attribute without a value", "<a x " + nested (100) + "></a>", false},
        {"an end tag with nothing open", "</a>" + nested (2), false},
        {"a '<' that opens nothing", "<a>< b/></a>", false},
        {"a processing instruction after the declaration", "<?xml version=\"1.0\"?><a><?pi?></a>", false},
        {"a document type", "<!DOCTYPE a><a/>", false},
        {"an unterminated comment", "<a><!-- </a>", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (BoundedXmlReader::parse (c.text.data(), c.text.size()) != nullptr, c.parses);
    }
}
