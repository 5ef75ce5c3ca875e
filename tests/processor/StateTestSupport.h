/*
 * Shared helpers for the processor state tests: a fixture with the JUCE runtime and a temporary
 * data folder, file and XML text builders, parameter access by name, block-wise audio runs, and a
 * set of malformed state texts with the outcome a restore of each must give. expectOutcome ties
 * these together, checking the parameters against their values from before the restore and then
 * running noise through the processor to check that the output is finite and has no subnormals.
 */
#pragma once

#include "Quavel.h"
#include "ScopedEnvironment.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

/** Makes every file write beyond bytes fail short for one scope, as a full disk does (root
    included, where permissions would not stop a write). */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // Keeps the current limits so the destructor can restore them, and only the soft limit is
        // lowered below. SIGXFSZ is ignored so that a write over the limit fails with an error and
        // does not end the test process.
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        // Limit first, then the handler, so no write between them can raise the signal while it is
        // still ignored.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler) (int) = SIG_DFL;
};

/** One temporary data folder per test, with the JUCE runtime the processor expects. */
class QuavelTest : public ::testing::Test
{
protected:
    // Declared before dataFolder, so it is built first and destroyed last.
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    TempDataFolder dataFolder;

    // Maker folder and the preset and settings folders below it, all inside the temporary data
    // folder.
    std::filesystem::path makerFolder() const { return dataFolder.get() / "Zembrot"; }
    std::filesystem::path presetsFolder() const { return makerFolder() / "Presets" / "Quavel"; }
    std::filesystem::path settingsFolder() const { return makerFolder() / "Settings"; }
};

inline const char* const xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

inline void writeFile (const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories (path.parent_path());
    // Creates missing parent folders first. Binary mode writes the bytes unchanged, so a
    // byte-order mark or invalid UTF-8 reaches the file as given.
    std::ofstream (path, std::ios::binary) << bytes;
}

inline std::string readFile (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    // Reads the whole file. A missing or unreadable file gives an empty string.
    return {std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()};
}

inline juce::AudioProcessorParameter& parameter (Quavel& q, const juce::String& name)
{
    // Matches on the name cut to at most 50 characters.
    for (auto* p : q.getParameters())
        if (p->getName (50) == name)
            return *p;

    ADD_FAILURE() << "no parameter " << name;
    // After reporting the failure, the first parameter is returned so callers still have a
    // reference to use.
    return *q.getParameters()[0];
}

inline float valueOf (Quavel& q, const juce::String& name)
{
    return parameter (q, name).getValue();
}

inline void set (Quavel& q, const juce::String& name, float normalised)
{
    parameter (q, name).setValueNotifyingHost (normalised);
}

inline std::vector<float> parameterValues (Quavel& q)
{
    std::vector<float> values;

    for (auto* p : q.getParameters())
        values.push_back (p->getValue());

    return values;
}

/** Every parameter a distinct value away from its default (choices snap to their steps). */
inline void setDistinctValues (Quavel& q)
{
    const auto& parameters = q.getParameters();

    // Gives parameter i the value (i + 1) / 25: the first gets 0.04, the second 0.08, so
    // neighbouring parameters differ.
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i]->setValueNotifyingHost ((float) (i + 1) / 25.0f);
}

/** A state element text with the given attributes. */
inline std::string stateXml (const std::vector<std::pair<std::string, std::string>>& attributes,
                             const std::string& tag = "Quavel_SETTINGS")
{
    // The same layout as settingsXml, but the element is always self-closing and a blank line
    // follows the declaration.
    std::string text = std::string (xmlDeclaration) + "\n\n<" + tag;

    for (const auto& [key, value] : attributes)
        text += " " + key + "=\"" + value + "\"";

    return text + "/>\n";
}

inline void expectValidParameters (Quavel& q)
{
    for (auto* p : q.getParameters())
    {
        const float v = p->getValue();
        EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (50) << " = " << v;
    }
}

/** Runs numSamples of the signal through the prepared processor in blocks of 256 and
    returns the output. */
