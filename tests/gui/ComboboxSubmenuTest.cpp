/*
 * Tests the preset browser tavrin::ComboboxSubmenu, which scans a presets folder on disk into a
 * popup menu of sub-menus and items, selects presets by path, steps to the next or previous one,
 * and puts back a choice that is answered as not loaded. Each test gets a fixture that points HOME
 * and a data folder at fresh folders, creates the presets root, and attaches a change counter and
 * a reveal-folder recorder to the browser. Menus are flattened into one-line outlines, so order,
 * ids and ticks are checked with a single string. Messages are pumped between steps so that change
 * broadcasts and deferred rescans run before the assertions read anything.
 */
#include "ComboboxSubmenu.h"
#include "GuiTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
namespace fs = std::filesystem;

/** A fresh HOME beside the fresh XDG_DATA_HOME, both restored afterwards. */
class TempHome
{
public:
    explicit TempHome (const fs::path& folder)
    {
        // getenv's pointer may not survive a later setenv, so its text is copied before HOME is
        // replaced. An unset HOME is remembered apart from an empty one, so the destructor can
        // unset it again.
        const char* old = std::getenv ("HOME");
        hadHome = old != nullptr;
        previous = hadHome ? old : "";
        fs::create_directories (folder);
        setenv ("HOME", folder.c_str(), 1);
    }

    // Puts HOME back for the tests that follow: unset again when it was unset before, rather than
    // set to an empty string.
    ~TempHome()
    {
        if (hadHome)
            setenv ("HOME", previous.c_str(), 1);
        else
            unsetenv ("HOME");
    }

private:
    bool hadHome = false;
    std::string previous;
};

// Counts change broadcasts from the browser. JUCE delivers them through the message loop, so tests
// pump messages before reading count and clear it just before the step they measure.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

void pumpMessages (int milliseconds = 30)
{
    guitest::pumpFor (milliseconds);
}

void writePreset (const fs::path& file)
{
    // ofstream creates no folders, so the parents are made first; this lets a case name a preset
    // in a sub-folder, such as "x/9.zbp".
    fs::create_directories (file.parent_path());
    std::ofstream (file) << "<Quavel_SETTINGS/>\n";
}

/** The menu as lines: "name#id" for items (with "+" when ticked), "[folder" … "]" around
    sub-menus, "-" for separators. */
void outline (const juce::PopupMenu& menu, juce::StringArray& lines)
{
    // Walks one menu level and recurses into each sub-menu, so the brackets nest as the menus do:
    // folder x holding 9 and 10 gives "[x", "9#1", "10#2", "]".
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.add ("-");
        else if (item.subMenu != nullptr)
        {
            lines.add ("[" + item.text);
            outline (*item.subMenu, lines);
            lines.add ("]");
        }
        else
            lines.add (item.text + "#" + juce::String (item.itemID) + (item.isTicked ? "+" : ""));
    }
}

juce::String outlineOf (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    outline (menu, lines);
    // Joined with single spaces, a whole menu compares as one string, such as "[x 9#1 10#2 ] A#3
    // b#4 - Open presets folder#99999".
    return lines.joinIntoString (" ");
}

/** Each test: its own data folder and home, a presets folder made on disk, a browser on it. */
class PresetBrowser : public ::testing::Test
{
protected:
    // Members are built in declaration order, so data exists before home and root are made from
    // it. The browser's root callback reads root each time it is called, so a change on disk, such
    // as the root being removed, is seen by the next scan.
    PresetBrowser()
        : home (data.get() / "home"), root (data.get() / "Zembrot" / "Presets" / "Quavel"),
          browser ([this]
                   { return juce::String (root.string()); })
    {
        fs::create_directories (root);
        // Records every folder the browser asks to reveal, so the folder-item test can compare
        // them with the root.
        browser.revealFolder = [this] (const juce::File& folder)
        { revealed.add (folder.getFullPathName()); };
        browser.addChangeListener (&changes);
    }

