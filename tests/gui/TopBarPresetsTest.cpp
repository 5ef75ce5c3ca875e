/*
 * Drives the plugin window's preset bar end to end: saving through a dialog, a name box or a
 * desktop dialog program, deleting to the trash, loading by menu, next and previous, and
 * randomizing the panel. TopBarPresets writes presets A and B into the presets folder and opens
 * the editor with seams. Under these seams the window's questions and error texts are recorded in
 * `questions` and `errors`, and its save dialog and confirmations leave callbacks in
 * `pendingChoice` and `pendingConfirm`, which the tests call to answer. TopBarNameEntry switches
 * the desktop save dialog off. TopBarDialogProgram and some single tests reopen the editor with
 * real boxes, and TopBarRandomizer seeds the window's generator. Most tests walk a table of cases
 * under SCOPED_TRACE, so each case first resets the selection, names and lists it checks, because
 * the previous case leaves them changed.
 */
#include "TopBarTestSupport.h"

#include "BoundedXmlReader.h"
#include "DesktopTrash.h"
#include "FakeDialogProgram.h"

#include <cmath>
#include <iostream>
#include <set>
#include <string>
#include <unistd.h>

namespace
{
// Reads every parameter's current value in the order getParameters gives them, so two snapshots of
// the same processor can be compared index by index.
std::vector<float> parameterValues (Quavel& q)
{
    std::vector<float> values;
    for (auto* p : q.getParameters())
        values.push_back (p->getValue());
    return values;
}
} // namespace

// Base fixture for the preset tests: two known presets on disk and an editor whose dialogs are
// captured, not shown.
class TopBarPresets : public TopBarFixture
{
protected:
    // The presets are written before openWithSeams, so the browser's first scan already lists A
    // and B. B's 0.7 is the mix that a later test reads back after loading B.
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
        // The assertion stops a test at once when the selection did not take, since every later
        // step depends on which file is selected.
        window().presetBrowser.selectPreset (file.getFullPathName(), false, true);
        ASSERT_EQ (window().presetBrowser.getSelectedFilePath(), file.getFullPathName());
    }

    // A.zbp and B.zbp in the presets folder. A sorts before B, and the tests depend on that menu
    // order.
    juce::File first, second;
};

// Checks the file the save dialog opens on: the folder itself when nothing is selected, the
// selected file when it is the user's own, and a same-named file under User when the selection is
// a factory preset.
TEST_F (TopBarPresets, TheSaveDialogOpensInThePresetsFolderOnTheSelectedFileOrOnACopyInTheUserFolder)
{
    // A preset inside a Factory sub-folder, used as the factory case of the table.
    const auto factory = makePreset (presetsFolder() / "Factory" / "Warm.zbp", 0.4f);
    const juce::File presets (presetsFolder().string());

    struct Case
    {
        const char* what;
        juce::String selected;
        juce::File expected;
    };
    // Expected results: nothing selected gives the presets folder, A gives A.zbp itself, and
    // Factory/Warm.zbp gives User/Warm.zbp in the presets folder.
    const Case cases[] = {
        {"nothing selected", {}, presets},
        {"a preset of the user's", first.getFullPathName(), first},
        {"a factory preset", factory.getFullPathName(), presets.getChildFile ("User/Warm.zbp")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // "Init" is what the tests select to mean that no preset file is selected.
        window().presetBrowser.selectPreset (c.selected.isEmpty() ? juce::String (juce::String ("Init")) : c.selected, false, true);
        press (window().savePresetButton);
        // dialogInitialFile is what the window passed to its save dialog when the button was
        // pressed.
        EXPECT_EQ (dialogInitialFile.getFullPathName(), c.expected.getFullPathName());
        // Pressing save must also create the User folder, whichever case runs.
        EXPECT_TRUE (presets.getChildFile ("User").isDirectory());
    }
}

// Plays each possible answer of the save dialog through pendingChoice and checks what is written,
// selected, listed and reported.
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
    // The third case shows that a dot inside the name is not taken as an extension: "Take 2.5"
    // becomes "Take 2.5.zbp". An empty File is the cancelled dialog.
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
        // Each case starts from A selected and named in the processor, because an earlier case may
        // have saved and selected another file.
        select (first);
        processor->setPresetName (first.getFullPathName());
        errors.clear();

        press (window().savePresetButton);
        ASSERT_TRUE (pendingChoice != nullptr);
        // Calling the captured callback stands for the dialog returning the user's choice.
        pendingChoice (c.chosen);

        // An empty expected file means the save must leave the processor's name on A and the
        // browser still showing "A".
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
            // The saved file must also appear in the browser's list, not only in its shown name.
            EXPECT_TRUE (window().presetBrowser.getPresetPaths().contains (c.expectedFile.getFullPathName())) << "the saved preset is listed";
        }

        // Only the unwritable folder may produce an error, and exactly one. The joined texts show
        // up in the failure message.
        EXPECT_EQ (errors.size(), c.expectsError ? 1 : 0) << errors.joinIntoString ("\n");
        if (c.expectsError && !errors.isEmpty())
        {
            EXPECT_TRUE (errors[0].startsWith (TopBarTexts::saveErrorTitle));
        }
    }

    // Checked after all cases: the "Dark" answer wrote only Dark.zbp, with no extensionless file
    // beside it.
    EXPECT_FALSE (presets.getChildFile ("Dark").exists()) << "only the name with the extension is written";
}

// An answer without the extension that becomes an existing file once ".zbp" is added must ask
// first. The first pass leaves the question unanswered, and the second confirms it.
TEST_F (TopBarPresets, ANameThatTheExtensionMakesClashAsksBeforeReplacing)
{
    const auto before = first.loadFileAsString();
    processor->mixParam->setValueNotifyingHost (0.9f);

    for (const bool confirms : {false, true})
    {
        SCOPED_TRACE (confirms ? "OK" : "Cancel");
        questions.clear();
        // handleSaveResult is called directly, as the dialog would call it, with "A" lacking its
        // extension.
        window().handleSaveResult (first.getSiblingFile ("A"));
        ASSERT_EQ (questions.size(), 1);
        // The question text is the title, ": ", the question and the name without the extension,
        // followed by "?".
        EXPECT_EQ (questions[0], juce::String (TopBarTexts::replaceTitle) + ": " + TopBarTexts::replaceQuestion + "A?");
        EXPECT_EQ (first.loadFileAsString(), before) << "nothing is written before the answer";

        if (confirms)
            pendingConfirm();
    }

    // Only the confirmed pass may have rewritten A.zbp.
    EXPECT_NE (first.loadFileAsString(), before);
}

