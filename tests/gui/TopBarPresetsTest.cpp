#include "TopBarTestSupport.h"

#include "DesktopTrash.h"

#include <cmath>

namespace
{
std::vector<float> parameterValues (Quavel& q)
{
    std::vector<float> values;
    for (auto* p : q.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

class TopBarPresets : public TopBarFixture
{
protected:
    void SetUp() override
    {
        TopBarFixture::SetUp();
        std::filesystem::create_directories (presetsFolder());
        first = makePreset (presetsFolder() / "A.zbp", 0.2f);
        second = makePreset (presetsFolder() / "B.zbp", 0.7f);
        openWithSeams();
    }

    /** Selects a preset in the browser as a choice in its menu does. */
    void select (const juce::File& file)
    {
        window().presetBrowser.selectPreset (file.getFullPathName(), false, true);
        ASSERT_EQ (window().presetBrowser.getSelectedFilePath(), file.getFullPathName());
    }

    juce::File first, second;
};

TEST_F (TopBarPresets, TheSaveDialogOpensInThePresetsFolderOnTheSelectedFileOrOnACopyInTheUserFolder)
{
    const auto factory = makePreset (presetsFolder() / "Factory" / "Warm.zbp", 0.4f);
    const juce::File presets (presetsFolder().string());

    struct Case
    {
        const char* what;
        juce::String selected;
        juce::File expected;
    };
    const Case cases[] = {
        {"nothing selected", {}, presets},
        {"a preset of the user's", first.getFullPathName(), first},
        {"a factory preset", factory.getFullPathName(), presets.getChildFile ("User/Warm.zbp")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        window().presetBrowser.selectPreset (c.selected.isEmpty() ? juce::String (juce::String ("Init")) : c.selected, false, true);
        press (window().savePresetButton);
        EXPECT_EQ (dialogInitialFile.getFullPathName(), c.expected.getFullPathName());
        EXPECT_TRUE (presets.getChildFile ("User").isDirectory());
    }
}

TEST_F (TopBarPresets, TheSaveResultSelectsTheSavedFileOrReportsWhyNot)
{
    const juce::File presets (presetsFolder().string());
    // A folder the preset cannot be written into, whoever runs the test: a file stands in its place.
    const auto notAFolder = presets.getChildFile ("NotAFolder");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));

    struct Case
    {
        const char* what;
        juce::File chosen;
        juce::File expectedFile; // empty: nothing is written or selected
        bool expectsError;
    };
    const Case cases[] = {
        {"a name with the extension", presets.getChildFile ("Bright.zbp"), presets.getChildFile ("Bright.zbp"), false},
        {"a name typed without it", presets.getChildFile ("Dark"), presets.getChildFile ("Dark.zbp"), false},
        {"a name with another dot", presets.getChildFile ("Take 2.5"), presets.getChildFile ("Take 2.5.zbp"), false},
        {"a cancelled dialog", juce::File(), juce::File(), false},
        {"a folder that cannot be written", notAFolder.getChildFile ("Lost.zbp"), juce::File(), true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        select (first);
        processor->setPresetName (first.getFullPathName());
        errors.clear();

        press (window().savePresetButton);
        ASSERT_TRUE (pendingChoice != nullptr);
        pendingChoice (c.chosen);

        if (c.expectedFile == juce::File())
        {
            EXPECT_EQ (processor->getPresetName(), first.getFullPathName());
            EXPECT_EQ (window().presetBrowser.getShownName(), "A");
        }
        else
        {
            EXPECT_TRUE (c.expectedFile.existsAsFile());
            EXPECT_EQ (processor->getPresetName(), c.expectedFile.getFullPathName());
            EXPECT_EQ (window().presetBrowser.getShownName(), c.expectedFile.getFileNameWithoutExtension());
            EXPECT_TRUE (window().presetBrowser.getPresetPaths().contains (c.expectedFile.getFullPathName())) << "the saved preset is listed";
        }

        EXPECT_EQ (errors.size(), c.expectsError ? 1 : 0) << errors.joinIntoString ("\n");
        if (c.expectsError && !errors.isEmpty())
        {
            EXPECT_TRUE (errors[0].startsWith (TopBarTexts::saveErrorTitle));
        }
    }

    EXPECT_FALSE (presets.getChildFile ("Dark").exists()) << "only the name with the extension is written";
}

TEST_F (TopBarPresets, ANameThatTheExtensionMakesClashAsksBeforeReplacing)
{
    const auto before = first.loadFileAsString();
    processor->mixParam->setValueNotifyingHost (0.9f);

    for (const bool confirms : {false, true})
    {
        SCOPED_TRACE (confirms ? "OK" : "Cancel");
        questions.clear();
        window().handleSaveResult (first.getSiblingFile ("A"));
        ASSERT_EQ (questions.size(), 1);
        EXPECT_EQ (questions[0], juce::String (TopBarTexts::replaceTitle) + ": " + TopBarTexts::replaceQuestion + "A?");
        EXPECT_EQ (first.loadFileAsString(), before) << "nothing is written before the answer";

        if (confirms)
            pendingConfirm();
    }

    EXPECT_NE (first.loadFileAsString(), before);
}

TEST_F (TopBarPresets, ASavedPresetLoadsBackEqual)
{
    processor->mixParam->setValueNotifyingHost (0.33f);
    processor->inputParam->setValueNotifyingHost (0.81f);
    processor->softClipParam->setValueNotifyingHost (1.0f);
    const auto saved = parameterValues (*processor);
    const auto file = juce::File (presetsFolder().string()).getChildFile ("Round trip");

    window().handleSaveResult (file);
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (0.0f);

    ASSERT_TRUE (processor->loadPresetFile (file.getFullPathName() + ".zbp"));
    const auto loaded = parameterValues (*processor);
    const auto names = processor->getParameters();

    for (size_t i = 0; i < saved.size(); ++i)
    {
        if (names[(int) i]->getName (50) != "DSPBypass")
        {
            EXPECT_FLOAT_EQ (loaded[i], saved[i]) << names[(int) i]->getName (50);
        }
    }
}

TEST_F (TopBarPresets, DeleteMovesTheFileNamedWhenAskingToTheTrashWhateverIsSelectedAfterwards)
{
    auto& browser = window().presetBrowser;
    select (first);

    press (window().deletePresetButton);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_EQ (questions[0], "Delete Preset: Are you sure you want to delete A?");

    // The user looks at another preset while the question is open, then confirms.
    browser.selectNext();
    pumpMessages (20);
    ASSERT_EQ (browser.getSelectedFilePath(), second.getFullPathName());
    pendingConfirm();

    const auto trash = DesktopTrash::getTrashFolder();
    EXPECT_EQ (trash.getFullPathName(), juce::File ((dataFolder.get() / "Trash").string()).getFullPathName());
    EXPECT_FALSE (first.exists());
    EXPECT_TRUE (second.existsAsFile()) << "the preset selected later stays";
    EXPECT_TRUE (trash.getChildFile ("files/A.zbp").existsAsFile());
    const auto record = trash.getChildFile ("info/A.zbp.trashinfo").loadFileAsString();
    EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath=" + first.getFullPathName() + "\nDeletionDate=")) << record;
    EXPECT_TRUE (errors.isEmpty());

    // The browser lists the folder anew after its deferred rescan.
    EXPECT_EQ (browser.getSelectedFilePath(), "");
    ASSERT_TRUE (guitest::pumpUntil ([&]
                                     { return !browser.getPresetPaths().contains (first.getFullPathName()); },
                                     3000));
    EXPECT_TRUE (browser.getPresetPaths().contains (second.getFullPathName()));
}

TEST_F (TopBarPresets, CancellingOrAFailedTrashMoveKeepsTheFile)
{
    select (first);
    press (window().deletePresetButton);
    ASSERT_EQ (questions.size(), 1);
    pendingConfirm = nullptr; // Cancel: the dialog never calls back
    EXPECT_TRUE (first.existsAsFile());

    bool permanentDeleteTried = false;
    window().moveToTrash = [&] (const juce::File&)
    { return false; };
    press (window().deletePresetButton);
    ASSERT_EQ (questions.size(), 2);
    pendingConfirm();
    EXPECT_FALSE (permanentDeleteTried);
    EXPECT_TRUE (first.existsAsFile());
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith (TopBarTexts::deleteErrorTitle)) << errors[0];
    EXPECT_TRUE (errors[0].contains (first.getFullPathName()));
}

TEST_F (TopBarPresets, DeleteWithNothingSelectedAsksNothing)
{
    window().presetBrowser.selectPreset ("Init", false, true);
    press (window().deletePresetButton);
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (first.existsAsFile() && second.existsAsFile());
}

TEST_F (TopBarPresets, TheRealConfirmationBoxDeletesOnOkOnly)
{
    window().confirm = [this] (const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
    { tavrin::Dialogs::confirm (&window(), title, message, std::move (onConfirm)); };

    for (const int answer : {0, 1})
    {
        SCOPED_TRACE (answer == 0 ? "Cancel" : "OK");
        select (first);
        press (window().deletePresetButton);
        ASSERT_TRUE (guitest::waitForModalComponent());
        juce::Component::getCurrentlyModalComponent()->exitModalState (answer);
        pumpMessages (50);
        EXPECT_EQ (first.existsAsFile(), answer == 0);
    }
}

class TopBarRandomizer : public TopBarFixture
{
protected:
    /** A seed whose first draws spread over the whole range (small seeds start near 0). */
    static juce::int64 seed (int n) { return 0x5eed0000LL + 7919LL * n; }

    void SetUp() override
    {
        TopBarFixture::SetUp();
        openWithSeams();
    }
};

TEST_F (TopBarRandomizer, KnobsDrawOnTheHundredthsGridAndLockedSwitchesKeepTheirState)
{
    auto& w = window();
    processor->softClipParam->setValueNotifyingHost (1.0f);
    processor->noiseParam->setValueNotifyingHost (0.0f);
    processor->oversamplingParam->setValueNotifyingHost (0.5f);
    pumpMessages (120);
    w.softClipSwitch.setLockedFlag (true);
    w.inputKnob.setLockedFlag (true);
    w.collectLockedParameters();
    const bool circuitView = processor->circuitView.load();
    const auto dspBypass = processor->dspBypassParam->getValue();

    for (int n = 1; n <= 6; ++n)
    {
        SCOPED_TRACE (n);
        w.random.setSeed (seed (n));
        press (w.randomizerButton);

        for (auto* knob : w.knobs)
        {
            const auto value = knob->getValue();
            EXPECT_GE (value, 0.0);
            EXPECT_LE (value, 0.99 + 1e-6);
            if (knob->getInterval() == 0.0)
            {
                EXPECT_NEAR (value * 100.0, std::round (value * 100.0), 1e-3) << knob->getComponentID();
            }
        }

        EXPECT_EQ (processor->softClipParam->getValue(), 1.0f) << "a locked switch";
        EXPECT_EQ (processor->noiseParam->getValue(), 0.0f);
        EXPECT_EQ (processor->oversamplingParam->getValue(), 0.5f);
        EXPECT_EQ (processor->dspBypassParam->getValue(), dspBypass);
        EXPECT_EQ (processor->circuitView.load(), circuitView);
    }

    // A locked knob takes part all the same, and the same seed draws the same panel.
    w.random.setSeed (seed (7));
    press (w.randomizerButton);
    const auto input = processor->inputParam->getValue();
    const auto mix = processor->mixParam->getValue();
    w.random.setSeed (seed (8));
    press (w.randomizerButton);
    EXPECT_NE (processor->inputParam->getValue(), input);
    w.random.setSeed (seed (7));
    press (w.randomizerButton);
    EXPECT_EQ (processor->inputParam->getValue(), input);
    EXPECT_EQ (processor->mixParam->getValue(), mix);
}

TEST_F (TopBarRandomizer, UnlockedSwitchesChangeInsideGesturesAndKnobsWithoutThem)
{
    auto& w = window();
    int switchChanges = 0;

    for (int n = 1; n <= 8; ++n)
    {
        const auto before = processor->bandBypassParam->getValue();
        w.random.setSeed (seed (n));
        heard();
        press (w.randomizerButton);
        const auto events = heard();
        const auto bandBypass = std::to_string (processor->bandBypassParam->getParameterIndex());
        const auto input = std::to_string (processor->inputParam->getParameterIndex());

        EXPECT_EQ (std::count (events.begin(), events.end(), "begin " + input), 0);
        EXPECT_NE (std::find_if (events.begin(), events.end(), [&] (const std::string& e)
                                 { return e.rfind ("value " + input + " ", 0) == 0; }),
                   events.end());

        if (processor->bandBypassParam->getValue() != before)
        {
            ++switchChanges;
            EXPECT_EQ (std::count (events.begin(), events.end(), "begin " + bandBypass), 1);
            EXPECT_EQ (std::count (events.begin(), events.end(), "end " + bandBypass), 1);
        }
    }

    EXPECT_GT (switchChanges, 0);
}

TEST (DesktopTrashMove, FilesOfTheSameNameLandSideBySideWithRecordsOfWhereTheyCameFrom)
{
    TempDataFolder folder;
    const juce::File root (folder.get().string());
    struct Case
    {
        const char* path;
        const char* trashedName;
        const char* recordedPath;
    };
    const Case cases[] = {
        {"Presets/AC:DC/Take 2.zbp", "Take 2.zbp", "Presets/AC%3ADC/Take%202.zbp"},
        {"Presets/Other/Take 2.zbp", "Take 2 (2).zbp", "Presets/Other/Take%202.zbp"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        const auto file = root.getChildFile (c.path);
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (DesktopTrash::moveToTrash (file));
        EXPECT_FALSE (file.exists());

        const auto trash = DesktopTrash::getTrashFolder();
        EXPECT_TRUE (trash.getChildFile ("files").getChildFile (c.trashedName).existsAsFile());
        const auto record = trash.getChildFile ("info").getChildFile (juce::String (c.trashedName) + ".trashinfo").loadFileAsString();
        EXPECT_TRUE (record.contains ("\nPath=" + root.getFullPathName() + "/" + c.recordedPath + "\n")) << record;
    }

    EXPECT_FALSE (DesktopTrash::moveToTrash (root.getChildFile ("Presets/Missing.zbp")));
    EXPECT_FALSE (DesktopTrash::moveToTrash (root.getChildFile ("Presets"))) << "folders are not presets";
}