    // changes is declared after browser and so is destroyed before it. Removing the listener here,
    // before any member is destroyed, keeps the browser from holding a dead listener.
    ~PresetBrowser() override { browser.removeChangeListener (&changes); }

    /** b.zbp, A.zbp and x/{10,9}.zbp. */
    void makeFourPresets()
    {
        // Mixed case, a sub-folder and numbers of different lengths exercise the ordering. The
        // menu reads "[x 9#1 10#2 ] A#3 b#4": folders first, 9 before 10, A before b.
        for (const auto* name : {"b.zbp", "A.zbp", "x/10.zbp", "x/9.zbp"})
            writePreset (root / name);
    }

    // Absolute path string in the form the browser reports, for comparing with getPresetPaths and
    // getSelectedFilePath.
    juce::String pathOf (const char* relative) const { return juce::String ((root / relative).string()); }

    TempDataFolder data;
    TempHome home;
    fs::path root;
    tavrin::ComboboxSubmenu browser;
    ChangeCounter changes;
    juce::StringArray revealed;
};

TEST_F (PresetBrowser, TreeListsSubFoldersFirstInNaturalOrderWithIdsDepthFirst)
{
    makeFourPresets();
    browser.rebuildMenu (false);

    // Ids run depth-first through the tree in menu order, and getPresetPaths lists the same files
    // in the same order, so entry i has id i + 1.
    EXPECT_EQ (outlineOf (browser.getMenu()), "[x 9#1 10#2 ] A#3 b#4 - Open presets folder#99999");
    const juce::StringArray expected{pathOf ("x/9.zbp"), pathOf ("x/10.zbp"), pathOf ("A.zbp"), pathOf ("b.zbp")};
    EXPECT_EQ (browser.getPresetPaths(), expected);
}

TEST_F (PresetBrowser, ScanVisitsEveryRealFolderOnceAndTakesNamesAsTheyAre)
{
    writePreset (root / "AC:DC" / "Take D: 2.zbp");
    writePreset (root / "back\\slash.zbp");
    writePreset (root / "x" / "9.zbp");
    fs::create_directories (root / "empty");
    // Neither link adds anything to the outline: loop leads to the root, which is already being
    // read, and alias leads to AC:DC, which is already listed under its own name.
    fs::create_directory_symlink (root, root / "x" / "loop");            // an ancestor
    fs::create_directory_symlink (root / "AC:DC", root / "x" / "alias"); // a folder listed already

    browser.rebuildMenu (false);

    // The empty folder is still listed here. Names with colons and backslashes keep every
    // character, and only the ".zbp" extension is dropped.
    EXPECT_EQ (outlineOf (browser.getMenu()), "[AC:DC Take D: 2#1 ] [empty ] [x 9#2 ] back\\slash#3 - Open presets folder#99999");

    // The setters change getMenu without a rebuildMenu call, and ids are renumbered over what is
    // left: x/9 goes from 2 to 1, and back\slash from 3 to 2.
    browser.setHideEmptyFolders (true);
    browser.setExcludedFolders ({"AC:DC"});
    EXPECT_EQ (outlineOf (browser.getMenu()), "[x 9#1 ] back\\slash#2 - Open presets folder#99999");
    // Restored so the selection cases below use the first numbering, with ids 1 and 3.
    browser.setHideEmptyFolders (false);
    browser.setExcludedFolders ({});

    struct Case
    {
        const char* relative;
        int id;
        const char* name;
    };

    for (const auto& c : {Case{"AC:DC/Take D: 2.zbp", 1, "Take D: 2"}, Case{"back\\slash.zbp", 3, "back\\slash"}})
    {
        SCOPED_TRACE (c.relative);
        browser.selectPreset (pathOf (c.relative), false, true);
        EXPECT_EQ (browser.getTickedItemId(), c.id);
        EXPECT_EQ (browser.getShownName(), c.name);
        EXPECT_EQ (browser.getSelectedFilePath(), pathOf (c.relative));
    }
}

