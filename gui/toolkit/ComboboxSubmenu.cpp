#include "ComboboxSubmenu.h"

#include "LinkLauncher.h"
#include "TavrinTypefaces.h"

#include "Utf8Text.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>

namespace tavrin
{
namespace
{
constexpr juce::uint32 nameColour = 0xFFD2D2D2;
constexpr float nameFontHeight = 14.0f;
constexpr int deferredRebuildMs = 1000;

/** Entries in natural order of their names, ignoring case (so "9" comes before "10"). */
void sortByName (std::vector<FolderReader::Entry>& entries)
{
    std::stable_sort (entries.begin(), entries.end(), [] (const FolderReader::Entry& a, const FolderReader::Entry& b)
                      { return a.name.compareNatural (b.name, false) < 0; });
}

/** A file name without its extension, as juce::File gives it (".zbp" keeps its dot). */
juce::String withoutExtension (const juce::String& fileName)
{
    const auto lastDot = fileName.lastIndexOfChar ('.');
    return lastDot > 0 ? fileName.substring (0, lastDot) : fileName;
}

bool isPresetName (const juce::String& fileName)
{
    return fileName.endsWithIgnoreCase (ComboboxSubmenu::presetExtension);
}

/** The file name without extension of a path that need not be absolute or exist. */
juce::String nameOfPath (const juce::String& path)
{
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}

juce::int64 nowNs()
{
    // The clock that file modification times are taken from.
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

/** What one scan has left to spend, and the folders it has listed. */
struct ComboboxSubmenu::Scan
{
    int foldersLeft = maxFoldersPerScan;
    int presetsLeft = maxPresetsPerScan;
    std::set<std::pair<std::uint64_t, std::uint64_t>> listedFolders;
    /** The root being scanned, as given and as its real path. */
    juce::String root;
    std::string realRoot;
};

ComboboxSubmenu::ComboboxSubmenu (FolderProvider presetsFolder)
    : revealFolder (revealWithFileManager), presetsFolderProvider (std::move (presetsFolder))
{
    menu.setLookAndFeel (&getLookAndFeel());

    addAndMakeVisible (nameLabel);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setInterceptsMouseClicks (false, false);
    // The house face, carried by the font itself: JUCE asks only the default look-and-feel.
    nameLabel.setFont (TavrinTypefaces::makeFont (TavrinTypefaces::openSansRegular(), nameFontHeight));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (nameColour));

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    nameLabel.setLookAndFeel (nullptr);
    menu.setLookAndFeel (nullptr);
}

void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* newLookAndFeel)
{
    nameLabel.setLookAndFeel (newLookAndFeel);
    menu.setLookAndFeel (newLookAndFeel);
}

void ComboboxSubmenu::setLabelFont (const juce::Font& font)
{
    nameLabel.setFont (font);
    nameLabel.repaint();
}

juce::File ComboboxSubmenu::getRootFolder() const
{
    const auto path = customRoot.isNotEmpty() ? customRoot
                      : presetsFolderProvider ? presetsFolderProvider()
                                              : juce::String();
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void ComboboxSubmenu::rebuildMenu (bool deferred)
{
    if (deferred)
    {
        tickedItemId = -1;
        failedChoicePath.clear();
        startTimer (deferredRebuildMs);
        return;
    }

    stopTimer();
    const auto roots = foldersToScan();

    if (isLastScanCurrent (roots))
        tickCurrentItem();
    else
        scanFolders (roots);

    tickedAtLastBuild = tickedItemId;
    menuBuilt = true;
}

juce::StringArray ComboboxSubmenu::foldersToScan() const
{
    juce::StringArray roots;

    if (rootFolders.isEmpty())
    {
        const auto root = getRootFolder();

        if (root != juce::File())
            roots.add (root.getFullPathName());
    }
    else
    {
        for (const auto& path : rootFolders)
            if (juce::File::isAbsolutePath (path))
                roots.add (juce::File (path).getFullPathName());
    }

    return roots;
}

bool ComboboxSubmenu::isLastScanCurrent (const juce::StringArray& roots) const
{
    if (!hasScan || roots != scannedRoots)
        return false;

    for (const auto& folder : scannedFolders)
    {
        FolderReader::FolderStamp now;
        const auto exists = FolderReader::stampFolder (folder.path, now);

        if (exists != folder.exists || (exists && now != folder.stamp))
            return false;

        if (exists && folder.stamp.modifiedNs > scanStartNs - unsettledFolderNs)
            return false;
    }

    return true;
}

void ComboboxSubmenu::tickCurrentItem()
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.subMenu == nullptr && item.itemID >= 1 && item.itemID < nextItemId)
            item.isTicked = item.itemID == tickedItemId;
    }
}