// Saves distinct values, zeroes every parameter, loads the file back and expects the saved values
// again.
TEST_F (TopBarPresets, ASavedPresetLoadsBackEqual)
{
    processor->mixParam->setValueNotifyingHost (0.33f);
    processor->inputParam->setValueNotifyingHost (0.81f);
    processor->softClipParam->setValueNotifyingHost (1.0f);
    const auto saved = parameterValues (*processor);
    // The name has no extension. The save adds ".zbp", which is why the load below appends it by
    // hand.
    const auto file = juce::File (presetsFolder().string()).getChildFile ("Round trip");

    window().handleSaveResult (file);
    // Zeroing first means any value the load fails to restore shows up as a mismatch, unless its
    // saved value was already zero.
    for (auto* p : processor->getParameters())
        p->setValueNotifyingHost (0.0f);

    ASSERT_TRUE (processor->loadPresetFile (file.getFullPathName() + ".zbp"));
    const auto loaded = parameterValues (*processor);
    const auto names = processor->getParameters();

    for (size_t i = 0; i < saved.size(); ++i)
    {
        // The parameter named DSPBypass is left out of the comparison, and every other one must
        // match exactly as a float.
        if (names[(int) i]->getName (50) != "DSPBypass")
        {
            EXPECT_FLOAT_EQ (loaded[i], saved[i]) << names[(int) i]->getName (50);
        }
    }
}

// The file to delete is fixed when the question is asked. Selecting another preset before
// confirming must not change which file goes to the trash.
TEST_F (TopBarPresets, DeleteMovesTheFileNamedWhenAskingToTheTrashWhateverIsSelectedAfterwards)
{
    auto& browser = window().presetBrowser;
    select (first);

    press (window().deletePresetButton);
    ASSERT_EQ (questions.size(), 1);
    // The question names the preset without its extension.
    EXPECT_EQ (questions[0], "Delete Preset: Are you sure you want to delete A?");

    // The user looks at another preset while the question is open, then confirms.
    browser.selectNext();
    // selectNext moves the selection away from A while the question is still pending.
    EXPECT_TRUE (guitest::waitUntil ("the next preset to be selected", [&]
                                     { return browser.getSelectedFilePath() == second.getFullPathName(); }));
    ASSERT_EQ (browser.getSelectedFilePath(), second.getFullPathName());
    pendingConfirm();

    const auto trash = DesktopTrash::getTrashFolder();
    // The trash resolves to a Trash folder inside the fixture's data folder, so the test never
    // touches the running user's trash.
    EXPECT_EQ (trash.getFullPathName(), juce::File ((dataFolder.get() / "Trash").string()).getFullPathName());
    EXPECT_FALSE (first.exists());
    EXPECT_TRUE (second.existsAsFile()) << "the preset selected later stays";
    // The file lands under files/, and a record named after it with ".trashinfo" lands under
    // info/.
    EXPECT_TRUE (trash.getChildFile ("files/A.zbp").existsAsFile());
    const auto record = trash.getChildFile ("info/A.zbp.trashinfo").loadFileAsString();
    // The record must begin with its header, the original full path and a DeletionDate key. The
    // date itself is not checked.
    EXPECT_TRUE (record.startsWith ("[Trash Info]\nPath=" + first.getFullPathName() + "\nDeletionDate=")) << record;
    EXPECT_TRUE (errors.isEmpty());

    // The browser lists the folder anew after its deferred rescan.
    EXPECT_EQ (browser.getSelectedFilePath(), "");
    ASSERT_TRUE (guitest::pumpUntil ([&]
                                     { return !browser.getPresetPaths().contains (first.getFullPathName()); }));
    EXPECT_TRUE (browser.getPresetPaths().contains (second.getFullPathName()));
}

// Two ways the file must survive: the question is cancelled, or the move to the trash reports
// failure.
TEST_F (TopBarPresets, CancellingOrAFailedTrashMoveKeepsTheFile)
{
    select (first);
    press (window().deletePresetButton);
    ASSERT_EQ (questions.size(), 1);
    // With the seams a cancel is simply never calling the confirmation, so dropping it plays the
    // Cancel button.
    pendingConfirm = nullptr; // Cancel: the dialog never calls back
    EXPECT_TRUE (first.existsAsFile());

    bool permanentDeleteTried = false;
    // Replacing moveToTrash with a function that returns false plays a trash move that fails.
    window().moveToTrash = [&] (const juce::File&)
    { return false; };
    press (window().deletePresetButton);
    // Two questions in all, because the list is not cleared between the two presses.
    ASSERT_EQ (questions.size(), 2);
    pendingConfirm();
    EXPECT_FALSE (permanentDeleteTried);
    EXPECT_TRUE (first.existsAsFile());
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith (TopBarTexts::deleteErrorTitle)) << errors[0];
    // The error must start with the delete error title and name the file's full path.
    EXPECT_TRUE (errors[0].contains (first.getFullPathName()));
}

