/*
 * Tests the plug-in's state chunk. The helpers build JUCE binary-XML chunks from attribute lists
 * (stateText, then makeChunk), read the text back out (chunkText) and edit single attributes by
 * regex, so a test can take one instance's chunk, alter it and feed it to another through
 * setChunk. The tests cover the exact default layout, byte-identical round trips, restoring locks
 * and preset, an Init preset file as starting state and default, the fade-in after a restore, and
 * a set of malformed chunks. The Init preset tests write under dataFolder and remove the file at
 * the start of each case, so no case sees a file left by an earlier one.
 */
#include "HostFixture.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <regex>

namespace
{
// makeChunk writes it low byte first, so the chunk's first four bytes are the characters in this
// comment, which the first test checks with memcmp.
constexpr uint32_t binaryXmlMagic = 0x21324356; // "VC2!" read little-endian
constexpr const char* xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char* initialPresetName = "Default"; // the processor's preset name before any preset
// 7200 / 48000 Hz = 0.15 s. The fade test ramps its expected gain linearly to 1 over this many
// samples and feeds twice as many, so the second half must be at full level.
constexpr int stateFadeSamplesAt48k = 7200;          // 150 ms

// Holds raw pointers. Every use here points at string literals, so they outlive the vectors built
// from them.
struct Attribute
{
    const char* key;
    const char* value;
};

// The state element of a new instance without an Init preset: the 22 parameters in host order
// under their IDs (choices as their texts, the rest normalised, which JUCE writes as the
// shortest text that reads back exactly: "0.0", "0.5", "1.0"), then the view and version, then
// the chunk's lock list and preset.
const Attribute defaultChunkAttributes[] = {
    {"Frequency", "500 Hz"},
    {"Band315Hz", "0.0"},
    {"Band63Hz", "0.0"},
    {"Band125Hz", "0.0"},
    {"Band250Hz", "0.0"},
    {"Band500Hz", "0.0"},
    {"Band1000Hz", "0.0"},
    {"Band2000Hz", "0.0"},
    {"Band4000Hz", "0.0"},
    {"Band8000Hz", "0.0"},
    {"Band16000Hz", "0.0"},
    {"Oversampling", "OFF"},
    {"Impedance", "0.5"},
    {"Artefacts", "0.0"},
    {"Mix", "1.0"},
    {"Input", "0.5"},
    {"Output", "0.5"},
    {"BandBypass", "0.0"},
    {"SoftClip", "1.0"},
    {"Noise", "0.0"},
    {"NoiseVolume", "0.5"},
    {"DSPBypass", "1.0"},
    {"CircuitView", "0"},
    {"Version", "1.0.0"},
    {"ParameterLock", ""},
    {"Preset", initialPresetName},
};

// The values of a new instance without an Init preset, in host order.
const float defaultValues[HostIndex::count] = {0.5f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 0, 1, 0, 0.5f, 1};

// Values go in unescaped, in the given order, after the declaration and one space. For example,
// {{"Mix", "0.1"}} with tag "Other" gives the declaration, then ` <Other Mix="0.1"/>`.
std::string stateText (const std::vector<Attribute>& attributes, const std::string& tag = "Quavel_SETTINGS")
{
    std::string text = std::string (xmlDeclaration) + " <" + tag;

    for (const auto& a : attributes)
        text += std::string (" ") + a.key + "=\"" + a.value + "\"";

    return text + "/>";
}

/** JUCE's binary XML: magic, little-endian length of the text, the text, a zero byte. */
std::vector<char> makeChunk (const std::string& text, uint32_t magic = binaryXmlMagic, int64_t declaredLength = -1)
{
    // A negative declaredLength means the true text size; any other value is cut to 32 bits. The
    // length excludes the trailing zero, so "abc" gets a field of 3 in a chunk of 4 + 4 + 3 + 1 =
    // 12 bytes.
    const auto length = (uint32_t) (declaredLength < 0 ? (int64_t) text.size() : declaredLength);
    std::vector<char> chunk;

    // Emits the magic and then the length, each low byte first (shifts 0, 8, 16, 24).
    for (uint32_t word : {magic, length})
        for (int shift = 0; shift < 32; shift += 8)
            chunk.push_back ((char) ((word >> shift) & 0xff));

    chunk.insert (chunk.end(), text.begin(), text.end());
    // The terminator is in the chunk but not in the length, which is why the first test expects
    // length == size - 9.
    chunk.push_back (0);
    return chunk;
}

std::string chunkText (const std::vector<char>& chunk)
{
    // Skips the 8 header bytes and drops the last byte without checking either. Anything under 9
    // bytes gives an empty string, and the 12-byte chunk of "abc" gives "abc".
    return chunk.size() < 9 ? std::string() : std::string (chunk.begin() + 8, chunk.end() - 1);
}

/** text with the value of key replaced (the attribute must exist). */
std::string withAttribute (const std::string& text, const std::string& key, const std::string& value)
{
    // The leading space and the trailing =" anchor the whole key, so "Noise" does not match "
    // NoiseVolume=". The key goes into the pattern as-is; every key used here holds only letters
    // and digits.
    const std::regex attribute (" " + key + "=\"[^\"]*\"");
    // A missing key is a non-fatal test failure; the replace then finds nothing and returns the
    // text unchanged.
    EXPECT_TRUE (std::regex_search (text, attribute)) << key;
    return std::regex_replace (text, attribute, " " + key + "=\"" + value + "\"");
}

std::string withoutAttribute (const std::string& text, const std::string& key)
{
    // Removes every match. A missing key leaves the text unchanged, with no expectation.
    return std::regex_replace (text, std::regex (" " + key + "=\"[^\"]*\""), "");
}

std::vector<float> parameterValues (Vst2Plugin& plugin)
{
    std::vector<float> values;

    // Uses numParams rather than HostIndex::count, so comparing two of these vectors also catches
    // a different parameter count.
    for (int i = 0; i < plugin.numParams(); ++i)
        values.push_back (plugin.getParameter (i));

    return values;
}

/** Every parameter a distinct value away from its default (choices snap to their steps). */
void setDistinctValues (Vst2Plugin& plugin)
{
    // Gives 1/25 = 0.04 up to 22/25 = 0.88 in steps of 0.04. No step hits 0, 0.5 or 1, so every
    // continuous parameter leaves its default.
    for (int i = 0; i < HostIndex::count; ++i)
        plugin.setParameter (i, (float) (i + 1) / 25.0f);
}

void expectValidParameters (Vst2Plugin& plugin)
{
    for (int i = 0; i < plugin.numParams(); ++i)
    {
        const float v = plugin.getParameter (i);
        // isfinite rejects NaN and infinities before the range check.
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << plugin.paramName (i) << " = " << v;
    }
}

void expectCleanAudio (Vst2Plugin& plugin)
{
    Signal out;
    plugin.process (noiseSignal (2, 4096, 0.5f), out, 256);
    EXPECT_TRUE (allClean (out));
}

void writeFile (const std::filesystem::path& path, const std::string& text)
{
    // Creates the preset folders first. The ofstream temporary writes the text and closes within
    // this statement, before the plug-in is loaded.
    std::filesystem::create_directories (path.parent_path());
    std::ofstream (path, std::ios::binary) << text;
}
} // namespace

