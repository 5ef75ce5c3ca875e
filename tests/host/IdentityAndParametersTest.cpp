/*
 * Checks what a host sees of the effect: its identity fields and the speaker layouts it accepts,
 * the name, default and display text of each parameter in host order, how typed texts become
 * normalised values, and that non-finite, out-of-range or non-UTF-8 host input leaves parameters
 * valid or unchanged. Each test works only through host calls on instances of its own. The
 * defaults table is read by index, so its rows must stay in the plug-in's parameter order.
 */
#include "HostFixture.h"

#include <limits>
#include <thread>

namespace
{
// Packs four characters into the integer a VST2 unique id is compared with, first character in the
// top byte: for "QvL1", 'Q' lands in bits 24 to 31 and '1' in bits 0 to 7.
constexpr int fourCharCode (const char (&c)[5])
{
    return (c[0] << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
}

// One row of the defaults table: the name the host shows, the value getParameter gives and the
// text paramDisplay gives.
struct DefaultCase
{
    const char* name;
    float normalised;
    const char* text;
};

// Host order, with the defaults a new instance without an Init preset shows.
const DefaultCase defaults[] = {
    {"Frequency", 0.5f, "500 Hz"},
    {"Band 315 Hz", 0.0f, "0%"},
    {"Band 63 Hz", 0.0f, "0%"},
    {"Band 125 Hz", 0.0f, "0%"},
    {"Band 250 Hz", 0.0f, "0%"},
    {"Band 500 Hz", 0.0f, "0%"},
    {"Band 1000 Hz", 0.0f, "0%"},
    {"Band 2000 Hz", 0.0f, "0%"},
    {"Band 4000 Hz", 0.0f, "0%"},
    {"Band 8000 Hz", 0.0f, "0%"},
    {"Band 16000 Hz", 0.0f, "0%"},
    {"Oversampling", 0.0f, "OFF"},
    {"Impedance", 0.5f, "50%"},
    {"Artefacts", 0.0f, "0%"},
    {"Mix", 1.0f, "100%"},
    {"Input", 0.5f, "0.0 dB"},
    {"Output", 0.5f, "0.0 dB"},
    {"Band Bypass", 0.0f, "off"},
    {"SoftClip", 1.0f, "on"},
    {"Noise", 0.0f, "off"},
    {"Noise Volume", 0.5f, "50%"},
    {"DSPBypass", 1.0f, "on"},
};
} // namespace

using PluginIdentity = HostTest;
using PluginParameters = HostTest;

TEST_F (PluginIdentity, HostSeesAnEffectNamedQuavelByZembrot)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->effectName(), "Quavel");
    EXPECT_EQ (plugin->vendorString(), "Zembrot");
    EXPECT_EQ (plugin->uniqueId(), fourCharCode ("QvL1"));
    EXPECT_EQ (plugin->version(), 0x10000);
    EXPECT_EQ (plugin->vendorVersion(), 0x10000);
    EXPECT_EQ (plugin->category(), 1); // effect
    EXPECT_EQ (plugin->numInputs(), 2);
    EXPECT_EQ (plugin->numOutputs(), 2);
    // A single program, whose name is empty.
    EXPECT_EQ (plugin->numPrograms(), 1);
    EXPECT_EQ (plugin->programName(), "");
    EXPECT_EQ (plugin->numParams(), HostIndex::count);
    EXPECT_LE (plugin->canDo ("receiveVstMidiEvent"), 0);
    EXPECT_LE (plugin->canDo ("sendVstMidiEvent"), 0);
    EXPECT_EQ (plugin->tailSize(), 0);
    EXPECT_EQ (plugin->initialDelay(), 0);
}

TEST_F (PluginIdentity, AcceptsMonoAndStereoLayoutsButNotStereoToMono)
{
    struct Case
    {
        int ins, outs;
        bool accepted;
    };
    // Of the four layouts, only stereo in to mono out is refused.
    for (const auto& c : {Case{1, 1, true}, Case{1, 2, true}, Case{2, 2, true}, Case{2, 1, false}})
    {
        SCOPED_TRACE (std::to_string (c.ins) + " in, " + std::to_string (c.outs) + " out");
        std::string error;
        // Loaded straight from the library path and opened, with no rate, block size or resume
        // before the arrangement is offered, so it is the first thing the instance is asked.
        auto plugin = Vst2Plugin::load (QUAVEL_PLUGIN_PATH, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->open();
        EXPECT_EQ (plugin->setSpeakerArrangement (c.ins, c.outs), c.accepted);
    }
}

TEST_F (PluginParameters, TwentyTwoParametersInHostOrderWithTheirDefaults)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    // The count is asserted first so that defaults[i] in the loop cannot index past the table.
    ASSERT_EQ (plugin->numParams(), (int) std::size (defaults));

    for (int i = 0; i < plugin->numParams(); ++i)
    {
        SCOPED_TRACE (defaults[i].name);
        EXPECT_EQ (plugin->paramName (i), defaults[i].name);
        EXPECT_FLOAT_EQ (plugin->getParameter (i), defaults[i].normalised);
        EXPECT_EQ (plugin->paramDisplay (i), defaults[i].text);
        // No parameter has a unit label; dB, Hz and % are part of the display text instead.
        EXPECT_EQ (plugin->paramLabel (i), "");
    }
}