inline std::vector<std::vector<float>> processSignal (Quavel& q, const std::vector<std::vector<float>>& in)
{
    // Copies both input channels into blocks, processes each and copies it out. For 1000 samples
    // that is three blocks of 256 and one of 232; in must hold at least two channels of equal
    // length.
    constexpr int block = 256;
    const int numSamples = (int) in[0].size();
    std::vector<std::vector<float>> out (2, std::vector<float> ((size_t) numSamples));
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += block)
    {
        const int n = std::min (block, numSamples - start);
        // Arguments: do not keep content, do not clear extra space, avoid reallocating, so a
        // shorter last block reuses the memory allocated above.
        buffer.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in[(size_t) ch].data() + start, n);

        q.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            std::copy_n (buffer.getReadPointer (ch), n, out[(size_t) ch].data() + start);
    }

    return out;
}

inline std::vector<std::vector<float>> sine (int numSamples, double frequencyHz, double sampleRate, float amplitude)
{
    std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) numSamples));

    for (auto& ch : s)
        for (size_t i = 0; i < ch.size(); ++i)
            ch[i] = amplitude * (float) std::sin (2.0 * M_PI * frequencyHz * (double) i / sampleRate);

    return s;
}

/** Prepares at 48 kHz / 256, runs seeded noise through and expects clean output. */
inline void expectCleanAudio (Quavel& q)
{
    // Fixed seed, so every run feeds the same noise and a failure can be repeated.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<std::vector<float>> in (2, std::vector<float> (4096));

    for (auto& ch : in)
        for (auto& x : ch)
            x = dist (rng);

    for (const auto& ch : processSignal (q, in))
        for (float x : ch)
            ASSERT_TRUE (std::isfinite (x) && (x == 0.0f || std::fpclassify (x) != FP_SUBNORMAL)) << x;
}

/** The hostile texts that every restore path is given: each paired with what a restore of
    it must keep. */
struct HostileText
{
    // What a restore of a text must leave behind, checked in expectOutcome.
    enum class Outcome
    {
        parametersKept, // no parameter changes
        applied,        // the listed values are set (others as the text says)
        valid           // no claim beyond a working processor
    };

    const char* name;
    std::string text;
    Outcome outcome;
    std::vector<std::pair<const char*, float>> values;
};