void ComboboxSubmenu::scanFolders (const juce::StringArray& roots)
{
    ++numScans;
    menu.clear();
    presetPaths.clear();
    nextItemId = 1;
    scannedFolders.clear();
    scannedRoots = roots;
    scanStartNs = nowNs();

    Scan scan;

    for (const auto& root : roots)
        scanRoot (root, scan);

    menu.addSeparator();
    menu.addItem (openFolderItemId, juce::translate (openFolderText), true, false);
    hasScan = true;
}

bool ComboboxSubmenu::rememberFolder (const juce::String& folderPath, Scan& scan)
{
    // Every real folder is listed once, however many links lead to it, so a link to an
    // ancestor cannot recurse. A missing root is remembered too, so that making it is seen.
    ScannedFolder folder{folderPath, false, {}};
    folder.exists = FolderReader::stampFolder (folderPath, folder.stamp);

    if (!folder.exists)
    {
        scannedFolders.push_back (folder);
        return false;
    }

    if (scan.foldersLeft <= 0 || !scan.listedFolders.insert ({folder.stamp.device, folder.stamp.inode}).second)
        return false;

    --scan.foldersLeft;
    scannedFolders.push_back (folder);
    return true;
}

void ComboboxSubmenu::scanRoot (const juce::String& rootPath, Scan& scan)
{
    if (!rememberFolder (rootPath, scan))
        return;

    scan.root = rootPath;
    scan.realRoot = FolderReader::realPathOf (rootPath);

    if (!scan.realRoot.empty())
        addFolderToMenu (menu, rootPath, 1, scan);
}

void ComboboxSubmenu::addFolderToMenu (juce::PopupMenu& parent, const juce::String& folderPath, int depth, Scan& scan)
{
    std::vector<FolderReader::Entry> folders, presets;

    {
        FolderReader reader (folderPath);
        FolderReader::Entry entry;

        while (reader.next (entry))
        {
            if (entry.kind == FolderReader::Kind::folder)
                folders.push_back (entry);
            else if (entry.kind == FolderReader::Kind::file && isPresetName (entry.name))
                presets.push_back (entry);
        }
    }

    if (depth > maxScanDepth)
        folders.clear();

    sortByName (folders);
    sortByName (presets);

    // Sub-folders first, each as a sub-menu, depth first; then this folder's own presets.
    for (const auto& folder : folders)
    {
        auto path = folderPath + "/" + folder.name;

        if (folder.isLink)
        {
            // A link may lead anywhere (to "/" for one): only one into this root's own tree
            // is followed, and the folder it leads to takes its place, named from inside the
            // root so that no text is made of the real path's other parts.
            const auto realPath = FolderReader::realPathOf (path);

            if (!FolderReader::liesWithin (realPath, scan.realRoot))
                continue;

            auto inside = realPath.substr (scan.realRoot.size());

            if (scan.realRoot.back() == '/')
                inside.insert (0, "/");

            if (!isStrictUtf8 (inside.data(), inside.size()))
                continue;

            path = juce::File (scan.root + juce::String::fromUTF8 (inside.data(), (int) inside.size())).getFullPathName();
        }

        const auto name = path.fromLastOccurrenceOf ("/", false, false);

        if (!excludedFolders.isEmpty() && excludedFolders.contains (name))
            continue;

        if (!rememberFolder (path, scan))
            continue;

        if (hideEmptyFolders && !hasPresetEntry (path))
            continue;

        juce::PopupMenu subMenu;
        addFolderToMenu (subMenu, path, depth + 1, scan);
        parent.addSubMenu (name, std::move (subMenu), true);
    }

    for (const auto& preset : presets)
    {
        // Preset ids must stay below the folder item's id.
        if (scan.presetsLeft <= 0 || nextItemId >= openFolderItemId)
            return;

        parent.addItem (nextItemId, withoutExtension (preset.name), true, nextItemId == tickedItemId);
        presetPaths.add (folderPath + "/" + preset.name);
        ++nextItemId;
        --scan.presetsLeft;
    }
}

bool ComboboxSubmenu::hasPresetEntry (const juce::String& folderPath)
{
    FolderReader reader (folderPath);
    FolderReader::Entry entry;
    auto hasOne = false;

    while (!hasOne && reader.next (entry))
        hasOne = isPresetName (entry.name);

    return hasOne;
}

juce::String ComboboxSubmenu::resolvePresetPath (const juce::String& path)
{
    if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        return path;

    // A path written on another system may lead with a drive: it is tried without the drive,
    // with its backslashes as separators, and used only when that names an existing file.
    // Anywhere else ":" and "\" are ordinary characters of a Linux file name.
    if (path.length() > 2 && path[0] >= 'C' && path[0] <= 'Z' && path[1] == ':')
    {
        const auto stripped = path.substring (2).replaceCharacter ('\\', '/');

        if (juce::File::isAbsolutePath (stripped) && juce::File (stripped).existsAsFile())
            return stripped;
    }

    return path;
}