TEST_F (PresetBrowser, ScanDepthIsBounded)
{
    fs::path deep = root;

    // The preset sits four levels past maxScanDepth, beyond the bound, so only top.zbp at the root
    // is listed.
    for (int level = 0; level < tavrin::ComboboxSubmenu::maxScanDepth + 4; ++level)
        deep /= "d";

    writePreset (deep / "bottom.zbp");
    writePreset (root / "top.zbp");
    browser.rebuildMenu (false);

    EXPECT_EQ (browser.getPresetPaths(), juce::StringArray (pathOf ("top.zbp")));
}

TEST_F (PresetBrowser, DrivePrefixIsStrippedOnlyWhenItLeadsAndTheRestExists)
{
    makeFourPresets();
    writePreset (root / "x" / "C:9.zbp");
    const auto a = pathOf ("A.zbp");

    struct Case
    {
        juce::String path;
        juce::String selectedAfter;
        const char* name;
    };

    // Each case starts from b.zbp, so a rejected path shows as b still being selected. The shown
    // name follows the given path even when no file is found, as "missing" shows.
    const Case cases[] = {
        {"C:" + a, a, "A"},
        {"Z:" + a.replaceCharacter ('/', '\\'), a, "A"},
        {"C:" + pathOf ("missing.zbp"), pathOf ("b.zbp"), "missing"}, // names no file: selection kept
        {pathOf ("x/C:9.zbp"), pathOf ("x/C:9.zbp"), "C:9"},          // not leading: taken as it is
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        browser.selectPreset (pathOf ("b.zbp"), false, true);
        browser.selectPreset (c.path, false, true);
        EXPECT_EQ (browser.getSelectedFilePath(), c.selectedAfter);
        EXPECT_EQ (browser.getShownName(), c.name);
    }
}

TEST_F (PresetBrowser, InitTicksNoFileAndStepsGoToTheFirstOrLastFile)
{
    makeFourPresets();

    struct Case
    {
        const char* start; // "Init" or a path below the root
        int direction;
        const char* expectedPath;
        const char* expectedName;
    };

    // From Init, next goes to the first file in menu order (x/9) and previous to the last (b); b
    // then wraps forward to x/9.
    const Case cases[] = {
        {"Init", 1, "x/9.zbp", "9"},
        {"Init", -1, "b.zbp", "b"},
        {"b.zbp", 1, "x/9.zbp", "9"},
        {"x/9.zbp", -1, "b.zbp", "b"},
        {"x/9.zbp", 1, "x/10.zbp", "10"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " " + juce::String (c.direction));
        const auto isInit = juce::String (c.start) == "Init";
        const auto start = isInit ? juce::String ("Init") : pathOf (c.start);
        browser.selectPreset (start, false, true);

        if (isInit)
        {
            // Rebuilding after Init checks that the menu ticks nothing, not only that the selected
            // path is empty.
            browser.rebuildMenu (false);
            EXPECT_FALSE (outlineOf (browser.getMenu()).contains ("+"));
            EXPECT_EQ (browser.getSelectedFilePath(), "");
            EXPECT_EQ (browser.getShownName(), "Init");
        }

        // Messages from the selection are delivered before the count is cleared, so the one change
        // counted comes from the step itself.
        pumpMessages();
        changes.count = 0;
        c.direction > 0 ? browser.selectNext() : browser.selectPrevious();
        pumpMessages();

        EXPECT_EQ (browser.getSelectedFilePath(), pathOf (c.expectedPath));
        EXPECT_EQ (browser.getShownName(), c.expectedName);
        EXPECT_EQ (changes.count, 1);
        // The ticked menu item carries the same name and id as the new selection.
        EXPECT_TRUE (outlineOf (browser.getMenu()).contains (juce::String (c.expectedName) + "#" + juce::String (browser.getTickedItemId()) + "+"));
    }
}

