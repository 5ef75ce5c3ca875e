/*
 * Tests preset files end to end on the Quavel processor, using the QuavelTest fixture and the
 * StateTestSupport helpers to write, read and compare state. Saving writes one state element whose
 * attributes follow stateKeys. Loading applies that element, sets the preset name to the file's
 * full path, and keeps locked parameters and DSPBypass. Failed loads and saves leave parameters,
 * name and existing files untouched, and an Init preset sets both the values and the defaults.
 * Every restore, whether it fails or not, fades the audio back in.
 */
#include "StateTestSupport.h"

#include "FolderEntries.h"

namespace
{
// Host order: the attribute order of every state element.
const char* const stateKeys[] = {"Frequency", "Band315Hz", "Band63Hz", "Band125Hz", "Band250Hz", "Band500Hz",
                                 "Band1000Hz", "Band2000Hz", "Band4000Hz", "Band8000Hz", "Band16000Hz",
                                 "Oversampling", "Impedance", "Artefacts", "Mix", "Input", "Output", "BandBypass",
                                 "SoftClip", "Noise", "NoiseVolume", "DSPBypass", "CircuitView", "Version"};
} // namespace

using PresetFiles = QuavelTest;

TEST_F (PresetFiles, SavedPresetIsTheStateElementAloneAndLoadsIntoAnotherInstance)
{
    Quavel source;
    setDistinctValues (source);
    source.circuitView = true;
    // Locking Mix matters only to the source; the target has no locks, so Mix is loaded like the
    // rest.
    source.setLockedParameterNames ({"Mix"});
    const auto nameBefore = source.getPresetName();

    const auto path = presetsFolder() / "User" / "Warm.zbp";
    const auto result = source.savePresetFile (juce::File (path.string()));
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    // Saving does not rename the instance; only a successful load sets the preset name.
    EXPECT_EQ (source.getPresetName(), nameBefore);

    const auto text = readFile (path);
    // JUCE's default text format: the declaration, a blank line (CR LF line ends), the element.
    EXPECT_EQ (text.rfind (std::string (xmlDeclaration) + "\r\n\r\n<Quavel_SETTINGS ", 0), 0u) << text;
    const auto xml = juce::parseXML (juce::String (text));
    ASSERT_NE (xml, nullptr);
    // Every key in stateKeys, no more, and in the same order.
    ASSERT_EQ (xml->getNumAttributes(), (int) std::size (stateKeys));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), stateKeys[i]);

    Quavel target;
    // DSPBypass is set to a value that the load should leave as it is.
    set (target, "DSPBypass", 0.0f);
    ASSERT_TRUE (target.loadPresetFile (path.string()));

    EXPECT_EQ (target.getPresetName(), juce::String (path.string()));
    EXPECT_TRUE (target.circuitView);
    const auto expected = parameterValues (source);
    const auto loaded = parameterValues (target);
    // The loop leaves out the last value, and DSPBypass is checked on its own below; the rest are
    // compared under the state key at the same position.
    for (size_t i = 0; i + 1 < expected.size(); ++i)
        EXPECT_FLOAT_EQ (loaded[i], expected[i]) << stateKeys[i];
    EXPECT_FLOAT_EQ (valueOf (target, "DSPBypass"), 0.0f);
}