using StateChunk = HostTest;

TEST_F (StateChunk, DefaultChunkIsJuceBinaryXmlOfTheStateElementWithLocksAndPresetLast)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto chunk = plugin->getChunk();
    ASSERT_GE (chunk.size(), 9u);

    EXPECT_EQ (std::memcmp (chunk.data(), "VC2!", 4), 0);
    uint32_t length = 0;
    // Builds the length from byte 7 down to byte 4, so byte 4 ends up lowest: a little-endian read
    // matching makeChunk.
    for (int k = 3; k >= 0; --k)
        length = (length << 8) | (uint8_t) chunk[(size_t) (4 + k)];
    // 9 is the 8 header bytes plus the trailing zero.
    EXPECT_EQ (length, chunk.size() - 9);
    EXPECT_EQ (chunk.back(), 0);

    const std::vector<Attribute> expected (std::begin (defaultChunkAttributes), std::end (defaultChunkAttributes));
    // Compares the whole text, so attribute order, number spelling and the lock list and preset
    // coming last all count.
    EXPECT_EQ (chunkText (chunk), stateText (expected));
}

TEST_F (StateChunk, RoundTripAfterChangingEveryParameterIsByteIdentical)
{
    auto first = loadPlugin();
    auto second = loadPlugin();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    setDistinctValues (*first);
    const auto chunk = first->getChunk();
    // Without this guard, a setDistinctValues that changed nothing would let the round trip pass
    // trivially.
    ASSERT_NE (chunkText (chunk), chunkText (second->getChunk()));

    ASSERT_TRUE (second->setChunk (chunk.data(), chunk.size()));

    // Byte equality covers attribute order and number formatting, not just values.
    EXPECT_EQ (second->getChunk(), chunk);
    EXPECT_EQ (parameterValues (*second), parameterValues (*first));
}