TEST_F (PresetBrowser, StepsDoNothingWithoutPresetsOrWhileADeferredRescanIsPending)
{
    // With the root still empty, steps in either direction select nothing and broadcast nothing.
    browser.selectPreset ("Init", false, true);

    for (int direction : {1, -1})
    {
        SCOPED_TRACE (direction);
        direction > 0 ? browser.selectNext() : browser.selectPrevious();
        pumpMessages();
        EXPECT_EQ (changes.count, 0);
        EXPECT_EQ (browser.getShownName(), "Init");
    }

    makeFourPresets();
    browser.selectPreset (pathOf ("A.zbp"), false, true);
    // A deferred rebuild clears the selected path at once while the shown name stays "A". Until
    // the rescan runs, steps are ignored.
    browser.rebuildMenu (true);
    browser.selectNext();
    browser.selectPrevious();
    pumpMessages();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (browser.getShownName(), "A");
    EXPECT_EQ (browser.getSelectedFilePath(), "");
}

TEST_F (PresetBrowser, AChoiceAnsweredAsNotLoadedPutsBackTheTickAndNameFromBeforeIt)
{
    makeFourPresets();

    struct Case
    {
        const char* what;
        const char* start; // a file below the root, or "Init"
        const char* addedBeforeTheChoice;
        int numSteps;
        bool wasLoaded;
        const char* expectedName;
        const char* expectedFile; // null: nothing ticked
    };
    // In the last case 0.zbp sorts before every existing file and shifts all ids, yet the restored
    // tick must still land on A.zbp.
    const Case cases[] = {
        {"one step", "A.zbp", nullptr, 1, false, "A", "A.zbp"},
        {"two steps before the answer", "A.zbp", nullptr, 2, false, "A", "A.zbp"},
        {"a choice that loaded", "A.zbp", nullptr, 1, true, "b", "b.zbp"},
        {"from the start state", "Init", nullptr, 1, false, "Init", nullptr},
        {"a file added before the choice renumbers the list", "A.zbp", "0.zbp", 1, false, "A", "A.zbp"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String start (c.start);
        browser.selectPreset (start == "Init" ? start : pathOf (c.start), false, true);

        if (c.addedBeforeTheChoice != nullptr)
            writePreset (root / c.addedBeforeTheChoice);

        for (int step = 0; step < c.numSteps; ++step)
            browser.selectNext();

        // Answered false, this puts back the name and the tick from before the first unanswered
        // step, however many steps came between; answered true, the step's preset stays.
        browser.settleChoice (c.wasLoaded);
        const auto expectedPath = c.expectedFile != nullptr ? pathOf (c.expectedFile) : juce::String();
        EXPECT_EQ (browser.getShownName(), c.expectedName);
        EXPECT_EQ (browser.getSelectedFilePath(), expectedPath);

        // A second answer without a new choice changes nothing.
        browser.settleChoice (false);
        EXPECT_EQ (browser.getShownName(), c.expectedName);
        EXPECT_EQ (browser.getSelectedFilePath(), expectedPath);

        // After a rescan, the restored tick must still be on the restored file. When the start was
        // Init, nothing is ticked.
        browser.rebuildMenu (false);
        const auto menu = outlineOf (browser.getMenu());
        EXPECT_EQ (menu.contains ("+"), c.expectedFile != nullptr) << menu;
        EXPECT_TRUE (c.expectedFile == nullptr || menu.contains (juce::String (c.expectedName) + "#" + juce::String (browser.getTickedItemId()) + "+")) << menu;
        // Lets queued change messages from this case be delivered before the next case starts.
        pumpMessages();
    }
}

TEST_F (PresetBrowser, StepsAfterAChoiceThatDidNotLoadGoOnFromIt)
{
    // In menu order: x/9, x/10, A, b.
    makeFourPresets();

    struct Case
    {
        const char* what;
        const char* start; // a file below the root, or "Init"
        int direction;
        juce::StringArray broken;
        juce::StringArray tried; // each step's choice, in order
        const char* shownAtEnd;
    };
    // In the first case b fails and A is shown again, yet the next step starts from b and wraps to
    // x/9. In the last case every file fails going back from Init: b, A, x/10, x/9, then b again,
    // and Init is still shown.
    const Case cases[] = {
        {"next past one, wrapping round", "A.zbp", 1, {"b.zbp"}, {"b.zbp", "x/9.zbp"}, "9"},
        {"previous past one, wrapping round", "x/9.zbp", -1, {"b.zbp"}, {"b.zbp", "A.zbp"}, "A"},
        {"two in a row", "x/9.zbp", 1, {"x/10.zbp", "A.zbp"}, {"x/10.zbp", "A.zbp", "b.zbp"}, "b"},
        {"from the start state", "Init", 1, {"x/9.zbp"}, {"x/9.zbp", "x/10.zbp"}, "10"},
        {"all of them, round and round", "Init", -1, {"x/9.zbp", "x/10.zbp", "A.zbp", "b.zbp"}, {"b.zbp", "A.zbp", "x/10.zbp", "x/9.zbp", "b.zbp"}, "Init"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::String start (c.start);
        browser.selectPreset (start == "Init" ? start : pathOf (c.start), false, true);

        for (const auto& tried : c.tried)
        {
            SCOPED_TRACE (tried);
            const auto shownBefore = browser.getShownName();
            const auto tickedBefore = browser.getSelectedFilePath();
            c.direction > 0 ? browser.selectNext() : browser.selectPrevious();
            // Each step is checked against the path it should try, which shows that a step starts
            // from the failed choice and not from the restored selection.
            ASSERT_EQ (browser.getSelectedFilePath(), pathOf (tried.toRawUTF8()));

            const auto wasLoaded = !c.broken.contains (tried);
            browser.settleChoice (wasLoaded);

            if (!wasLoaded)
            {
                EXPECT_EQ (browser.getShownName(), shownBefore) << "the last preset that loaded stays shown";
                EXPECT_EQ (browser.getSelectedFilePath(), tickedBefore);
            }
        }

        EXPECT_EQ (browser.getShownName(), c.shownAtEnd);
        pumpMessages();
    }

    // A selection made since the failed choice is where the next step starts.
    browser.selectPreset (pathOf ("A.zbp"), false, true);
    browser.selectNext();
    browser.settleChoice (false);
    // A then b fails; selecting x/9 explicitly replaces that starting point, so next lands on x/10
    // instead of wrapping on from b.
    browser.selectPreset (pathOf ("x/9.zbp"), false, true);
    browser.selectNext();
    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("x/10.zbp"));
    browser.settleChoice (true);
    pumpMessages();
}

TEST_F (PresetBrowser, DeferredRescanPicksUpNewFilesAfterASecond)
{
    makeFourPresets();
    browser.selectPreset (pathOf ("A.zbp"), false, true);
    writePreset (root / "C.zbp");
    // The file already exists, but it is not listed until the deferred rescan has run on the
    // message loop.
    browser.rebuildMenu (true);
    EXPECT_FALSE (browser.getPresetPaths().contains (pathOf ("C.zbp")));

    EXPECT_TRUE (guitest::pumpUntil ([&]
                                     { return browser.getPresetPaths().contains (pathOf ("C.zbp")); }));

    browser.selectNext(); // nothing is ticked after the rescan: the first file
    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("x/9.zbp"));
}