TEST_F (PresetFiles, LoadLeavesLockedParametersAndDspBypassAloneAndSetsTheRest)
{
    Quavel q;
    // Locks name parameters by display name, here with a blank in Band 63 Hz, while the file's
    // keys have none; the locked text joins the names with a bar.
    q.setLockedParameterNames ({"Mix", "Band 63 Hz"});
    EXPECT_EQ (q.getLockedParameterText(), "Mix|Band 63 Hz");
    set (q, "Mix", 0.9f);
    set (q, "Band 63 Hz", 0.4f);
    set (q, "DSPBypass", 0.0f);
    set (q, "Impedance", 0.6f);
    set (q, "Frequency", 0.3f);

    const auto path = presetsFolder() / "Locked.zbp";
    // Frequency is left out of the file, and CircuitView and Version are extra, so the load must
    // cope with both missing keys and keys that are not parameters.
    writeFile (path, stateXml ({{"Mix", "0.2"}, {"Band63Hz", "0.1"}, {"DSPBypass", "1.0"}, {"Impedance", "0.3"}, {"CircuitView", "true"}, {"Version", "0.9"}}));

    ASSERT_TRUE (q.loadPresetFile (path.string()));

    EXPECT_FLOAT_EQ (valueOf (q, "Mix"), 0.9f);
    EXPECT_FLOAT_EQ (valueOf (q, "Band 63 Hz"), 0.4f);
    EXPECT_FLOAT_EQ (valueOf (q, "DSPBypass"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (q, "Impedance"), 0.3f);
    EXPECT_FLOAT_EQ (valueOf (q, "Frequency"), 0.0f) << "a missing choice takes its first entry";
    EXPECT_TRUE (q.circuitView);
}

TEST_F (PresetFiles, FailedLoadsChangeNeitherParametersNorPresetName)
{
    const auto folder = presetsFolder();
    std::filesystem::create_directories (folder);
    writeFile (folder / "Empty.zbp", "");
    writeFile (folder / "Other.zbp", stateXml ({{"Mix", "0.2"}}, "Other"));
    // The 5000 blanks put the marker past the first 4096 bytes, and the load must refuse the file.
    writeFile (folder / "Late.zbp", std::string (5000, ' ') + stateXml ({{"Mix", "0.2"}}));
    writeFile (folder / "NoXml.zbp", "Quavel_SETTINGS Mix=0.2");
    writeFile (folder / "Foreign.zbp", stateXml ({{"Mix", "0.2"}}, "Quavel_SETTINGS_OLD"));
    writeFile (folder / "Valid.zbp", stateXml ({{"Mix", "0.2"}}));
    // A folder with a preset's name must be refused like any unreadable file.
    std::filesystem::create_directories (folder / "Folder.zbp");

    // A relative path would resolve against the host's working folder: from here it names a
    // preset that loads by its full path, and must still be refused.
    const auto workingFolder = std::filesystem::current_path();
    std::filesystem::current_path (makerFolder());
    // The destructor puts the working folder back even when an ASSERT ends the test early, so
    // later tests resolve paths as before.
    struct RestoreWorkingFolder
    {
        std::filesystem::path folder;
        ~RestoreWorkingFolder() { std::filesystem::current_path (folder); }
    } restoreWorkingFolder{workingFolder};
    // Shows that the relative path does name a readable preset here, so its refusal below comes
    // from its being relative.
    ASSERT_TRUE (std::filesystem::is_regular_file ("Presets/Quavel/Valid.zbp"));

    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", (folder / "Missing.zbp").string()},
        {"empty file", (folder / "Empty.zbp").string()},
        {"another program's XML", (folder / "Other.zbp").string()},
        {"marker beyond the first 4096 bytes", (folder / "Late.zbp").string()},
        {"marker but no XML", (folder / "NoXml.zbp").string()},
        {"marker but another element", (folder / "Foreign.zbp").string()},
        {"a folder", (folder / "Folder.zbp").string()},
        {"relative path to a valid preset", "Presets/Quavel/Valid.zbp"},
        {"empty path", ""},
    };

    Quavel q;
    setDistinctValues (q);
    const auto before = parameterValues (q);
    const auto nameBefore = q.getPresetName();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_FALSE (q.loadPresetFile (c.path));
        EXPECT_EQ (q.getPresetName(), nameBefore);
        // Each failing case must leave the name and every value as they were, with no partial
        // load.
        EXPECT_EQ (parameterValues (q), before);
    }

    EXPECT_TRUE (q.loadPresetFile ((folder / "Valid.zbp").string())) << "the same preset by its full path";
}

TEST_F (PresetFiles, SaveReportsFailureWhenTheWriteFailsAndKeepsTheOlderFile)
{
    Quavel q;
    const auto folder = presetsFolder() / "User";
    const auto path = folder / "Warm.zbp";
    ASSERT_TRUE (q.savePresetFile (juce::File (path.string())).wasOk());
    const auto older = readFile (path);

    set (q, "Mix", 0.125f);
    // Declared before the block so that it still holds the save's result after the limit is
    // lifted.
    juce::Result result = juce::Result::ok();
    {
        // Room for the declaration only: the new text is cut short, as on a full disk.
        ScopedFileSizeLimit limit (64);
        // The limit lasts only for this save; its scope ends before the checks, which read and
        // list files freely.
        result = q.savePresetFile (juce::File (path.string()));
    }

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "The preset could not be saved.");
    // The older preset's text must come back byte for byte.
    EXPECT_EQ (readFile (path), older);
    EXPECT_EQ (filesIn (folder), std::vector<std::string>{"Warm.zbp"}) << "no temporary file is left behind";

    writeFile (folder / "NotAFolder", "x");
    std::filesystem::create_directories (folder / "AFolder.zbp");

    // Three targets that cannot become a file: one under a regular file, an existing folder, and a
    // default juce::File with an empty path.
    for (const auto& target : {juce::File ((folder / "NotAFolder" / "Warm.zbp").string()),
                               juce::File ((folder / "AFolder.zbp").string()), juce::File()})
    {
        SCOPED_TRACE (target.getFullPathName().toStdString());
        EXPECT_TRUE (q.savePresetFile (target).failed());
    }
}