TEST_F (StateChunk, RestoresLocksAndPresetAndSetsLockedParametersAndDspBypassToo)
{
    auto source = loadPlugin();
    auto target = loadPlugin();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (target, nullptr);

    auto text = chunkText (source->getChunk());
    // The lock list is written with "|" between names and a space inside "Band 63 Hz", unlike the
    // attribute key Band63Hz; the test only requires it to come back unchanged.
    text = withAttribute (text, "ParameterLock", "Mix|Band 63 Hz");
    text = withAttribute (text, "Preset", "/home/someone/presets/Warm.zbp");
    text = withAttribute (text, "Mix", "0.25");
    text = withAttribute (text, "Band63Hz", "0.75");
    text = withAttribute (text, "DSPBypass", "0.0");
    text = withAttribute (text, "CircuitView", "1");
    const auto chunk = makeChunk (text);

    // The return value is not checked; the expectations below judge the restore.
    target->setChunk (chunk.data(), chunk.size());

    EXPECT_FLOAT_EQ (target->getParameter (HostIndex::mix), 0.25f);
    // firstBand + 1 is the second band in host order, the one stored as Band63Hz.
    EXPECT_FLOAT_EQ (target->getParameter (HostIndex::firstBand + 1), 0.75f);
    EXPECT_FLOAT_EQ (target->getParameter (HostIndex::dspBypass), 0.0f);
    // Whole-text equality shows the lock list, preset path and CircuitView come back exactly as
    // written.
    EXPECT_EQ (chunkText (target->getChunk()), text);
}

TEST_F (StateChunk, InitPresetDecidesTheStartingStateAndBecomesTheDefault)
{
    const auto initPath = dataFolder.get() / "Zembrot" / "Presets" / "Quavel" / "Init.zbp";

    struct Case
    {
        const char* name;
        const char* fileText; // nullptr: no Init preset
        bool loads;
    };
    const Case cases[] = {
        {"absent", nullptr, false},
        {"present",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Quavel_SETTINGS Frequency=\"2000 Hz\" Mix=\"0.3\" Impedance=\"0.8\" "
         "SoftClip=\"0.0\" DSPBypass=\"0.0\" CircuitView=\"1\" Version=\"1.0.0\"/>\n",
         true},
        {"not a preset", "just some text\n", false},
        {"another program's XML", "<?xml version=\"1.0\"?>\n<Other Mix=\"0.3\"/>\n", false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears a file an earlier case wrote; removing an absent file is not an error.
        std::filesystem::remove (initPath);

        if (c.fileText != nullptr)
            writeFile (initPath, c.fileText);

        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        std::vector<float> expected (std::begin (defaultValues), std::end (defaultValues));

        // Only the "present" case loads; plain text and another root element fall back to
        // defaultValues. Its "2000 Hz" is choice 7 (LINEAR is 0, 31.5 Hz is 1), so 7 / 10 = 0.7,
        // as "500 Hz" gives the default 0.5.
        if (c.loads)
        {
            // Attributes the file lacks take their defaults, a choice its first entry; the
            // preset leaves "DSPBypass" alone.
            expected[HostIndex::frequency] = 0.7f;
            expected[HostIndex::mix] = 0.3f;
            expected[HostIndex::impedance] = 0.8f;
            expected[HostIndex::softClip] = 0.0f;
            // The file has no Oversampling, so it takes the first choice, 0. DSPBypass keeps its
            // default of 1 although the file says 0.0.
            expected[HostIndex::oversampling] = 0.0f;
        }

        const auto values = parameterValues (*plugin);
        for (int i = 0; i < HostIndex::count; ++i)
            EXPECT_NEAR (values[(size_t) i], expected[(size_t) i], 1.0e-6f) << plugin->paramName (i);

        const auto text = chunkText (plugin->getChunk());
        // A loaded Init preset puts its full path in the Preset attribute; otherwise the initial
        // name stays.
        const auto preset = c.loads ? initPath.string() : std::string (initialPresetName);
        EXPECT_NE (text.find (" Preset=\"" + preset + "\""), std::string::npos) << text;

        // Once an Init preset is loaded its values are the defaults that a missing attribute takes.
        plugin->setParameter (HostIndex::impedance, 0.1f);
        // With Impedance dropped, the restore must fall back to the default: 0.8 after the Init
        // preset, 0.5 without. The prior setParameter to 0.1 makes a kept old value fail.
        const auto chunk = makeChunk (withoutAttribute (text, "Impedance"));
        plugin->setChunk (chunk.data(), chunk.size());
        EXPECT_NEAR (plugin->getParameter (HostIndex::impedance), c.loads ? 0.8f : 0.5f, 1.0e-6f);
    }
}

TEST_F (StateChunk, RestoreFadesTheAudioBackInOver150Milliseconds)
{
    struct Case
    {
        const char* name;
        bool foreignElement;
    };

    // The foreign element changes no parameter, yet the restore must still fade.
    for (const auto& c : {Case{"own state", false}, Case{"foreign element", true}})
    {
        SCOPED_TRACE (c.name);
        auto reference = loadPlugin (48000.0);
        auto restored = loadPlugin (48000.0);
        ASSERT_NE (reference, nullptr);
        ASSERT_NE (restored, nullptr);

        // A linear path: no saturation, no band selected, a level far below the limiter.
        for (auto* p : {reference.get(), restored.get()})
        {
            // SoftClip off and Frequency 0 (LINEAR) keep the path linear, so the restored output
            // must be the reference output times the fade gain.
            p->setParameter (HostIndex::softClip, 0.0f);
            p->setParameter (HostIndex::frequency, 0.0f);
            Signal warmUp;
            // 4800 samples (100 ms) on both instances, so start-up ramps are over before the
            // comparison.
            p->process (sineSignal (2, 4800, 440.0, 48000.0, 0.01f), warmUp, 256);
        }

        // restored's own chunk carries the settings it already has, so the fade is the only
        // difference from reference.
        const auto chunk = c.foreignElement ? makeChunk (stateText ({{"Mix", "0.0"}}, "Other")) : restored->getChunk();
        restored->setChunk (chunk.data(), chunk.size());

        // 14400 samples: the fade fills the first 7200 and the rest must match reference exactly.
        const auto in = sineSignal (2, 2 * stateFadeSamplesAt48k, 440.0, 48000.0, 0.01f);
        Signal expectedOut, out;
        reference->process (in, expectedOut, 256);
        restored->process (in, out, 256);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < out[ch].size(); i += 7)
            {
                // At i = 0 the gain is 1/7200, at i = 3599 it is 0.5, and from i = 7199 on it is
                // 1; stepping by 7 keeps the check cheap.
                const float gain = std::min (1.0f, (float) (i + 1) / (float) stateFadeSamplesAt48k);
                // ASSERT stops this case at the first mismatch rather than reporting thousands.
                ASSERT_NEAR (out[ch][i], gain * expectedOut[ch][i], 2.0e-5f) << "sample " << i;
            }
    }
}