void ComboboxSubmenu::selectPreset (const juce::String& pathOrName, bool labelOnly, bool rebuildFirst)
{
    if (rebuildFirst)
        rebuildMenu (false);

    if (labelOnly)
    {
        showName (pathOrName);
        return;
    }

    failedChoicePath.clear();

    if (pathOrName == initPresetName)
    {
        // The built-in start state is no file of the menu.
        showName (initPresetName);
        tickedItemId = 0;
    }
    else
    {
        const auto path = resolvePresetPath (pathOrName);

        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        {
            showName (juce::File (path).getFileNameWithoutExtension());
            tickedItemId = presetPaths.indexOf (path) + 1;
        }
        else
        {
            showName (nameOfPath (path));
        }
    }

    if (!menuBuilt)
        rebuildMenu (false);
}

void ComboboxSubmenu::selectNext()
{
    selectByStep (1);
}

void ComboboxSubmenu::selectPrevious()
{
    selectByStep (-1);
}

void ComboboxSubmenu::selectByStep (int direction)
{
    // While a deferred rebuild is pending the list may still hold a deleted file.
    if (isTimerRunning() || nextItemId <= 1)
        return;

    // After a choice that did not load, the tick went back to the preset before it: the step
    // goes on from the one that failed, so that next and previous pass it.
    const auto failedId = failedChoicePath.isEmpty() ? 0 : presetPaths.indexOf (failedChoicePath) + 1;
    const auto fromId = failedId >= 1 ? failedId : tickedItemId;
    const auto lastId = nextItemId - 1;
    auto id = fromId < 1 ? (direction > 0 ? 1 : lastId) : fromId + direction;

    if (id > lastId)
        id = 1;
    else if (id < 1)
        id = lastId;

    choose (id);
}

void ComboboxSubmenu::handleMenuResult (int itemId)
{
    if (itemId == openFolderItemId)
    {
        if (revealFolder != nullptr)
            revealFolder (getRootFolder());

        return;
    }

    if (itemId < 1 || itemId >= nextItemId)
        return;

    choose (itemId);
}

void ComboboxSubmenu::choose (int itemId)
{
    // Choices that follow one another before the owner answers all go back together.
    if (!isChoiceUnanswered)
    {
        selectionBeforeChoice = {tickedItemId, getSelectedFilePath(), shownName};
        isChoiceUnanswered = true;
    }

    tickedItemId = itemId;
    selectPreset (getSelectedFilePath(), false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::settleChoice (bool wasLoaded)
{
    if (!isChoiceUnanswered)
        return;

    isChoiceUnanswered = false;

    if (wasLoaded)
        return;

    failedChoicePath = getSelectedFilePath();

    // The earlier preset is found by its path: the rescan of the choice may have renumbered it.
    const auto& before = selectionBeforeChoice;
    tickedItemId = before.path.isEmpty() ? before.tickedItemId : presetPaths.indexOf (before.path) + 1;
    showName (before.name);
}

juce::String ComboboxSubmenu::getSelectedFilePath() const
{
    if (tickedItemId >= 1 && tickedItemId < nextItemId)
        return presetPaths[tickedItemId - 1];

    return {};
}

void ComboboxSubmenu::setModifiedMark (bool isModified)
{
    modifiedMark = isModified;
    showName (shownName);
}

void ComboboxSubmenu::showName (const juce::String& name)
{
    shownName = name;
    nameLabel.setText (modifiedMark ? name + " *" : name, juce::dontSendNotification);
}

void ComboboxSubmenu::setHideEmptyFolders (bool shouldHide)
{
    hideEmptyFolders = shouldHide;
    hasScan = false;
}

void ComboboxSubmenu::setCustomRoot (const juce::String& folderPath)
{
    customRoot = folderPath;
    hasScan = false;
    rebuildMenu (false);
}

void ComboboxSubmenu::setRootFolders (const juce::StringArray& folderPaths)
{
    rootFolders = folderPaths;
    hasScan = false;
    rebuildMenu (false);
}

void ComboboxSubmenu::setExcludedFolders (const juce::StringArray& folderNames)
{
    excludedFolders = folderNames;
    hasScan = false;
    rebuildMenu (false);
}

void ComboboxSubmenu::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
    {
        onClick();
        return;
    }

    // The menu shows the tick of the moment, also after a selection made without a rescan.
    if (!menuBuilt || tickedAtLastBuild != tickedItemId || isTimerRunning())
        rebuildMenu (false);

    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (2)
                            .withStandardItemHeight (24),
                        juce::ModalCallbackFunction::forComponent (menuFinished, this));
}

void ComboboxSubmenu::menuFinished (int result, ComboboxSubmenu* browser)
{
    if (browser != nullptr && result != 0)
        browser->handleMenuResult (result);
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    menu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    nameLabel.setBounds (getLocalBounds());
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    rebuildMenu (false);
}

void ComboboxSubmenu::revealWithFileManager (const juce::File& folder)
{
    // The folder goes to the file manager as one argument, never through a shell.
    if (folder.isDirectory())
        LinkLauncher::startChildProcess ({"xdg-open", folder.getFullPathName()});
}
} // namespace tavrin