TEST_F (PresetFiles, ANewPresetTakesOnlyAFreeNameAndLeavesWhatHasItAsItIs)
{
    Quavel q;
    const auto folder = presetsFolder() / "User";
    std::filesystem::create_directories (folder);
    writeFile (folder / "Taken.zbp", "another instance's preset");
    std::filesystem::create_symlink (folder / "Nowhere.zbp", folder / "Dangling.zbp");
    std::filesystem::create_directories (folder / "AFolder.zbp");
    const auto before = filesIn (folder);

    // An existing file, a link to nothing and a folder all count as taken; none of them may be
    // replaced, followed or removed.
    for (const auto* name : {"Taken.zbp", "Dangling.zbp", "AFolder.zbp"})
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (q.saveNewPresetFile (juce::File ((folder / name).string())), Quavel::NewPresetSave::nameTaken);
    }

    EXPECT_EQ (readFile (folder / "Taken.zbp"), "another instance's preset");
    EXPECT_TRUE (std::filesystem::is_symlink (folder / "Dangling.zbp"));
    EXPECT_FALSE (std::filesystem::exists (folder / "Nowhere.zbp")) << "the link is not followed";
    EXPECT_EQ (filesIn (folder), before) << "no temporary file is left behind";

    set (q, "Mix", 0.25f);
    ASSERT_EQ (q.saveNewPresetFile (juce::File ((folder / "Free.zbp").string())), Quavel::NewPresetSave::saved);
    Quavel loaded;
    ASSERT_TRUE (loaded.loadPresetFile ((folder / "Free.zbp").string()));
    EXPECT_NEAR (loaded.mixParam->getValue(), 0.25f, 1e-6f);
    auto expected = before;
    expected.push_back ("Free.zbp");
    // Sorted so the comparison with the listing does not depend on where Free.zbp falls.
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (filesIn (folder), expected);
}

TEST_F (PresetFiles, InitPresetValuesBecomeTheDefaults)
{
    // Written before the processor is built, so that construction finds Init.zbp and loads it.
    writeFile (presetsFolder() / "Init.zbp",
               stateXml ({{"Frequency", "2000 Hz"}, {"Impedance", "0.8"}, {"SoftClip", "0.0"}, {"Oversampling", "4X"}}));

    Quavel q;
    // Construction names the instance after the Init preset's full path.
    EXPECT_EQ (q.getPresetName(), juce::String ((presetsFolder() / "Init.zbp").string()));

    struct Case
    {
        const char* name;
        float value;
    };
    // The Frequency text 2000 Hz lands on 0.7 and the Oversampling text 4X on 0.5; Mix is absent
    // from the file and keeps 1.0. Each of these values also becomes the parameter's default.
    for (const auto& c : {Case{"Frequency", 0.7f}, Case{"Impedance", 0.8f}, Case{"SoftClip", 0.0f},
                          Case{"Oversampling", 0.5f}, Case{"Mix", 1.0f}})
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (valueOf (q, c.name), c.value, 1.0e-6f);
        EXPECT_NEAR (parameter (q, c.name).getDefaultValue(), c.value, 1.0e-6f);
    }

    // A preset that lacks a float attribute gives the Init preset's value.
    set (q, "Impedance", 0.1f);
    // Impedance was moved to 0.1 just before, so reading 0.8 after the load shows that the Init
    // value was applied rather than the old one kept.
    const auto path = presetsFolder() / "Sparse.zbp";
    writeFile (path, stateXml ({{"Mix", "0.5"}}));
    ASSERT_TRUE (q.loadPresetFile (path.string()));
    EXPECT_NEAR (valueOf (q, "Impedance"), 0.8f, 1.0e-6f);
}