TEST_F (PresetBrowser, ModifiedMarkIsSetAndClearedExactly)
{
    makeFourPresets();
    browser.selectPreset (pathOf ("A.zbp"), false, true);

    struct Case
    {
        bool mark;
        const char* shown;
    };

    // Setting the same mark twice changes nothing, and clearing it twice leaves the plain name: "
    // *" is added or removed, never stacked.
    for (const auto& c : {Case{true, "A *"}, Case{true, "A *"}, Case{false, "A"}, Case{false, "A"}, Case{true, "A *"}})
    {
        browser.setModifiedMark (c.mark);
        EXPECT_EQ (browser.getShownName(), c.shown);
        EXPECT_EQ (browser.isModifiedMarkShown(), c.mark);
    }

    // The mark survives a change of selection and is shown beside the new name.
    browser.selectPreset (pathOf ("b.zbp"), false, true);
    EXPECT_EQ (browser.getShownName(), "b *");
    browser.setModifiedMark (false);
    EXPECT_EQ (browser.getShownName(), "b");
}

TEST_F (PresetBrowser, FolderItemRevealsTheRootAndKeepsTheSelection)
{
    makeFourPresets();
    browser.selectPreset (pathOf ("A.zbp"), false, true);
    pumpMessages();

    // The folder item's id reveals the root once; 0, an unused id and a negative id are ignored.
    // None of them changes the selection or broadcasts.
    for (int id : {tavrin::ComboboxSubmenu::openFolderItemId, 0, 12345, -3})
        browser.handleMenuResult (id);

    pumpMessages();
    EXPECT_EQ (revealed, juce::StringArray (juce::String (root.string())));
    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("A.zbp"));
    EXPECT_EQ (changes.count, 0);

    // A real item id selects its preset, here the first in menu order, with exactly one change
    // broadcast.
    browser.handleMenuResult (1);
    pumpMessages();
    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("x/9.zbp"));
    EXPECT_EQ (changes.count, 1);
}