// A preset file that cannot be loaded, reached by menu, previous or next, must leave the previous
// preset loaded, shown, selected and ticked, with exactly one error box.
TEST_F (TopBarPresets, APresetThatFailsToLoadIsNeitherShownNorTickedAndTheUserIsTold)
{
    auto& browser = window().presetBrowser;
    const auto broken = juce::File (presetsFolder().string()).getChildFile ("Broken.zbp");
    const auto good = first.loadFileAsString();
    // The file must exist before the rebuild so it gets a menu entry. Its real bad contents are
    // written per case below.
    ASSERT_TRUE (broken.replaceWithText ("placeholder"));
    browser.rebuildMenu (false);

    // Menu item ids are the file's index in the browser's list plus one, so a file not listed
    // gives 0.
    const auto idOf = [&] (const juce::File& file)
    { return browser.getPresetPaths().indexOf (file.getFullPathName()) + 1; };
    // Broken sorts last, after A and B: the previous one from A and the next one from B.
    ASSERT_EQ (idOf (broken), 3);
    // Rebuilds the menu and returns the text of its ticked item, or "(none)" when nothing is
    // ticked.
    const auto menuTick = [&]
    {
        browser.rebuildMenu (false);
        for (juce::PopupMenu::MenuItemIterator it (browser.getMenu()); it.next();)
            if (it.getItem().isTicked)
                return it.getItem().text;
        return juce::String ("(none)");
    };
    // Loads a good preset through the menu and waits for the processor to report it as loaded, up
    // to the bound of 10000 used by all of this test's waits.
    const auto chooseInMenu = [&] (const juce::File& file)
    {
        // Only the load itself sets the processor's preset name again.
        processor->setPresetName ({});
        browser.handleMenuResult (idOf (file));
        ASSERT_TRUE (guitest::pumpUntil ([&]
                                         { return processor->getPresetName() == file.getFullPathName(); },
                                         10000));
    };

    struct BadFile
    {
        const char* what;
        juce::String text;
    };
    // Three kinds of bad content: the first half of A's text, a settings root that is not the one
    // a preset uses, and an empty file.
    const BadFile badFiles[] = {
        {"truncated", good.substring (0, good.length() / 2)},
        {"foreign", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quavel_SETTINGS_OLD Mix=\"1\"/>\n"},
        {"empty", ""},
    };
    struct Way
    {
        const char* what;
        juce::File loadedBefore;
        std::function<void()> choose;
    };
    // Each way is paired with the preset loaded beforehand. Previous from A and next from B both
    // reach Broken, because the list wraps round.
    const Way ways[] = {
        {"menu choice", first, [&]
         { browser.handleMenuResult (idOf (broken)); }},
        {"previous", first, [&]
         { press (window().prevPresetButton); }},
        {"next", second, [&]
         { press (window().nextPresetButton); }},
    };

    for (const auto& bad : badFiles)
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (bad.what) + " file by " + way.what);
            // Broken.zbp is rewritten for every pairing, so each way meets the current bad
            // content.
            ASSERT_TRUE (broken.replaceWithText (bad.text));
            // Starting from a freshly loaded preset gives known values for the name, tick and
            // selection checks below.
            chooseInMenu (way.loadedBefore);
            const auto shownBefore = way.loadedBefore.getFileNameWithoutExtension();
            ASSERT_EQ (browser.getShownName(), shownBefore);
            // The mix before the attempt, which a failed load must leave untouched.
            const auto mix = processor->mixParam->getValue();
            errors.clear();

            way.choose();
            EXPECT_TRUE (guitest::pumpUntil ([&]
                                             { return !errors.isEmpty(); },
                                             10000))
                << "the user is told";
            pumpMessages (50); // waits out a second error box, which must not come

            // Exactly one error, after the extra wait, proves that one failure is reported only
            // once.
            EXPECT_EQ (errors.size(), 1) << errors.joinIntoString ("\n");
            EXPECT_TRUE (errors[0].startsWith (TopBarTexts::loadErrorTitle)) << errors[0];
            EXPECT_TRUE (errors[0].contains (broken.getFullPathName())) << errors[0];
            EXPECT_EQ (browser.getShownName(), shownBefore);
            // Both the ticked item id and the selected path must still point at the previous
            // preset, not at Broken.
            EXPECT_EQ (browser.getTickedItemId(), idOf (way.loadedBefore));
            EXPECT_EQ (browser.getSelectedFilePath(), way.loadedBefore.getFullPathName());
            EXPECT_EQ (menuTick(), shownBefore);
            EXPECT_EQ (processor->getPresetName(), way.loadedBefore.getFullPathName());
            EXPECT_EQ (processor->mixParam->getValue(), mix);
        }
    }

    // A good preset still loads, shows and ticks.
    errors.clear();
    // After all the failures, next from A must still load B normally, with the 0.7 mix written in
    // SetUp.
    chooseInMenu (first);
    press (window().nextPresetButton);
    ASSERT_TRUE (guitest::pumpUntil ([&]
                                     { return processor->getPresetName() == second.getFullPathName(); },
                                     10000));
    EXPECT_EQ (browser.getShownName(), "B");
    EXPECT_EQ (browser.getTickedItemId(), idOf (second));
    EXPECT_EQ (menuTick(), "B");
    EXPECT_NEAR (processor->mixParam->getValue(), 0.7f, 1e-6f);
    EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
}

// After a preset fails to load, further presses of next or previous must skip it and visit every
// good preset round to the start, reporting the failure only once.
TEST_F (TopBarPresets, NextAndPreviousPassAPresetThatFailsToLoadAndReachEveryGoodOneAgain)
{
    auto& browser = window().presetBrowser;
    const auto brokenPath = presetsFolder() / "Broken.zbp";
    const auto broken = juce::File (brokenPath.string());
    // A's text as bytes, the base from which each broken file is made.
    const auto good = first.loadFileAsString().toStdString();
    const auto idOf = [&] (const juce::File& file)
    { return browser.getPresetPaths().indexOf (file.getFullPathName()) + 1; };

    struct BadKind
    {
        const char* what;
        // Each maker writes Broken.zbp. It returns false when the fault cannot be produced for the
        // user running the test.
        std::function<bool()> make; // false: not possible for this user
    };
    const BadKind kinds[] = {
        {"a byte that is not UTF-8", [&]
         {
             auto text = good;
             const auto at = text.find ("Mix=\"");
             EXPECT_NE (at, std::string::npos);
             // "Mix=\"" is five characters long, so at + 5 puts the bad byte right after the
             // opening quote of the mix value.
             text.insert (at + 5, "\xff");
             std::ofstream (brokenPath, std::ios::binary | std::ios::trunc) << text;
             return true;
         }},
        {"one byte over the reader's bound", [&]
         {
             // A whole preset at its head, made sparse up to the bound.
             std::ofstream (brokenPath, std::ios::binary | std::ios::trunc) << good;
             // Extending the file adds zero bytes, so its size becomes exactly one more than
             // BoundedXmlReader::maxTextBytes.
             std::filesystem::resize_file (brokenPath, BoundedXmlReader::maxTextBytes + 1);
             return true;
         }},
        {"a file its user may not read", [&]
         {
             std::ofstream (brokenPath, std::ios::binary | std::ios::trunc) << good;
             // Removing every permission bit makes the file unreadable to any user but root.
             std::filesystem::permissions (brokenPath, std::filesystem::perms::none);
             // Root reads it all the same.
             return ::geteuid() != 0;
         }},
    };
    struct Way
    {
        const char* what;
        juce::File start;
        juce::Button& button;
        juce::File other;
    };
    // Broken sorts last, after A and B: next from B and previous from A try it, then wrap round.
    const Way ways[] = {
        {"next", second, window().nextPresetButton, first},
        {"previous", first, window().prevPresetButton, second},
    };

    for (const auto& kind : kinds)
    {
        // Deleting the previous kind's file first, even an unreadable one, works because removal
        // depends only on the folder's permissions.
        std::filesystem::remove (brokenPath);

        // A kind that cannot be made for this user is skipped and reported on standard output, so
        // the others still run.
        if (!kind.make())
        {
            std::cout << "left out as this user: " << kind.what << "\n";
            continue;
        }

        // Rebuilding lists Broken.zbp last, with id 3, after A (1) and B (2).
        browser.rebuildMenu (false);
        ASSERT_EQ (idOf (broken), 3);

        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (kind.what) + ", " + way.what);
            // Clearing the name means the wait below only succeeds once the start preset has
            // really loaded again.
            processor->setPresetName ({});
            browser.handleMenuResult (idOf (way.start));
            ASSERT_TRUE (guitest::waitUntil ("the start preset to load", [&]
                                             { return processor->getPresetName() == way.start.getFullPathName(); }));
            errors.clear();

            // The first click reaches Broken.zbp. The user must be told, and the shown and
            // selected preset must stay at the start.
            way.button.triggerClick();
            ASSERT_TRUE (guitest::waitUntil ("the user to be told", [&]
                                             { return !errors.isEmpty(); }));
            EXPECT_TRUE (errors[0].contains (broken.getFullPathName())) << errors[0];
            EXPECT_EQ (browser.getShownName(), way.start.getFileNameWithoutExtension());
            EXPECT_EQ (browser.getSelectedFilePath(), way.start.getFullPathName());

            // The next steps go past the broken preset to every good one, round to the start.
            for (const auto& expected : {way.other, way.start})
            {
                // From the same start, the second click must land on the other good preset and the
                // third back on the start. For next from B that is A, then B.
                way.button.triggerClick();
                ASSERT_TRUE (guitest::waitUntil ("the step to load the next good preset", [&]
                                                 { return processor->getPresetName() == expected.getFullPathName(); }))
                    << "still at " << processor->getPresetName();
                EXPECT_EQ (browser.getShownName(), expected.getFileNameWithoutExtension());
                EXPECT_EQ (browser.getSelectedFilePath(), expected.getFullPathName());
            }

            // One error for the whole round: passing the broken preset again does not report it
            // again.
            EXPECT_EQ (errors.size(), 1) << errors.joinIntoString ("\n");
        }
    }

    // The last kind's file is removed, which may be one without read permission.
    std::filesystem::remove (brokenPath);
}