TEST_F (StateChunk, ARestoreBeforeResumeOrAnInitPresetGivesFullLevelFromTheStart)
{
    const auto initPath = dataFolder.get() / "Zembrot" / "Presets" / "Quavel" / "Init.zbp";

    enum class Restore
    {
        chunkBeforeResume,
        initPreset
    };

    for (const auto restore : {Restore::chunkBeforeResume, Restore::initPreset})
    {
        SCOPED_TRACE (restore == Restore::initPreset ? "Init preset at construction" : "chunk restored before resume");
        std::filesystem::remove (initPath);

        if (restore == Restore::initPreset)
            writeFile (initPath, stateText ({{"Frequency", "LINEAR"}, {"SoftClip", "0.0"}, {"Mix", "1.0"}}));

        // openPlugin leaves room to restore the chunk before the resume call below.
        auto plugin = openPlugin (48000.0, 256);
        ASSERT_NE (plugin, nullptr);

        if (restore == Restore::chunkBeforeResume)
        {
            const auto chunk = makeChunk (stateText ({{"Frequency", "LINEAR"}, {"SoftClip", "0.0"}, {"Mix", "1.0"}, {"DSPBypass", "1.0"}}));
            plugin->setChunk (chunk.data(), chunk.size());
        }

        plugin->resume();
        Signal out;
        // The rms windows below take 480..720 against 14400..14640. A fade from silence would be
        // at 600 / 7200 ≈ 0.083 at mid-window, which is the -21.6 dB quoted.
        plugin->process (sineSignal (2, 4 * stateFadeSamplesAt48k, 1000.0, 48000.0, 0.1f), out, 256);

        // 10 to 15 ms in (past the filter network's first 10 ms ramp) against the steady level;
        // a fade from silence would still be at -21.6 dB there.
        for (const auto& channel : out)
            EXPECT_NEAR (rms (channel, 480, 240), rms (channel, 2 * stateFadeSamplesAt48k, 240), 0.01 * rms (channel, 2 * stateFadeSamplesAt48k, 240));
    }
}