TEST_F (PluginParameters, ValuesShowTheirTexts)
{
    struct Case
    {
        int index;
        float value;
        const char* text;
    };
    // The percent is cut, not rounded: 0.999 shows 99% and 0.53 shows 52%. The soft-clip switch
    // turns on at 0.5, so 0.4 shows off.
    const Case cases[] = {
        {HostIndex::input, 0.0f, "-24.0 dB"},
        {HostIndex::input, 1.0f, "24.0 dB"},
        {HostIndex::output, 0.625f, "6.0 dB"},
        {HostIndex::mix, 0.53f, "52%"},
        {HostIndex::mix, 0.999f, "99%"},
        {HostIndex::frequency, 0.0f, "LINEAR"},
        {HostIndex::frequency, 0.1f, "31.5 Hz"},
        {HostIndex::frequency, 1.0f, "16000 Hz"},
        {HostIndex::oversampling, 0.75f, "8X"},
        {HostIndex::softClip, 0.4f, "off"},
        {HostIndex::softClip, 0.5f, "on"},
    };

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        plugin->setParameter (c.index, c.value);
        EXPECT_EQ (plugin->paramDisplay (c.index), c.text);
    }
}

TEST_F (PluginParameters, TypedTextsAreReadByEachParametersLaw)
{
    struct Case
    {
        int index;
        const char* typed;
        float expected;
        const char* shown;
    };
    // Input and output map 0 to 1 onto -24 to +24 dB linearly: "+6" gives (6 + 24) / 48 = 0.625
    // and "-6 dB" gives 0.375. Out-of-range numbers clamp ("100" dB to 1, "300" % to 1), while
    // "abc" gives 0 dB on output but 0% on mix. The switch reads words and numbers alike.
    const Case cases[] = {
        {HostIndex::input, "+6", 0.6250f, "6.0 dB"},
        {HostIndex::input, "-inf", 0.0f, "-24.0 dB"},
        {HostIndex::input, "-6 dB", 0.3750f, "-6.0 dB"},
        {HostIndex::output, "100", 1.0f, "24.0 dB"},
        {HostIndex::output, "abc", 0.5f, "0.0 dB"},
        {HostIndex::mix, "50", 0.5f, "50%"},
        {HostIndex::mix, "25%", 0.25f, "25%"},
        {HostIndex::mix, "abc", 0.0f, "0%"},
        {HostIndex::mix, "300", 1.0f, "100%"},
        {HostIndex::frequency, "2000 Hz", 0.7f, "2000 Hz"},
        {HostIndex::frequency, "linear", 0.0f, "LINEAR"},
        {HostIndex::oversampling, "16X", 1.0f, "16X"},
        {HostIndex::softClip, "YES", 1.0f, "on"},
        {HostIndex::softClip, "no", 0.0f, "off"},
        {HostIndex::softClip, "Enabled", 1.0f, "on"},
        {HostIndex::softClip, "2", 1.0f, "on"},
        {HostIndex::softClip, "x", 0.0f, "off"},
    };

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (plugin->paramName (c.index)) + " <- " + c.typed);
        // Every case, the unreadable ones included, must be accepted with a nonzero answer; the
        // 2e-4 tolerance allows for float rounding in each law.
        EXPECT_NE (plugin->setParameterFromText (c.index, c.typed), 0);
        EXPECT_NEAR (plugin->getParameter (c.index), c.expected, 2.0e-4f);
        EXPECT_EQ (plugin->paramDisplay (c.index), c.shown);
    }
}