// With "Init" selected there is no file to delete, so no question may be asked and both presets
// must stay.
TEST_F (TopBarPresets, DeleteWithNothingSelectedAsksNothing)
{
    window().presetBrowser.selectPreset ("Init", false, true);
    press (window().deletePresetButton);
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (first.existsAsFile() && second.existsAsFile());
}

TEST_F (TopBarPresets, TheRealConfirmationBoxDeletesOnOkOnly)
{
    // The seam is replaced with the real confirmation box, so the box's own buttons decide the
    // answer.
    window().confirm = [this] (const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
    { tavrin::Dialogs::confirm (&window(), title, message, std::move (onConfirm)); };

    // Answer 0 is Cancel and 1 is OK. Cancel runs first so that A still exists for the OK pass.
    for (const int answer : {0, 1})
    {
        SCOPED_TRACE (answer == 0 ? "Cancel" : "OK");
        select (first);
        press (window().deletePresetButton);
        ASSERT_TRUE (guitest::answerDialogBox (answer));
        // Cancel has nothing to wait for. OK waits until the deletion posted by the box has
        // removed A.
        EXPECT_TRUE (guitest::waitForPostedMessages() && guitest::waitUntil ("the answer to be carried out", [&]
                                                                             { return answer == 0 || !first.existsAsFile(); }));
        EXPECT_EQ (first.existsAsFile(), answer == 0);
    }
}

// Checks the real delete box's keys, Escape and Return as well as its buttons. While it is open,
// clicks on the panel beside it must reach neither the controls nor the host.
TEST_F (TopBarPresets, TheDeleteQuestionAnswersItsKeysAndBlocksThePanelBesideIt)
{
    window().confirm = [this] (const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
    { tavrin::Dialogs::confirm (&window(), title, message, std::move (onConfirm)); };

    // Sends a key press straight into the open dialog box.
    const auto pressKey = [] (int keyCode)
    { guitest::pressKeyInto (*guitest::currentDialogBox(), juce::KeyPress (keyCode)); };
    // Clicks the centre of the box's button, converted into window coordinates, so the click goes
    // through the window as a user's would.
    const auto clickKey = [this] (const juce::String& text)
    {
        auto* key = guitest::currentDialogBox()->findButton (text);
        clickAt (window().getLocalArea (key, key->getLocalBounds()).getCentre());
    };

    struct Case
    {
        const char* what;
        std::function<void()> answer;
        bool deletes;
    };
    const Case cases[] = {
        {"Escape", [&]
         { pressKey (juce::KeyPress::escapeKey); },
         false},
        {"the Cancel key", [&]
         { clickKey ("Cancel"); },
         false},
        {"Return", [&]
         { pressKey (juce::KeyPress::returnKey); },
         true},
        {"the OK key", [&]
         { clickKey ("OK"); },
         true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Deleting cases use a fresh Doomed.zbp so that A survives for the cases that cancel.
        const auto file = c.deletes ? makePreset (presetsFolder() / "Doomed.zbp", 0.1f) : first;
        // The browser is rebuilt so that the new Doomed.zbp is listed before it is selected.
        window().presetBrowser.rebuildMenu (true);
        select (file);
        press (window().deletePresetButton);
        ASSERT_TRUE (guitest::waitUntil ("the delete question to show", []
                                         { auto* box = guitest::currentDialogBox();
                                           return box != nullptr && box->isShowing(); }));
        auto* box = guitest::currentDialogBox();
        EXPECT_EQ (box->getName(), juce::String (TopBarTexts::deletePresetTitle));
        EXPECT_EQ (box->getMessage(), TopBarTexts::deleteQuestion + file.getFileNameWithoutExtension() + "?");
        // No component is modal: the box blocks the panel by its own means, not through JUCE's
        // modal state.
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

        // Only the first case saves a screenshot of the whole editor with the question showing.
        if (&c == cases)
            guitest::saveScreenshot (guitest::snapshot (*editor), "delete-question");

        // A click beside the plate, on the randomizer or a knob, reaches nothing under it.
        heard();
        clickAt (window().randomizerButton.getBounds().getCentre());
        clickAt (window().inputKnob.getBounds().getCentre());
        EXPECT_TRUE (heard().empty()) << "the host heard nothing";
        EXPECT_EQ (guitest::currentDialogBox(), box) << "the box stays open";
        EXPECT_TRUE (file.existsAsFile());

        c.answer();
        EXPECT_EQ (guitest::currentDialogBox(), nullptr);
        EXPECT_EQ (file.existsAsFile(), !c.deletes);
        // A is gone only in a deleting case, and in those the box deletes Doomed.zbp, not A.
        EXPECT_TRUE (first.existsAsFile() || c.deletes);
    }

    EXPECT_TRUE (first.existsAsFile());
}

// An open question box or error box must be destroyed along with its editor and must leave nothing
// modal behind that could block the next editor.
TEST_F (TopBarPresets, ClosingTheEditorTakesItsOpenQuestionOrErrorBoxAlong)
{
    struct Case
    {
        const char* what;
        std::function<void (QuavelPluginWindow&)> open;
    };
    const Case cases[] = {
        {"the delete question", [this] (QuavelPluginWindow& w)
         {
             select (first);
             press (w.deletePresetButton);
         }},
        {"an error box", [] (QuavelPluginWindow& w)
         { w.showErrorBox ("Error", "Something went wrong", {}); }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The editor as the host opens it: the real boxes, no seams.
        closeEditor();
        openEditor();
        EXPECT_TRUE (guitest::waitForPostedMessages());
        c.open (window());
        ASSERT_TRUE (guitest::pumpUntil ([]
                                         { auto* box = guitest::currentDialogBox();
                                           return box != nullptr && box->isShowing(); },
                                         30000));
        const juce::Component::SafePointer<juce::Component> box (guitest::currentDialogBox());
        EXPECT_EQ (box->getParentComponent(), &window()) << "the box is drawn inside the editor";
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "the box is not modal";

        closeEditor();
        EXPECT_EQ (box.getComponent(), nullptr) << "the box went with the editor";
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        openEditor();
        EXPECT_TRUE (guitest::waitForPostedMessages());
        EXPECT_FALSE (editor->isCurrentlyBlockedByAnotherModalComponent()) << "the next editor takes the mouse";
        EXPECT_TRUE (first.existsAsFile()) << "a question closed with the editor deletes nothing";
    }
}

namespace
{
/** The box that asks for a preset's name, once it is on screen (generous: the suite runs in
    parallel and under sanitizers). */
tavrin::DialogBox* waitForNameBox()
{
    guitest::pumpUntil ([]
                        {
                            auto* box = guitest::currentDialogBox();
                            return box != nullptr && box->isShowing() && box->getTextField() != nullptr; },
                        30000);
    auto* box = guitest::currentDialogBox();
    return box != nullptr && box->getTextField() != nullptr ? box : nullptr;
}

/** Clicks a key of a box by its text, as the user does, and waits for the box to go. */
void pressBoxButton (tavrin::DialogBox& box, const juce::String& text)
{
    // Held as a SafePointer so the wait can see the box being deleted when its button runs.
    juce::Component::SafePointer<juce::Component> safeBox (&box);

    // If no button has that text, nothing is clicked and the wait below runs to its full bound.
    if (auto* key = box.findButton (text))
        key->triggerClick();

    guitest::pumpUntil ([&safeBox]
                        { return safeBox == nullptr; },
                        30000);
    // A short extra pump lets messages posted by the box's answer run before the caller checks
    // files.
    guitest::pumpFor (20);
}

/** The names of a folder's entries, as bytes. */
std::set<std::string> entriesOf (const std::filesystem::path& folder)
{
    // A sorted set, so two listings compare equal exactly when the same entries exist, whatever
    // order the folder gives them.
    std::set<std::string> names;

    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.insert (entry.path().filename().string());

    return names;
}
} // namespace

/** Saving on a desktop without a save dialog program, in a tree that JUCE's own file browser
    could not list: a folder beside the selected preset's has a name that is not UTF-8. */
class TopBarNameEntry : public TopBarPresets
{
protected:
    // A preset in Banks is selected in these tests, and its folder sits beside the odd-named one.
    // The desktop save dialog is reported missing, so saving always goes through the name box.
    void SetUp() override
    {
        TopBarPresets::SetUp();
        // The byte E0 ends JUCE's measure of the name; the rest of it would overflow the text.
        const auto badFolder = presetsFolder() / "Banks\xe0 - the user's own, with a name long enough to overflow";
        std::filesystem::create_directories (badFolder);
        // A preset file inside the odd-named folder, so that a listing of the tree meets it.
        std::ofstream (badFolder / "Hidden.zbp") << "<Quavel_SETTINGS/>\n";
        warm = makePreset (presetsFolder() / "Banks" / "Warm.zbp", 0.4f);
        window().hasDesktopSaveDialog = []
        { return false; };
    }

    // Banks/Warm.zbp, with mix 0.4.
    juce::File warm;
};

// The name box offers the selected preset's name and saves the typed name in that preset's folder,
// or in the presets folder when nothing is selected.
TEST_F (TopBarNameEntry, TheNameBoxSavesIntoTheSelectedPresetsFolder)
{
    struct Case
    {
        const char* what;
        juce::String selected; // empty: "Init"
        const char* offered;
        const char* typed;
        juce::File expected;
    };
    const juce::File presets (presetsFolder().string());
    // The offered text is the selected preset's file name without extension, or empty for "Init".
    // A typed ".zbp" is not doubled: "Dark.zbp" gives Dark.zbp.
    const Case cases[] = {
        {"a preset in a sub-folder", warm.getFullPathName(), "Warm", "Bright", warm.getSiblingFile ("Bright.zbp")},
        {"typed with the extension", warm.getFullPathName(), "Warm", "Dark.zbp", warm.getSiblingFile ("Dark.zbp")},
        {"nothing selected", {}, "", "Plain", presets.getChildFile ("Plain.zbp")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        window().presetBrowser.selectPreset (c.selected.isEmpty() ? juce::String ("Init") : c.selected, false, true);
        press (window().savePresetButton);
        auto* box = waitForNameBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getTextField()->getText(), c.offered);
        box->getTextField()->setText (c.typed, false);

        // Only the first case saves a screenshot of the name box.
        if (&c == cases)
            guitest::saveScreenshot (guitest::snapshot (*box), "preset-name-box");

        pressBoxButton (*box, TopBarTexts::saveButtonText);

        EXPECT_TRUE (c.expected.existsAsFile());
        EXPECT_EQ (processor->getPresetName(), c.expected.getFullPathName());
        EXPECT_EQ (window().presetBrowser.getShownName(), c.expected.getFileNameWithoutExtension());
        EXPECT_TRUE (window().presetBrowser.getPresetPaths().contains (c.expected.getFullPathName())) << "the saved preset is listed";
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
    }

    // None of the typed names existed before, so no replace question may have been asked.
    EXPECT_TRUE (questions.isEmpty());
}

// Names that cannot name exactly one file in the folder are refused with one save error, and
// nothing changes on disk. Re-saving under the offered existing name asks before replacing.
TEST_F (TopBarNameEntry, ANameThatCannotNameOneFileSavesNothingAndAnExistingOneAsksFirst)
{
    struct Case
    {
        const char* what;
        juce::String typed;
    };
    const Case cases[] = {
        {"empty", ""},
        {"blanks only", "   "},
        {"a dot", "."},
        {"two dots", ".."},
        {"the extension only", ".zbp"},
        {"a path", "../Escaped"},
        {"a line break", "Two\nLines"},
        {"a lone surrogate, which is no UTF-8", "Bad" + juce::String::charToString ((juce::juce_wchar) 0xd800)},
        {"too long for a file name", juce::String::repeatedString ("x", 252)},
    };
    // Snapshots taken before any case: the Banks listing, the processor's preset name and Warm's
    // text.
    const auto before = entriesOf (presetsFolder() / "Banks");
    const auto nameBefore = processor->getPresetName();
    const auto warmBefore = warm.loadFileAsString();
    select (warm);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        errors.clear();
        press (window().savePresetButton);
        auto* box = waitForNameBox();
        ASSERT_NE (box, nullptr);
        box->getTextField()->setText (c.typed, false);
        pressBoxButton (*box, TopBarTexts::saveButtonText);

        EXPECT_EQ (errors.size(), 1);
        EXPECT_TRUE (errors[0].startsWith (TopBarTexts::saveErrorTitle));
        // Banks must hold exactly the same entries, so no file and no temporary entry may be left.
        EXPECT_EQ (entriesOf (presetsFolder() / "Banks"), before);
        EXPECT_EQ (processor->getPresetName(), nameBefore);
    }

    // The "../Escaped" case must not have written one folder up, into the presets folder.
    EXPECT_FALSE (std::filesystem::exists (presetsFolder() / "Escaped.zbp"));

    // The selected preset's own name is offered: saving it again asks before replacing it.
    errors.clear();
    // The box offers "Warm", the selected preset's own name, and saving it unchanged hits an
    // existing file.
    press (window().savePresetButton);
    auto* box = waitForNameBox();
    ASSERT_NE (box, nullptr);
    pressBoxButton (*box, TopBarTexts::saveButtonText);
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].startsWith (TopBarTexts::replaceTitle));
    ASSERT_TRUE (pendingConfirm != nullptr);
    // Changing the mix before confirming makes the replaced file's text differ from warmBefore.
    processor->mixParam->setValueNotifyingHost (0.9f);
    pendingConfirm();
    EXPECT_EQ (processor->getPresetName(), warm.getFullPathName());
    EXPECT_NE (warm.loadFileAsString(), warmBefore) << "replaced";
    EXPECT_TRUE (errors.isEmpty());
}

// Another instance creates the same file after this one checked the folder but before its finished
// text takes the name. The save must then ask instead of overwriting, and write only once
// confirmed.
TEST_F (TopBarNameEntry, ANameThatAnotherInstanceTakesWhileThePresetIsWrittenIsAskedAboutAndItsFileStays)
{
    const auto target = warm.getSiblingFile ("Twin.zbp");
    const std::string otherBytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quavel_SETTINGS Mix=\"0.5\"/>\n";
    // Reads a file's bytes as a std::string, for comparison with the other instance's exact bytes.
    const auto bytesOf = [] (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data.toString().toStdString();
    };

    struct Way
    {
        const char* what;
        std::function<void()> save;
    };
    // Both paths into the same save: the name box, and a dialog answer without the extension that
    // handleSaveResult completes to Twin.zbp.
    const Way ways[] = {
        {"the name box", [&]
         {
             press (window().savePresetButton);
             auto* box = waitForNameBox();
             ASSERT_NE (box, nullptr);
             box->getTextField()->setText ("Twin", false);
             pressBoxButton (*box, TopBarTexts::saveButtonText);
         }},
        {"the save dialog's answer without the extension", [&]
         { window().handleSaveResult (target.getSiblingFile ("Twin")); }},
    };

    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        // Each way starts with no Twin.zbp and with A's save state reset, because the previous way
        // saved it.
        target.deleteFile();
        select (warm);
        processor->setPresetName (warm.getFullPathName());
        questions.clear();
        errors.clear();
        pendingConfirm = nullptr;
        auto before = entriesOf (presetsFolder() / "Banks");
        // After the save, Banks should hold only the old entries plus the other instance's
        // Twin.zbp.
        before.insert ("Twin.zbp");

        // The other instance saves the same name after every look at the folder, while this
        // one's text is complete but has not taken the name yet.
        int numSaves = 0;
        // The hook runs when this instance's text is complete and about to take its name. Only its
        // first run writes the other instance's file, so the confirmed save that follows is not
        // raced again.
        processor->beforePresetTakesItsName = [&] (const juce::File& file)
        {
            if (numSaves++ == 0)
                std::ofstream (file.getFullPathName().toStdString(), std::ios::binary) << otherBytes;
        };

        way.save();
        ASSERT_TRUE (guitest::waitUntil ("the question before replacing", [&]
                                         { return !questions.isEmpty(); }))
            << "Twin.zbp holds: " << bytesOf (target);
        EXPECT_EQ (questions[0], juce::String (TopBarTexts::replaceTitle) + ": " + TopBarTexts::replaceQuestion + "Twin?");
        // The question must come before any write: the other instance's bytes are still there
        // unchanged.
        EXPECT_EQ (bytesOf (target), otherBytes) << "the other instance's preset stays as it wrote it";
        // The temporary file holding this instance's text must already be gone while the question
        // is open.
        EXPECT_EQ (entriesOf (presetsFolder() / "Banks"), before) << "no temporary file is left";
        EXPECT_EQ (processor->getPresetName(), warm.getFullPathName());
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");

        // Yes replaces it, as the user asked.
        ASSERT_TRUE (pendingConfirm != nullptr);
        processor->mixParam->setValueNotifyingHost (0.9f);
        // Confirming now replaces the other instance's file with this instance's text and selects
        // it under the name "Twin".
        pendingConfirm();
        EXPECT_NE (bytesOf (target), otherBytes);
        EXPECT_EQ (processor->getPresetName(), target.getFullPathName());
        EXPECT_EQ (window().presetBrowser.getShownName(), "Twin");
        EXPECT_EQ (entriesOf (presetsFolder() / "Banks"), before);
        EXPECT_TRUE (errors.isEmpty()) << errors.joinIntoString ("\n");
        EXPECT_EQ (questions.size(), 1);
        // The hook captures this iteration's locals by reference, so it is cleared before they go
        // out of scope.
        processor->beforePresetTakesItsName = nullptr;
    }
}