TEST_F (StateChunk, HostileChunksLeaveAWorkingPluginAndKeepWhatTheyShould)
{
    enum class Outcome
    {
        ignored,        // nothing changes
        parametersKept, // only the preset name and lock list may change
        applied,        // the listed values are set
        valid           // no claim beyond a working plug-in
    };

    struct Case
    {
        const char* name;
        std::vector<char> bytes;
        Outcome outcome;
        std::vector<std::pair<int, float>> values;
    };

    // One instance serves every case; each case first restores the baseline.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    setDistinctValues (*plugin);
    const auto baseline = plugin->getChunk();
    const auto baselineText = chunkText (baseline);

    auto wrongMagic = makeChunk (baselineText);
    // Only the first byte changes; length and text stay valid.
    wrongMagic[0] = 'W';

    // 200000 opening <a> tags are never closed, so the text is also not well-formed.
    std::string deepNesting = std::string (xmlDeclaration) + "<Quavel_SETTINGS Mix=\"0.2\">";
    for (int i = 0; i < 200000; ++i)
        deepNesting += "<a>";

    std::string badNumbers = baselineText;
    // Each value fails as a number, is non-finite or lies outside 0..1, or names no choice. The
    // table below expects, for example, "-5" to give 0, "7" and "1e300" to give 1, "nan" and "inf"
    // to give 0.5, and "999 Hz" to give 0.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Mix", "abc"}, {"Input", "nan"}, {"Output", "inf"}, {"Band125Hz", "-inf"}, {"Impedance", "-5"}, {"Artefacts", "7"}, {"NoiseVolume", "1e300"}, {"SoftClip", "0.7"}, {"DSPBypass", "-1"}, {"Frequency", "999 Hz"}, {"Oversampling", "16x"}})
        badNumbers = withAttribute (badNumbers, key, value);

    std::string withZeroByte = baselineText;
    // Puts a zero over the "x" of "Mix=", so the text holds a zero before its end; std::string
    // keeps it and makeChunk copies it.
    withZeroByte[withZeroByte.find ("Mix=") + 2] = '\0';

    std::string randomTail;
    std::mt19937 rng (7);
    // The fixed seed gives the same bytes on every run.
    for (int i = 0; i < 4096; ++i)
        randomTail += (char) (rng() & 0xff);

    const auto text = [] (const std::string& s)
    { return std::vector<char> (s.begin(), s.end()); };

    // The 11 bytes 56 43 32 21 03 00 00 00 EF BB BF: nothing follows the mark, not even a zero.
    auto byteOrderMarkOnly = makeChunk ("\xef\xbb\xbf");
    byteOrderMarkOnly.pop_back();

    // The length fields: 0xffffffff reads as -1 when taken as signed, while 1 << 30 claims more
    // than the data yet is still expected to apply Mix 0.25.
    const Case cases[] = {
        {"shorter than the header", text ("VC2!ab"), Outcome::ignored, {}},
        {"header with nothing after it", makeChunk ("", binaryXmlMagic, 0), Outcome::ignored, {}},
        {"wrong magic number", wrongMagic, Outcome::ignored, {}},
        {"length field zero", makeChunk (baselineText, binaryXmlMagic, 0), Outcome::ignored, {}},
        {"length field negative", makeChunk (baselineText, binaryXmlMagic, 0xffffffffLL), Outcome::ignored, {}},
        {"length field beyond the data", makeChunk (withAttribute (baselineText, "Mix", "0.25"), binaryXmlMagic, 1 << 30), Outcome::applied, {{HostIndex::mix, 0.25f}}},
        {"text cut inside a value", makeChunk (baselineText.substr (0, baselineText.find ("Mix=") + 7)), Outcome::valid, {}},
        {"text that is no XML", makeChunk ("hello, host"), Outcome::ignored, {}},
        {"a byte-order mark and nothing else", byteOrderMarkOnly, Outcome::ignored, {}},
        {"random bytes", makeChunk (randomTail), Outcome::valid, {}},
        {"foreign root element", makeChunk (stateText ({{"Mix", "0.1"}, {"Preset", "/x.zbp"}}, "OtherPlugin")), Outcome::parametersKept, {}},
        {"tag in lower case, most attributes missing", makeChunk (stateText ({{"Mix", "0.25"}}, "quavel_settings")), Outcome::applied, {{HostIndex::mix, 0.25f}, {HostIndex::frequency, 0.0f}, {HostIndex::oversampling, 0.0f}, {HostIndex::impedance, 0.5f}, {HostIndex::input, 0.5f}, {HostIndex::dspBypass, 1.0f}}},
        {"values that are no numbers or out of range", makeChunk (badNumbers), Outcome::applied, {{HostIndex::mix, 0.0f}, {HostIndex::input, 0.5f}, {HostIndex::output, 0.5f}, {HostIndex::firstBand + 2, 0.0f}, {HostIndex::impedance, 0.0f}, {HostIndex::artefacts, 1.0f}, {HostIndex::noiseVolume, 1.0f}, {HostIndex::softClip, 0.7f}, {HostIndex::dspBypass, 0.0f}, {HostIndex::frequency, 0.0f}, {HostIndex::oversampling, 0.0f}}},
        {"entities that expand without end",
         makeChunk (std::string (xmlDeclaration) + "<!DOCTYPE q [<!ENTITY a \"&b;&b;&b;&b;\"><!ENTITY b \"&a;&a;\">]><Quavel_SETTINGS Mix=\"&a;\"/>"),
         Outcome::ignored,
         {}},
        {"entity that names itself",
         makeChunk (std::string (xmlDeclaration) + "<!DOCTYPE q [<!ENTITY a \"&a;\">]><Quavel_SETTINGS Mix=\"&a;\"/>"),
         Outcome::ignored,
         {}},
        {"external entity",
         makeChunk (std::string (xmlDeclaration) + "<!DOCTYPE q SYSTEM \"/etc/passwd\"><Quavel_SETTINGS Mix=\"&x;\"/>"),
         Outcome::ignored,
         {}},
        {"elements nested 200000 deep", makeChunk (deepNesting), Outcome::ignored, {}},
        {"invalid UTF-8 in a value", makeChunk (withAttribute (baselineText, "Mix", "\xff\xfe\x80")), Outcome::ignored, {}},
        {"invalid UTF-8 in the declaration", makeChunk ("<?xml version=\"1.0\"\xff\xff\xff?>" + baselineText.substr (baselineText.find ("<Quavel"))), Outcome::ignored, {}},
        {"processing instruction between children",
         makeChunk (std::string (xmlDeclaration) + "<Quavel_SETTINGS Mix=\"0.2\"><?pi?>x</Quavel_SETTINGS>"),
         Outcome::ignored,
         {}},
        {"zero byte inside the text", makeChunk (withZeroByte), Outcome::valid, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Restores and checks the baseline, so each case starts from the same state whatever the
        // previous case left.
        plugin->setChunk (baseline.data(), baseline.size());
        ASSERT_EQ (plugin->getChunk(), baseline);
        const auto before = parameterValues (*plugin);

        plugin->setChunk (c.bytes.data(), c.bytes.size());

        expectValidParameters (*plugin);
        // The value lastAutomatedValue reports must lie in 0..1 too, whatever the chunk held.
        const float lastToldToHost = plugin->lastAutomatedValue();
        EXPECT_TRUE (lastToldToHost >= 0.0f && lastToldToHost <= 1.0f) << lastToldToHost;

        switch (c.outcome)
        {
            case Outcome::ignored:
                // Comparing bytes means the preset and lock list must also be untouched.
                EXPECT_EQ (plugin->getChunk(), baseline);
                break;
            case Outcome::parametersKept:
                // Only values are compared; the chunk may differ in its preset and lock list.
                EXPECT_EQ (parameterValues (*plugin), before);
                break;
            case Outcome::applied:
                for (const auto& [index, value] : c.values)
                    EXPECT_NEAR (plugin->getParameter (index), value, 1.0e-6f) << plugin->paramName (index);
                break;
            case Outcome::valid:
                break;
        }

        // Runs for every outcome, "valid" included, so each case also has to leave audio clean.
        expectCleanAudio (*plugin);
    }

    // The foreign element still hands over its preset name.
    const auto foreign = makeChunk (stateText ({{"Preset", "/x.zbp"}}, "OtherPlugin"));
    // Run after the loop, from whatever state the last case left; only the preset name is checked.
    plugin->setChunk (foreign.data(), foreign.size());
    EXPECT_NE (chunkText (plugin->getChunk()).find (" Preset=\"/x.zbp\""), std::string::npos);
}