TEST_F (PresetBrowser, NamesThatAreNotUtf8AreLeftOut)
{
    // Bytes that JUCE's strings overflow on: a lead byte with nothing after it, C0 before a
    // letter, a lone continuation byte, and two overlong forms of "/".
    const std::string badBytes[] = {"\xe0", "\xc0\x41", "\x80", "\xc0\xaf", "\xe0\x80\xaf"};

    for (const auto& bad : badBytes)
    {
        // Each bad name is tried as a preset, as a file that is not a preset, as a folder, as a
        // preset inside a good folder, and as the name of a link.
        writePreset (root / ("Voil" + bad + " - my favourite.zbp"));
        writePreset (root / ("readme" + bad + ".txt"));
        writePreset (root / ("Dossier" + bad) / "Inside.zbp");
        writePreset (root / "Good" / ("Take" + bad + ".zbp"));
        fs::create_directory_symlink (root / "Good", root / ("Link" + bad));
    }

    writePreset (root / "Good" / "Fine.zbp");
    writePreset (root / "Voil\xc3\xa0.zbp"); // "Voilà" in UTF-8
    // A well-named link into a badly named folder: the folder's name would be shown.
    fs::create_directory_symlink (root / "Dossier\xe0", root / "Alias");

    browser.selectPreset (pathOf ("Good/Fine.zbp"), false, true);

    // Only Good/Fine and the UTF-8 name remain. Good is kept even though one of its presets was
    // left out, and Alias is dropped although its own name is valid.
    EXPECT_EQ (outlineOf (browser.getMenu()), juce::String::fromUTF8 ("[Good Fine#1 ] Voil\xc3\xa0#2 - Open presets folder#99999"));
    const juce::StringArray expected{pathOf ("Good/Fine.zbp"), juce::String::fromUTF8 ((root / "Voil\xc3\xa0.zbp").c_str())};
    EXPECT_EQ (browser.getPresetPaths(), expected);
    EXPECT_EQ (browser.getShownName(), "Fine");
}