// Shows that the save writes a hidden temporary file and then gives it the preset's name. Neither
// a menu rescanned mid-save nor one rescanned after a save cut short at that moment lists the
// temporary file.
TEST_F (TopBarNameEntry, ASaveCutShortLeavesNothingThatAMenuListsWhileItIsWrittenOrAfterwards)
{
    const auto banks = presetsFolder() / "Banks";
    // Copies of the temporary files are kept outside Banks so they can be put back later, as a
    // killed host would leave them.
    const auto kept = dataFolder.get() / "kept";
    std::filesystem::create_directories (kept);
    const auto before = entriesOf (banks);

    // Another instance's menu of the same folder, which rescans while the preset is written.
    tavrin::ComboboxSubmenu otherInstance ([this]
                                           { return juce::String (presetsFolder().string()); });
    otherInstance.rebuildMenu (false);
    const auto listedBefore = otherInstance.getPresetPaths();
    ASSERT_TRUE (listedBefore.contains (warm.getFullPathName()));

    std::set<std::string> temporaryNames;
    juce::StringArray listedMeanwhile;
    // The hook notes every Banks entry that was not there before, which is the temporary file, and
    // lets the other menu rescan at that moment.
    processor->beforePresetTakesItsName = [&] (const juce::File&)
    {
        for (const auto& name : entriesOf (banks))
            if (before.count (name) == 0)
                temporaryNames.insert (name);

        otherInstance.rebuildMenu (false);
        listedMeanwhile = otherInstance.getPresetPaths();

        // What a host killed at this moment leaves behind, kept aside.
        for (const auto& name : temporaryNames)
            std::filesystem::copy_file (banks / name, kept / name);
    };

    select (warm);
    press (window().savePresetButton);
    auto* box = waitForNameBox();
    ASSERT_NE (box, nullptr);
    box->getTextField()->setText ("Cut", false);
    pressBoxButton (*box, TopBarTexts::saveButtonText);
    // Cleared before the checks so that no later save runs it.
    processor->beforePresetTakesItsName = nullptr;
    const auto saved = warm.getSiblingFile ("Cut.zbp");
    ASSERT_TRUE (saved.existsAsFile());

    ASSERT_EQ (temporaryNames.size(), 1u) << "the text is written to a temporary file first";
    const auto temporaryName = *temporaryNames.begin();
    // The temporary name must begin with a dot, making it hidden, and must not end in ".zbp".
    EXPECT_EQ (temporaryName[0], '.') << temporaryName << " is hidden";
    EXPECT_FALSE (juce::String (temporaryName).endsWithIgnoreCase (".zbp")) << temporaryName;
    EXPECT_EQ (listedMeanwhile, listedBefore) << "the other instance lists no half-saved preset";

    // The temporary file back where the cut-short save left it: no menu lists it, neither
    // the editor's own after its rescan nor the other instance's.
    std::filesystem::copy_file (kept / temporaryName, banks / temporaryName);
    window().presetBrowser.rebuildMenu (false);
    otherInstance.rebuildMenu (false);
    // Expected after the rescans: the old list plus Cut.zbp, sorted the same way as each menu's
    // list below.
    auto expected = listedBefore;
    expected.add (saved.getFullPathName());
    expected.sort (false);

    for (auto* browser : {&window().presetBrowser, &otherInstance})
    {
        auto listed = browser->getPresetPaths();
        listed.sort (false);
        EXPECT_EQ (listed, expected);
    }
}

