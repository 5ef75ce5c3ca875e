#include "ComboboxSubmenu.h"
#include "GuiTestSupport.h"
#include "TempDataFolder.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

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
        const char* old = std::getenv ("HOME");
        hadHome = old != nullptr;
        previous = hadHome ? old : "";
        fs::create_directories (folder);
        setenv ("HOME", folder.c_str(), 1);
    }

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
    fs::create_directories (file.parent_path());
    std::ofstream (file) << "<Quavel_SETTINGS/>\n";
}

/** The menu as lines: "name#id" for items (with "+" when ticked), "[folder" … "]" around
    sub-menus, "-" for separators. */
void outline (const juce::PopupMenu& menu, juce::StringArray& lines)
{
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
    return lines.joinIntoString (" ");
}

/** Each test: its own data folder and home, a presets folder made on disk, a browser on it. */
class PresetBrowser : public ::testing::Test
{
protected:
    PresetBrowser()
        : home (data.get() / "home"), root (data.get() / "Zembrot" / "Presets" / "Quavel"),
          browser ([this]
                   { return juce::String (root.string()); })
    {
        fs::create_directories (root);
        browser.revealFolder = [this] (const juce::File& folder)
        { revealed.add (folder.getFullPathName()); };
        browser.addChangeListener (&changes);
    }

    ~PresetBrowser() override { browser.removeChangeListener (&changes); }

    /** b.zbp, A.zbp and x/{10,9}.zbp. */
    void makeFourPresets()
    {
        for (const auto* name : {"b.zbp", "A.zbp", "x/10.zbp", "x/9.zbp"})
            writePreset (root / name);
    }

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
    fs::create_directory_symlink (root, root / "x" / "loop");            // an ancestor
    fs::create_directory_symlink (root / "AC:DC", root / "x" / "alias"); // a folder listed already

    browser.rebuildMenu (false);

    EXPECT_EQ (outlineOf (browser.getMenu()), "[AC:DC Take D: 2#1 ] [empty ] [x 9#2 ] back\\slash#3 - Open presets folder#99999");

    browser.setHideEmptyFolders (true);
    browser.setExcludedFolders ({"AC:DC"});
    EXPECT_EQ (outlineOf (browser.getMenu()), "[x 9#1 ] back\\slash#2 - Open presets folder#99999");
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
            browser.rebuildMenu (false);
            EXPECT_FALSE (outlineOf (browser.getMenu()).contains ("+"));
            EXPECT_EQ (browser.getSelectedFilePath(), "");
            EXPECT_EQ (browser.getShownName(), "Init");
        }

        pumpMessages();
        changes.count = 0;
        c.direction > 0 ? browser.selectNext() : browser.selectPrevious();
        pumpMessages();

        EXPECT_EQ (browser.getSelectedFilePath(), pathOf (c.expectedPath));
        EXPECT_EQ (browser.getShownName(), c.expectedName);
        EXPECT_EQ (changes.count, 1);
        EXPECT_TRUE (outlineOf (browser.getMenu()).contains (juce::String (c.expectedName) + "#" + juce::String (browser.getTickedItemId()) + "+"));
    }
}

TEST_F (PresetBrowser, StepsDoNothingWithoutPresetsOrWhileADeferredRescanIsPending)
{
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
    browser.rebuildMenu (true);
    browser.selectNext();
    browser.selectPrevious();
    pumpMessages();
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (browser.getShownName(), "A");
    EXPECT_EQ (browser.getSelectedFilePath(), "");
}

TEST_F (PresetBrowser, DeferredRescanPicksUpNewFilesAfterASecond)
{
    makeFourPresets();
    browser.selectPreset (pathOf ("A.zbp"), false, true);
    writePreset (root / "C.zbp");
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

    for (const auto& c : {Case{true, "A *"}, Case{true, "A *"}, Case{false, "A"}, Case{false, "A"}, Case{true, "A *"}})
    {
        browser.setModifiedMark (c.mark);
        EXPECT_EQ (browser.getShownName(), c.shown);
        EXPECT_EQ (browser.isModifiedMarkShown(), c.mark);
    }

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

    for (int id : {tavrin::ComboboxSubmenu::openFolderItemId, 0, 12345, -3})
        browser.handleMenuResult (id);

    pumpMessages();
    EXPECT_EQ (revealed, juce::StringArray (juce::String (root.string())));
    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("A.zbp"));
    EXPECT_EQ (changes.count, 0);

    browser.handleMenuResult (1);
    pumpMessages();
    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("x/9.zbp"));
    EXPECT_EQ (changes.count, 1);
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
    browser.setBounds (0, 0, 112, 25);
    browser.selectPreset (pathOf ("b.zbp"), false, true);
    browser.selectPreset (pathOf ("A.zbp"), false, false); // ticked without a rescan
    pumpMessages();

    guitest::mouseDown (browser, {50.0f, 10.0f});
    ASSERT_TRUE (guitest::waitForModalComponent());
    EXPECT_TRUE (outlineOf (browser.getMenu()).contains ("A#3+"));
    EXPECT_FALSE (outlineOf (browser.getMenu()).contains ("b#4+"));
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    pumpMessages();

    EXPECT_EQ (browser.getSelectedFilePath(), pathOf ("A.zbp"));
    EXPECT_EQ (changes.count, 0);

    int clicks = 0;
    browser.onClick = [&clicks]
    { ++clicks; };
    guitest::mouseDown (browser, {50.0f, 10.0f});
    pumpMessages();
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}
} // namespace