TEST_F (PresetBrowser, LinksLeadingOutOfTheTreeAreNotFollowed)
{
    // A folder of the test's own outside the presets tree, larger than the tree itself.
    const auto outside = data.get() / "outside";

    for (int i = 0; i < 50; ++i)
        writePreset (outside / ("bank " + std::to_string (i)) / "Far.zbp");

    writePreset (root / "x" / "9.zbp");
    writePreset (root / "A.zbp");
    // "/" and two links to the outside folder, one absolute and one relative, lead out of the tree
    // and list nothing, though the outside folder holds more presets than the tree.
    fs::create_directory_symlink ("/", root / "everything");
    fs::create_directory_symlink (outside, root / "elsewhere");
    fs::create_directory_symlink ("../../../outside", root / "x" / "relative");
    fs::create_directory_symlink ("../x", root / "x" / "inside"); // leads back into the tree: followed once
    writePreset (root / "y" / "1.zbp");
    fs::create_directory_symlink ("../y", root / "x" / "to y");

    browser.rebuildMenu (false);

    // x is read first in name order, so its link "to y" is where y is first met: y is listed
    // inside x, under the name y, and not again at the root. The link "inside" leads back to x and
    // adds nothing.
    EXPECT_EQ (outlineOf (browser.getMenu()), "[x [y 1#1 ] 9#2 ] A#3 - Open presets folder#99999");
    const juce::StringArray expected{pathOf ("y/1.zbp"), pathOf ("x/9.zbp"), pathOf ("A.zbp")};
    EXPECT_EQ (browser.getPresetPaths(), expected) << "a link inside the tree becomes the folder it leads to, once";
}

/** Counts the sub-menus of a menu, at every depth. */
int countSubMenus (const juce::PopupMenu& menu)
{
    int count = 0;

    // The second iterator argument makes JUCE search recursively, so nested sub-menus are counted
    // as well.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        count += it.getItem().subMenu != nullptr ? 1 : 0;

    return count;
}

TEST_F (PresetBrowser, OneScanListsAtMostItsBoundOfFoldersAndPresets)
{
    // More of both than one scan takes: every folder holds six presets.
    constexpr int numFolders = tavrin::ComboboxSubmenu::maxFoldersPerScan + 100;
    constexpr int presetsPerFolder = 6;
    // The asserted bound makes the presets in the folders that fit outnumber maxPresetsPerScan, so
    // one scan reaches both bounds.
    static_assert ((tavrin::ComboboxSubmenu::maxFoldersPerScan - 1) * presetsPerFolder > tavrin::ComboboxSubmenu::maxPresetsPerScan);

    for (int folder = 0; folder < numFolders; ++folder)
    {
        const auto folderPath = root / ("bank " + std::to_string (folder));
        fs::create_directories (folderPath);

        for (int preset = 0; preset < presetsPerFolder; ++preset)
            std::ofstream (folderPath / ("p" + std::to_string (preset) + ".zbp"));
    }

    browser.rebuildMenu (false);

    // The root is one of the folders read.
    EXPECT_EQ (countSubMenus (browser.getMenu()), tavrin::ComboboxSubmenu::maxFoldersPerScan - 1);
    ASSERT_EQ (browser.getPresetPaths().size(), tavrin::ComboboxSubmenu::maxPresetsPerScan);
    EXPECT_EQ (browser.getPresetPaths()[0], pathOf ("bank 0/p0.zbp")) << "the first folders in name order are the ones listed";
    // With six presets per bank, bank 1's first preset is at index 6, so banks are read whole and
    // in name order.
    EXPECT_EQ (browser.getPresetPaths()[presetsPerFolder], pathOf ("bank 1/p0.zbp"));

    browser.selectPreset ("Init", false, false);
    browser.selectPrevious();
    // Init, then previous, goes to the last listed preset, whose id is maxPresetsPerScan because
    // ids count from 1.
    EXPECT_EQ (browser.getTickedItemId(), tavrin::ComboboxSubmenu::maxPresetsPerScan) << "stepping wraps at the last listed preset";
}

/** Moves a folder's modification time an hour back, as if it had been left alone since. */
void settle (const fs::path& folder)
{
    fs::last_write_time (folder, fs::file_time_type::clock::now() - std::chrono::hours (1));
}