TEST_F (PresetFiles, HostilePresetFilesLeaveAWorkingProcessor)
{
    Quavel q;
    q.prepareToPlay (48000.0, 256);
    setDistinctValues (q);
    const auto baseline = parameterValues (q);
    // The hostile variants are built from this instance's own state text.
    const auto baseText = q.createStateXml().toString().toStdString();
    const auto nameBefore = q.getPresetName();
    const auto path = presetsFolder() / "Hostile.zbp";

    for (auto c : hostileTexts (baseText))
    {
        SCOPED_TRACE (c.name);

        // The load check looks for the tag as the plug-in writes it.
        if (std::string (c.name).find ("lower case") != std::string::npos)
            c.outcome = HostileText::Outcome::parametersKept;

        // Each case starts from the same values and name, since an earlier case may have changed
        // them.
        for (size_t i = 0; i < baseline.size(); ++i)
            q.getParameters()[(int) i]->setValueNotifyingHost (baseline[i]);
        q.setPresetName (nameBefore);

        writeFile (path, c.text);
        const bool loaded = q.loadPresetFile (path.string());

        expectOutcome (q, c, baseline);
        // The name follows the load's own result: the file's path on success, the old name
        // otherwise.
        EXPECT_EQ (q.getPresetName(), loaded ? juce::String (path.string()) : nameBefore);

        // Only these two outcomes put a requirement on the return value.
        if (c.outcome == HostileText::Outcome::applied)
        {
            EXPECT_TRUE (loaded);
        }
        else if (c.outcome == HostileText::Outcome::parametersKept)
        {
            EXPECT_FALSE (loaded);
        }
    }
}

TEST_F (PresetFiles, EveryRestoreFadesTheAudioBackInOver150Milliseconds)
{
    constexpr double rate = 48000.0;
    constexpr int fadeSamples = 7200; // 150 ms

    enum class Restore
    {
        presetLoad,
        pasteOwnState,
        pasteNoXml,
        foreignElement
    };

    struct Case
    {
        const char* name;
        Restore restore;
    };
    const Case cases[] = {{"preset load", Restore::presetLoad},
                          {"paste of the own state", Restore::pasteOwnState},
                          {"paste of text that is no XML", Restore::pasteNoXml},
                          {"restore of a foreign element", Restore::foreignElement}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // reference gets the same settings and signal but no restore, giving the output that the
        // fade is measured against.
        Quavel reference, restored;

        // A linear path: no saturation, no band selected, a level far below the limiter.
        for (auto* q : {&reference, &restored})
        {
            set (*q, "SoftClip", 0.0f);
            set (*q, "Frequency", 0.0f);
            q->prepareToPlay (rate, 256);
            // 4800 samples of sine run through both, so each instance is already processing a
            // signal before the restore.
            processSignal (*q, sine (4800, 440.0, rate, 0.01f));
        }

        const auto before = parameterValues (restored);
        const auto path = presetsFolder() / "Same.zbp";

        switch (c.restore)
        {
            case Restore::presetLoad:
                ASSERT_TRUE (restored.savePresetFile (juce::File (path.string())).wasOk());
                ASSERT_TRUE (restored.loadPresetFile (path.string()));
                break;
            case Restore::pasteOwnState:
                restored.pasteStateFromText (restored.createStateXml().toString());
                break;
            case Restore::pasteNoXml:
                restored.pasteStateFromText ("not XML at all");
                break;
            case Restore::foreignElement:
                // A null element is what this case restores; the parameters must not change, but
                // the fade still starts.
                restored.restoreStateFromXml (nullptr, true);
                break;
        }

        // Each restore here puts back the values already set, or none at all, so any difference in
        // the output can only come from the fade.
        EXPECT_EQ (parameterValues (restored), before);

        // Twice the fade length, so the second half checks that the gain has settled at 1.
        const auto in = sine (2 * fadeSamples, 440.0, rate, 0.01f);
        const auto expectedOut = processSignal (reference, in);
        const auto out = processSignal (restored, in);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < out[ch].size(); i += 7)
            {
                // Every seventh sample is compared. The gain rises by 1 / 7200 per sample: sample
                // 0 gets 1 / 7200, sample 3599 one half, and sample 7199 and all after it the full
                // level.
                const float gain = std::min (1.0f, (float) (i + 1) / (float) fadeSamples);
                ASSERT_NEAR (out[ch][i], gain * expectedOut[ch][i], 2.0e-5f) << "sample " << i;
            }
    }
}