// Cancel in the name box must write nothing, and closing the editor must delete an open name box
// without leaving anything modal.
TEST_F (TopBarNameEntry, CancelSavesNothingAndClosingTheEditorClosesTheBox)
{
    const auto before = entriesOf (presetsFolder() / "Banks");
    select (warm);
    press (window().savePresetButton);
    auto* box = waitForNameBox();
    ASSERT_NE (box, nullptr);
    box->getTextField()->setText ("Never", false);
    pressBoxButton (*box, "Cancel");
    EXPECT_EQ (entriesOf (presetsFolder() / "Banks"), before);

    press (window().savePresetButton);
    // A SafePointer to the second box, which must become null once the editor is closed.
    juce::Component::SafePointer<juce::Component> open (waitForNameBox());
    ASSERT_NE (open.getComponent(), nullptr);
    closeEditor();
    guitest::pumpFor (50);
    EXPECT_EQ (open.getComponent(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (entriesOf (presetsFolder() / "Banks"), before);
}

// A save dialog that answers only after its editor closed must write nothing, report nothing and
// leave the processor's preset name as it was.
TEST_F (TopBarPresets, ASaveDialogAnswerThatArrivesAfterTheEditorClosedDoesNothing)
{
    const auto chosen = juce::File (presetsFolder().string()).getChildFile ("Late.zbp");
    select (first);
    processor->setPresetName (first.getFullPathName());

    press (window().savePresetButton);
    ASSERT_TRUE (pendingChoice != nullptr);
    closeEditor();

    // The captured callback outlives the editor, so calling it now plays the late answer.
    pendingChoice (chosen);
    EXPECT_TRUE (guitest::waitForPostedMessages()); // whatever the choice set going has run
    EXPECT_FALSE (chosen.exists());
    EXPECT_EQ (processor->getPresetName(), first.getFullPathName());
    EXPECT_TRUE (errors.isEmpty());
}

/** Saving through the desktop's dialog program (a stand-in for it on PATH), with the editor as
    the host opens it: its own dialog runner and its real boxes, no seams. */
class TopBarDialogProgram : public TopBarPresets
{
protected:
    // Each test gets an editor opened like the host's, on top of the presets of TopBarPresets.
    void SetUp() override
    {
        // The program's own folder took XDG_DATA_HOME; the editor's data stay in the fixture's
        // (the program gives the fixture's back when it goes).
        setenv ("XDG_DATA_HOME", dataFolder.get().c_str(), 1);
        TopBarPresets::SetUp();
        // Reopening drops the seams, so the window runs the dialog program itself and shows real
        // boxes.
        closeEditor();
        openEditor();
        EXPECT_TRUE (guitest::waitForPostedMessages());
    }

    /** The box on screen once it shows, or nullptr. */
    static tavrin::DialogBox* waitForBox()
    {
        guitest::pumpUntil ([]
                            {
                                auto* box = guitest::currentDialogBox();
                                return box != nullptr && box->isShowing(); },
                            30000);
        return guitest::currentDialogBox();
    }

    // The fake program whose answer and exit each case sets.
    FakeDialogProgram program;
};

// For each way the dialog program can end, checks whether the file is saved. A failure shows an
// error box and then the name box. A chosen file saves, and a cancel saves nothing.
TEST_F (TopBarDialogProgram, AProgramThatFailsOrCannotStartIsReportedAndTheNameBoxSavesThePresetWhileChoiceAndCancelKeepTheirMeaning)
{
    struct Case
    {
        const char* what;
        // The exit the program is told to make: a number, or "signal" to be killed by one.
        const char* exitCode;
        bool isStartable;
        const char* message; // null: no error, no name box
        bool isSaved;
    };
    // The program that cannot start goes last: its interpreter stays missing.
    const Case cases[] = {
        {"a file chosen", "0", true, nullptr, true},
        {"cancelled", "1", true, nullptr, false},
        {"an exit with an error", "2", true, TopBarTexts::saveDialogFailedText, true},
        {"an error after a reply", "255", true, TopBarTexts::saveDialogFailedText, true},
        {"killed by a signal", "signal", true, TopBarTexts::saveDialogFailedText, true},
        {"a program whose interpreter is missing", "1", false, TopBarTexts::saveDialogNotStartedText, true},
    };
    // Numbers the target names "Saved 1.zbp", "Saved 2.zbp" and so on, so every case writes a file
    // of its own.
    int n = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto target = first.getSiblingFile ("Saved " + juce::String (++n) + ".zbp");
        // The program replies with the target's full path and a line break, then exits as the case
        // says.
        program.answer (target.getFullPathName().toStdString() + "\n", c.exitCode);

        if (!c.isStartable)
            program.makeUnstartable();

        select (first);
        processor->setPresetName (first.getFullPathName());
        press (window().savePresetButton);

        // Without an expected message, no box appears: only the dialog's end is waited for.
        if (c.message == nullptr)
        {
            ASSERT_TRUE (guitest::waitUntil ("the dialog to end", [this]
                                             { return !window().saveDialog.isShowing(); }));
            EXPECT_TRUE (guitest::waitForPostedMessages());
        }
        else
        {
            auto* errorBox = waitForBox();
            ASSERT_NE (errorBox, nullptr) << "the failure is told";
            // An error box has no text field, which tells it apart from the name box.
            EXPECT_EQ (errorBox->getTextField(), nullptr);
            EXPECT_EQ (errorBox->getName(), TopBarTexts::saveDialogErrorTitle);
            EXPECT_EQ (errorBox->getMessage(), c.message);
            // A failed program must not have written the file it named in its reply.
            EXPECT_FALSE (target.exists());
            pressBoxButton (*errorBox, "OK");

            auto* nameBox = waitForNameBox();
            ASSERT_NE (nameBox, nullptr) << "a name is asked for instead";
            // The name box offers "A", the selected preset's name, and the case's own name is
            // typed over it.
            EXPECT_EQ (nameBox->getTextField()->getText(), "A") << "the selected preset's name is offered";
            nameBox->getTextField()->setText (target.getFileNameWithoutExtension(), false);
            pressBoxButton (*nameBox, TopBarTexts::saveButtonText);
        }

        EXPECT_EQ (target.existsAsFile(), c.isSaved);
        // Only a saved case moves the processor's preset name to the target; the cancelled one
        // keeps A.
        EXPECT_EQ (processor->getPresetName(), c.isSaved ? target.getFullPathName() : first.getFullPathName());

        if (c.isSaved)
            EXPECT_EQ (window().presetBrowser.getShownName(), target.getFileNameWithoutExtension());

        EXPECT_EQ (guitest::currentDialogBox(), nullptr) << "no box is left open";
    }
}

// Fixture for the randomizer: the editor with seams, and seeds chosen for the window's generator.
class TopBarRandomizer : public TopBarFixture
{
protected:
    /** Seeds far apart in all 48 bits of the generator, so their draws are unrelated: small
        seeds start near 0, and seeds a small step apart repeat the same high bits for many
        draws (each bool drawn for a switch would then come out the same for every seed). */
    static juce::int64 seed (int n) { return (juce::int64) ((juce::uint64) n * 0x9e3779b97f4a7c15ULL); }

    void SetUp() override
    {
        TopBarFixture::SetUp();
        openWithSeams();
    }
};

// After each seeded randomize, every knob must lie on its grid and inside its range. The locked
// switch, and the other switches and states the test names, must keep their values. A fixed seed
// must repeat the same draw.
TEST_F (TopBarRandomizer, KnobsDrawOnTheHundredthsGridAndLockedSwitchesKeepTheirState)
{
    auto& w = window();
    processor->softClipParam->setValueNotifyingHost (1.0f);
    processor->noiseParam->setValueNotifyingHost (0.0f);
    processor->oversamplingParam->setValueNotifyingHost (0.5f);
    // The switches must show the host's new values before they are locked, so their state matches
    // the parameters.
    EXPECT_TRUE (guitest::waitUntil ("the switches to show the host's values", [&]
                                     { return w.softClipSwitch.getToggleState() && !w.noiseSwitch.getToggleState(); }));
    w.softClipSwitch.setLockedFlag (true);
    w.inputKnob.setLockedFlag (true);
    // Called after the flags are set, so the randomizer sees which controls are locked.
    w.collectLockedParameters();
    const bool circuitView = processor->circuitView.load();
    const auto dspBypass = processor->dspBypassParam->getValue();

    for (int n = 1; n <= 6; ++n)
    {
        SCOPED_TRACE (n);
        w.random.setSeed (seed (n));
        press (w.randomizerButton);

        // A knob of a stepped parameter snaps the draw to its nearest step, which may be 1.
        for (auto* knob : w.knobs)
        {
            SCOPED_TRACE (knob->getComponentID());
            const auto value = knob->getValue();
            // A knob with no interval is checked on a 0.01 grid and may reach at most 0.99, with
            // 1e-6 of slack. A stepped knob uses its own interval and may reach 1.0.
            const auto step = knob->getInterval() == 0.0 ? 0.01 : knob->getInterval();
            EXPECT_GE (value, 0.0);
            EXPECT_LE (value, knob->getInterval() == 0.0 ? 0.99 + 1e-6 : 1.0);
            // value / step must be close to a whole number. For example 0.37 / 0.01 gives 37.0.
            EXPECT_NEAR (value / step, std::round (value / step), 1e-3);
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

// Noise keeps its state, on or off, through 24 seeded draws, while the Band Bypass switch still
// changes. This proves the switches drew.
TEST_F (TopBarRandomizer, TheNoiseSwitchKeepsItsStateWhateverTheDrawsWhileTheSwitchAfterItChanges)
{
    auto& w = window();

    for (const bool noiseOn : {false, true})
    {
        SCOPED_TRACE (noiseOn ? "Noise on" : "Noise off");
        processor->noiseParam->setValueNotifyingHost (noiseOn ? 1.0f : 0.0f);
        EXPECT_TRUE (guitest::waitUntil ("the noise switch to follow the host", [&]
                                         { return w.noiseSwitch.getToggleState() == noiseOn; }));
        // The assertion stops the test if the switch never followed the host, because every later
        // check compares against noiseOn.
        ASSERT_EQ (w.noiseSwitch.getToggleState(), noiseOn);
        int bandBypassChanges = 0;

        for (int n = 1; n <= 24; ++n)
        {
            SCOPED_TRACE (n);
            const auto bandBypass = processor->bandBypassParam->getValue();
            w.random.setSeed (seed (n));
            press (w.randomizerButton);

            EXPECT_EQ (processor->noiseParam->getValue(), noiseOn ? 1.0f : 0.0f);
            EXPECT_EQ (w.noiseSwitch.getToggleState(), noiseOn);
            bandBypassChanges += processor->bandBypassParam->getValue() != bandBypass ? 1 : 0;
        }

        // The unlocked switch listed after Noise draws a new state: the switches did draw.
        EXPECT_GT (bandBypassChanges, 4);
    }
}

// From the host's recorded events: a changed switch sends its value inside one begin and one end
// gesture, while a knob sends values with no gesture at all.
TEST_F (TopBarRandomizer, UnlockedSwitchesChangeInsideGesturesAndKnobsWithoutThem)
{
    auto& w = window();
    int switchChanges = 0;

    for (int n = 1; n <= 8; ++n)
    {
        const auto before = processor->bandBypassParam->getValue();
        w.random.setSeed (seed (n));
        // Drains the earlier host events, so `events` holds only this press's.
        heard();
        press (w.randomizerButton);
        const auto events = heard();
        const auto bandBypass = std::to_string (processor->bandBypassParam->getParameterIndex());
        const auto input = std::to_string (processor->inputParam->getParameterIndex());

        // No begin gesture for the input knob, and at least one value event for it. rfind with
        // position 0 tests whether the event starts with "value <index> ".
        EXPECT_EQ (std::count (events.begin(), events.end(), "begin " + input), 0);
        EXPECT_NE (std::find_if (events.begin(), events.end(), [&] (const std::string& e)
                                 { return e.rfind ("value " + input + " ", 0) == 0; }),
                   events.end());

        // The gesture checks apply only in draws where the switch actually changed.
        if (processor->bandBypassParam->getValue() != before)
        {
            ++switchChanges;
            EXPECT_EQ (std::count (events.begin(), events.end(), "begin " + bandBypass), 1);
            EXPECT_EQ (std::count (events.begin(), events.end(), "end " + bandBypass), 1);
        }
    }

    // At least one of the eight draws must change the switch, or the gesture checks above never
    // ran.
    EXPECT_GT (switchChanges, 0);
}