/** Hostile variants of a state text; base is a full state text of the processor. */
inline std::vector<HostileText> hostileTexts (const std::string& base)
{
    using Outcome = HostileText::Outcome;

    // Replaces the value of an existing attribute in a copy of text. valueStart skips the leading
    // space, the key and the =" (3 characters in all): for " Mix=\"" starting at s, the value
    // begins at s + 6.
    const auto withAttribute = [] (std::string text, const std::string& key, const std::string& value)
    {
        const auto start = text.find (" " + key + "=\"");
        EXPECT_NE (start, std::string::npos) << key;
        const auto valueStart = start + key.size() + 3;
        const auto valueEnd = text.find ('"', valueStart);
        return text.replace (valueStart, valueEnd - valueStart, value);
    };

    std::string badNumbers = base;
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"Mix", "abc"}, {"Input", "nan"}, {"Output", "inf"}, {"Band125Hz", "-inf"}, {"Impedance", "-5"}, {"Artefacts", "7"}, {"NoiseVolume", "1e300"}, {"SoftClip", "0.7"}, {"Noise", "-1"}, {"Frequency", "999 Hz"}, {"Oversampling", "16x"}})
        badNumbers = withAttribute (badNumbers, key, value);

    std::string deepNesting = std::string (xmlDeclaration) + "<Quavel_SETTINGS Mix=\"0.2\">";
    // 200000 unclosed elements, for a parser that descends without a depth limit.
    for (int i = 0; i < 200000; ++i)
        deepNesting += "<a>";

    std::string randomBytes = "Quavel_SETTINGS";
    std::mt19937 rng (11);
    // Fixed seed 11; after the root name come 4096 bytes of any value, including zero bytes and
    // invalid UTF-8.
    for (int i = 0; i < 4096; ++i)
        randomBytes += (char) (rng() & 0xff);

    // 2 << 20 is 2097152 spaces appended, so the text exceeds a megabyte while its XML stays
    // valid.
    std::string oversized = withAttribute (base, "Mix", "0.2") + std::string (2 << 20, ' ');

    return {
        {"empty text", "", Outcome::parametersKept, {}},
        {"a byte-order mark and nothing else", "\xef\xbb\xbf", Outcome::parametersKept, {}},
        {"no XML", "Quavel_SETTINGS, but not as XML", Outcome::parametersKept, {}},
        {"foreign root element", stateXml ({{"Mix", "0.1"}}, "OtherPlugin_SETTINGS"), Outcome::parametersKept, {}},
        {"tag in lower case, most attributes missing", stateXml ({{"Mix", "0.25"}}, "quavel_settings"), Outcome::applied, {{"Mix", 0.25f}, {"Frequency", 0.0f}, {"Oversampling", 0.0f}, {"Impedance", 0.5f}, {"Input", 0.5f}}},
        {"values that are no numbers or out of range", badNumbers, Outcome::applied, {{"Mix", 0.0f}, {"Input", 0.5f}, {"Output", 0.5f}, {"Band 125 Hz", 0.0f}, {"Impedance", 0.0f}, {"Artefacts", 1.0f}, {"Noise Volume", 1.0f}, {"SoftClip", 0.7f}, {"Noise", 0.0f}, {"Frequency", 0.0f}, {"Oversampling", 0.0f}}},
        {"entities that expand without end",
         std::string (xmlDeclaration) + "<!DOCTYPE q [<!ENTITY a \"&b;&b;&b;&b;\"><!ENTITY b \"&a;&a;\">]><Quavel_SETTINGS Mix=\"&a;\"/>",
         Outcome::parametersKept,
         {}},
        {"entity that names itself", std::string (xmlDeclaration) + "<!DOCTYPE q [<!ENTITY a \"&a;\">]><Quavel_SETTINGS Mix=\"&a;\"/>", Outcome::parametersKept, {}},
        {"external entity", std::string (xmlDeclaration) + "<!DOCTYPE q SYSTEM \"/etc/passwd\"><Quavel_SETTINGS Mix=\"&x;\"/>", Outcome::parametersKept, {}},
        {"elements nested 200000 deep", deepNesting, Outcome::parametersKept, {}},
        {"more than a megabyte", oversized, Outcome::parametersKept, {}},
        {"text cut inside a value", base.substr (0, base.find ("Mix=") + 7), Outcome::valid, {}},
        {"random bytes", randomBytes, Outcome::valid, {}},
        // Text that is not strict UTF-8 is refused before JUCE's string code sees it.
        {"invalid UTF-8 in a value", withAttribute (base, "Mix", "\xff\xfe\x80"), Outcome::parametersKept, {}},
        {"overlong UTF-8 in a value", withAttribute (base, "Mix", "0.2\xe0\x80\x80"), Outcome::parametersKept, {}},
        {"processing instruction between children",
         std::string (xmlDeclaration) + "<Quavel_SETTINGS Mix=\"0.2\"><?pi?>x</Quavel_SETTINGS>",
         Outcome::parametersKept,
         {}},
    };
}

/** Checks the outcome of a restore of c against the values from before it. */
inline void expectOutcome (Quavel& q, const HostileText& c, const std::vector<float>& before)
{
    expectValidParameters (q);

    if (c.outcome == HostileText::Outcome::parametersKept)
    {
        // Exact equality: a refused text may not change even the last bit of any parameter.
        EXPECT_EQ (parameterValues (q), before);
    }
    else if (c.outcome == HostileText::Outcome::applied)
    {
        for (const auto& [name, value] : c.values)
            EXPECT_NEAR (valueOf (q, name), value, 1.0e-6f) << name;
    }

    // Runs last, so that a restore that left the processor in a broken state also shows up in the
    // audio.
    expectCleanAudio (q);
}
