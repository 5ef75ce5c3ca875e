#pragma once

#include "FolderReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tavrin
{
/**
    The preset chooser: shows the selected preset's name and, when pressed, a popup menu of the
    preset folder tree (sub-folders as sub-menus, ".zbp" files as items, numbered 1, 2, 3 … in
    menu order), followed by "Open presets folder". It keeps every item's full path, ticks the
    selected one, steps to the next or previous one with wrap-around, and announces every
    selection made through it with a change message (asynchronous, as JUCE's change broadcaster
    is); the owner then loads getSelectedFilePath() and answers with settleChoice(), which puts
    back the earlier tick and name when the file did not load. The next step after such an
    answer starts from the preset that did not load, so that stepping passes it. It knows
    nothing of the preset format.

    The presets folder comes from a function given at construction, so the toolkit needs no
    settings store of its own; the owner passes, for example, its store's presetsFolder().

    Scanning reads folders through FolderReader: a file or folder whose name is not strict
    UTF-8 is left out (its user can rename it). A link to a folder is followed only when it
    leads into the same root's own tree, and every real folder is listed once, however many
    links lead to it. One scan is bounded: at most maxScanDepth folder levels, maxFoldersPerScan
    folders and maxPresetsPerScan preset files; whatever lies past a bound is left out of the
    menu. A rescan request (a step, a selection, a menu press) reuses the last scan while
    every folder it read still has the modification time it had then, so a step in a large
    folder costs a few file-system calls; a folder changed less than unsettledFolderNs before
    the scan began is read again regardless, since a change within the file system's time
    step would leave its time as it was.

    Message thread only.
*/
class ComboboxSubmenu : public juce::Component, public juce::ChangeBroadcaster, private juce::Timer
{
public:
    /** Gives the presets folder's full path; called at each rebuild and each reveal. */
    using FolderProvider = std::function<juce::String()>;
    /** Shows a folder in the desktop's file manager. */
    using FolderRevealer = std::function<void (const juce::File&)>;

    static constexpr int openFolderItemId = 99999;
    /** Scans stop descending below this many folder levels under a root. */
    static constexpr int maxScanDepth = 16;
    /** One scan lists at most this many preset files; the ones past it are left out. */
    static constexpr int maxPresetsPerScan = 5000;
    /** One scan reads at most this many folders, the roots included; the ones past it are
        left out. */
    static constexpr int maxFoldersPerScan = 1000;
    /** A folder whose modification time lies less than this (2 s, the coarsest step of the
        file systems in use) before a scan's start is read again by the next rescan request. */
    static constexpr juce::int64 unsettledFolderNs = 2000000000;
    static constexpr const char* presetExtension = ".zbp";
    static constexpr const char* openFolderText = "Open presets folder";
    static constexpr const char* initPresetName = "Init";

    explicit ComboboxSubmenu (FolderProvider presetsFolder);
    ~ComboboxSubmenu() override;

    /** When set, a press calls it instead of opening the menu. */
    std::function<void()> onClick;

    /** Shows folders for "Open presets folder". Defaults to running "xdg-open" with the folder
        as its one argument, without a shell; tests replace it. */
    FolderRevealer revealFolder;

    void setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel);
    void setLabelFont (const juce::Font& font);

    /** Rescans the folder tree now (reusing the last scan while no folder it read has
        changed), or (deferred) clears the selection and rescans in 1000 ms. */
    void rebuildMenu (bool deferred);

    /** Selects a preset by its full path, or "Init" (which ticks no file). A path that names no
        existing file shows its name and leaves the selection as it was. With labelOnly only the
        label changes. rebuildFirst rescans before the lookup. */
    void selectPreset (const juce::String& pathOrName, bool labelOnly, bool rebuildFirst);

    /** Select the next (previous) preset file with wrap-around and send a change message. Nothing
        happens when there are no presets or while a deferred rebuild is pending. When the last
        choice was answered as not loaded and nothing was selected since, the step starts from
        that choice instead of the tick put back. */
    void selectNext();
    void selectPrevious();

    /** Applies a menu result: a preset id selects it and sends a change message, the folder item
        reveals the presets folder; any other id does nothing. */
    void handleMenuResult (int itemId);

    /** The owner's answer to the choices announced since its last answer (one change message
        may stand for several): with wasLoaded the choice stays; otherwise the tick and the
        shown name go back to what they were before those choices. Sends no change message. */
    void settleChoice (bool wasLoaded);

    /** The full path of the ticked preset, or empty when none is ticked. */
    juce::String getSelectedFilePath() const;

    /** Appends " *" to the shown name exactly while set. */
    void setModifiedMark (bool isModified);
    bool isModifiedMarkShown() const noexcept { return modifiedMark; }

    void setHideEmptyFolders (bool shouldHide);
    void setCustomRoot (const juce::String& folderPath);
    void setRootFolders (const juce::StringArray& folderPaths);
    void setExcludedFolders (const juce::StringArray& folderNames);

    /** The folder scanned when no root folders are set: the custom root or the presets folder. */
    juce::File getRootFolder() const;

    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    const juce::StringArray& getPresetPaths() const noexcept { return presetPaths; }
    int getTickedItemId() const noexcept { return tickedItemId; }
    juce::String getShownName() const { return nameLabel.getText(); }
    /** How many times the folders have been read since construction (reused scans not counted). */
    int getNumScans() const noexcept { return numScans; }

    void mouseDown (const juce::MouseEvent& event) override;
    void lookAndFeelChanged() override;
    void resized() override;

private:
    void timerCallback() override;

    struct Scan;

    /** A folder that the last scan read (or found missing), with its stamp of that time. */
    struct ScannedFolder
    {
        juce::String path;
        bool exists = false;
        FolderReader::FolderStamp stamp;
    };

    juce::StringArray foldersToScan() const;
    bool isLastScanCurrent (const juce::StringArray& roots) const;
    void scanFolders (const juce::StringArray& roots);
    void tickCurrentItem();
    void scanRoot (const juce::String& rootPath, Scan& scan);
    void addFolderToMenu (juce::PopupMenu& parent, const juce::String& folderPath, int depth, Scan& scan);
    static bool hasPresetEntry (const juce::String& folderPath);
    bool rememberFolder (const juce::String& folderPath, Scan& scan);
    void selectByStep (int direction);
    /** Ticks and shows a chosen preset and announces it. */
    void choose (int itemId);
    void showName (const juce::String& name);
    static void menuFinished (int result, ComboboxSubmenu* browser);
    static juce::String resolvePresetPath (const juce::String& path);
    static void revealWithFileManager (const juce::File& folder);

    FolderProvider presetsFolderProvider;
    bool menuBuilt = false;
    bool modifiedMark = false;
    juce::String shownName;
    juce::Label nameLabel;
    juce::PopupMenu menu;
    juce::StringArray presetPaths;
    juce::String customRoot;
    juce::StringArray excludedFolders;
    bool hideEmptyFolders = false;
    juce::StringArray rootFolders;
    int nextItemId = 1;
    int tickedItemId = 0;
    int tickedAtLastBuild = 0;
    bool hasScan = false;
    juce::StringArray scannedRoots;
    std::vector<ScannedFolder> scannedFolders;
    juce::int64 scanStartNs = 0;
    int numScans = 0;

    /** What was ticked and shown before the first choice the owner has not answered yet. */
    struct Selection
    {
        int tickedItemId = 0;
        juce::String path, name;
    };
    Selection selectionBeforeChoice;
    bool isChoiceUnanswered = false;
    /** The path of the last choice answered as not loaded, until a selection or a deferred
        rebuild replaces it: the next step starts from there. */
    juce::String failedChoicePath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};
} // namespace tavrin