TEST_F (PresetBrowser, StepsReuseTheScanWhileNoFolderItReadHasChanged)
{
    const auto big = root / "Big";
    fs::create_directories (big);

    for (int i = 0; i < 10000; ++i)
        std::ofstream (big / ("Preset " + std::to_string (i) + ".zbp"));

    browser.selectPreset ("Init", false, true);
    const auto firstScans = browser.getNumScans();
    browser.selectNext();
    // The folders were written just before, so the first step reads them again.
    EXPECT_EQ (browser.getNumScans(), firstScans + 1) << "folders changed just before a scan are read again";

    settle (root);
    settle (big);
    // Moving both times back counts as a change once more; after that scan, nothing moves.
    browser.selectNext();
    const auto settledScans = browser.getNumScans();
    EXPECT_EQ (settledScans, firstScans + 2) << "their times moved, so they are read again";

    for (int step = 0; step < 20; ++step)
        browser.selectNext();

    for (int step = 0; step < 5; ++step)
        browser.selectPrevious();

    EXPECT_EQ (browser.getNumScans(), settledScans) << "nothing changed: every step reuses the scan";
    // Two steps before the loop, then 20 on and 5 back; ids count from 1, "Preset 0" first.
    constexpr int expectedId = 2 + 20 - 5;
    // Init, then next, selects id 1 ("Preset 0"), and the second next selects id 2; +20 gives 22
    // and -5 gives 17, which is "Preset 16" in natural order.
    const auto expectedName = "Preset " + juce::String (expectedId - 1);
    EXPECT_EQ (browser.getTickedItemId(), expectedId);
    EXPECT_EQ (browser.getSelectedFilePath(), juce::String ((big / (expectedName + ".zbp").toStdString()).string()));
    EXPECT_EQ (browser.getShownName(), expectedName);
    const auto menu = outlineOf (browser.getMenu());
    EXPECT_TRUE (menu.contains (expectedName + "#" + juce::String (expectedId) + "+")) << "the reused menu ticks the new preset";
    EXPECT_EQ (menu.indexOf ("+"), menu.lastIndexOf ("+")) << "and no other";

    // Removing a file changes Big's time, so the next step rescans and "Preset 1" becomes the
    // first entry.
    fs::remove (big / "Preset 0.zbp");
    browser.selectNext();
    EXPECT_EQ (browser.getNumScans(), settledScans + 1) << "a folder that changed is read again";
    EXPECT_EQ (browser.getPresetPaths()[0], juce::String ((big / "Preset 1.zbp").string()));
}

TEST_F (PresetBrowser, MissingRootGivesOnlyTheFolderItem)
{
    fs::remove_all (root);
    browser.selectPreset ("Init", false, true);
    EXPECT_EQ (outlineOf (browser.getMenu()), "Open presets folder#99999"); // JUCE drops a leading separator
}
} // namespace

namespace
{
TEST_F (PresetBrowser, PressOpensTheMenuWithTheCurrentTickAndDismissingChangesNothing)
{
    makeFourPresets();
    // The component needs a size for the press at (50, 10) to land inside it.
    browser.setBounds (0, 0, 112, 25);
    browser.selectPreset (pathOf ("b.zbp"), false, true);
    browser.selectPreset (pathOf ("A.zbp"), false, false); // ticked without a rescan
    pumpMessages();

    // The press opens the popup modally, and the menu ticks A, the latest selection, rather than
    // b, which was selected at the last rescan.
    guitest::mouseDown (browser, {50.0f, 10.0f});
    ASSERT_TRUE (guitest::waitForModalComponent());
    EXPECT_TRUE (outlineOf (browser.getMenu()).contains ("A#3+"));
    EXPECT_FALSE (outlineOf (browser.getMenu()).contains ("b#4+"));
    // true shows that a menu was open. Dismissing it chooses nothing, so the selection and the
    // count stay as they were.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages();

    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("A.zbp"));
    EXPECT_EQ (changes.count, 0);

    int clicks = 0;
    // With onClick set, a press calls it and opens no menu, as the false from
    // dismissAllActiveMenus shows.
    browser.onClick = [&clicks]
    { ++clicks; };
    guitest::mouseDown (browser, {50.0f, 10.0f});
    pumpMessages();
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}
} // namespace