TEST_F (PluginParameters, NonFiniteAndOutOfRangeHostValuesLeaveEveryParameterValid)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The three non-finite values must leave the value as it was; -1 and 2 need only land inside 0
    // to 1.
    const float hostile[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -1.0f, 2.0f};

    for (int i = 0; i < plugin->numParams(); ++i)
    {
        // Read back rather than assumed, because a switch or stepped parameter may snap 0.25 to a
        // value of its own.
        plugin->setParameter (i, 0.25f);
        const float before = plugin->getParameter (i);

        for (float v : hostile)
        {
            SCOPED_TRACE (plugin->paramName (i) + " <- " + std::to_string (v));
            plugin->setParameter (i, v);
            const float after = plugin->getParameter (i);
            EXPECT_TRUE (std::isfinite (after));
            EXPECT_GE (after, 0.0f);
            EXPECT_LE (after, 1.0f);

            if (!std::isfinite (v))
                EXPECT_EQ (after, before);
        }

        // A typed number that reads as NaN is ignored by the continuous parameters.
        const bool isContinuous = i >= HostIndex::firstBand && i != HostIndex::oversampling && i < HostIndex::bandBypass;
        // Continuous here means the indices from firstBand up to but not including bandBypass,
        // less oversampling, plus noiseVolume.
        if (isContinuous || i == HostIndex::noiseVolume)
        {
            // Set again because -1 and 2 above may have moved the value within range.
            plugin->setParameter (i, 0.25f);
            EXPECT_NE (plugin->setParameterFromText (i, "nan"), 0);
            EXPECT_EQ (plugin->getParameter (i), before) << plugin->paramName (i);
        }
    }

    // The audio still comes out clean after all that.
    auto in = noiseSignal (2, 4096, 0.5f);
    Signal out;
    // Noise at 0.5 amplitude in blocks of 256, run after every parameter has been through the
    // values above.
    plugin->process (in, out, 256);
    EXPECT_TRUE (allClean (out));
}

TEST_F (PluginParameters, HostTextThatIsNotUtf8LeavesEveryKindOfParameterAsItWas)
{
    // Bytes an older host sends as Latin-1 or garbage, short and inside longer texts (which
    // JUCE's client alone would copy past the end of the string it makes of them).
    const std::pair<const char*, std::string> texts[] = {
        {"a lone E0", "\xe0"},
        {"C0 before an ASCII letter", "\xc0\x41"},
        {"a lone continuation byte", "\x80"},
        {"an overlong two-byte form", "\xc1\xbf"},
        {"an overlong three-byte slash", "\xe0\x80\xaf"},
        {"a surrogate after a digit", "6\xed\xa0\x80"},
        {"a sequence cut short at the end", "-6 d\xe9"},
        {"a Latin-1 a-grave inside a longer text", "-6 dB \xe0 and some more text after it"},
        {"a cp1252 euro sign before more text", "\x80 12 dB, typed in an older host's field"},
        {"overlong pairs before more text", "\xc0\xaf\xc0\xaf\xc0\xaf 3 dB and then a long tail"},
    };
    // Values that no reading of these texts gives: a switch at 0.7 (on, but neither 0 nor 1).
    const std::pair<int, float> parameters[] = {
        {HostIndex::input, 0.25f},
        {HostIndex::frequency, 0.7f},
        {HostIndex::softClip, 0.7f},
    };

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Each parameter starts at a value none of the texts can give, so a text read as anything at
    // all would show as a change.
    for (const auto& [index, value] : parameters)
    {
        plugin->setParameter (index, value);
        const float before = plugin->getParameter (index);
        const auto shown = plugin->paramDisplay (index);

        for (const auto& [name, text] : texts)
        {
            SCOPED_TRACE (plugin->paramName (index) + " <- " + name);
            // Whether the call reports success is left unchecked; only the value and its text
            // count.
            plugin->setParameterFromText (index, text);
            EXPECT_EQ (plugin->getParameter (index), before);
            EXPECT_EQ (plugin->paramDisplay (index), shown);
        }

        // A good text right after is still read.
        EXPECT_NE (plugin->setParameterFromText (index, index == HostIndex::frequency ? "LINEAR" : "0"), 0);
        // The good text gives 0, or LINEAR for frequency, which differs from the 0.25 and 0.7 set
        // above, so a change proves the parser still works after the bad texts.
        EXPECT_NE (plugin->getParameter (index), before) << plugin->paramName (index);
    }
}

TEST_F (PluginParameters, AHostTextThatIsNotUtf8IsNeverCopiedPastTheStringMadeOfIt)
{
    // JUCE's own reading of a lone continuation byte ends the text there, so the string it makes
    // has room for nothing, and its copy of the raw bytes then runs on to the text's end. Sent
    // from a thread of its own, the string comes from that thread's fresh heap, whose unused
    // part is not mapped: megabytes past it, such a copy faults in every build, where a short
    // overrun would land unseen in the heap's spare bytes.
    const std::string text = "\x80" + std::string (8 << 20, '7');

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    // Input is set to a known value so that its being kept shows the text was refused.
    plugin->setParameter (HostIndex::input, 0.25f);
    const float before = plugin->getParameter (HostIndex::input);

    std::thread host ([&]
                      { plugin->setParameterFromTextInPlace (HostIndex::input, text.c_str()); });
    host.join();

    // Reaching this line at all is most of the test: the process must survive the call.
    EXPECT_EQ (plugin->getParameter (HostIndex::input), before);
}
