#include "ComboboxSubmenu.h"

#include "LinkLauncher.h"
#include "TavrinTypefaces.h"

#include <algorithm>
#include <filesystem>

namespace tavrin
{
namespace
{
constexpr juce::uint32 nameColour = 0xFFD2D2D2;
constexpr float nameFontHeight = 14.0f;
constexpr int deferredRebuildMs = 1000;

/** Files in natural order of their names, ignoring case (so "9" comes before "10"). */
void sortByName (juce::Array<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return a.getFileName().compareNatural (b.getFileName(), false) < 0; });
}

/** The real path of a folder (links resolved at every level), empty when it has none. */
juce::String realPathOf (const juce::File& folder)
{
    std::error_code error;
    const auto real = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? juce::String() : juce::String (real.string());
}

/** The file name without extension of a path that need not be absolute or exist. */
juce::String nameOfPath (const juce::String& path)
{
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
    return fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
}
} // namespace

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
        startTimer (deferredRebuildMs);
        return;
    }

    stopTimer();
    menu.clear();
    presetPaths.clear();
    nextItemId = 1;

    // Every real folder is scanned once, however many links lead to it, so a link to an
    // ancestor cannot recurse.
    juce::StringArray visitedRealPaths;

    if (rootFolders.isEmpty())
    {
        scanRoot (getRootFolder(), visitedRealPaths);
    }
    else
    {
        for (const auto& path : rootFolders)
            if (juce::File::isAbsolutePath (path))
                scanRoot (juce::File (path), visitedRealPaths);
    }

    menu.addSeparator();
    menu.addItem (openFolderItemId, juce::translate (openFolderText), true, false);
    tickedAtLastBuild = tickedItemId;
    menuBuilt = true;
}

void ComboboxSubmenu::scanRoot (const juce::File& folder, juce::StringArray& visitedRealPaths)
{
    const auto realPath = realPathOf (folder);

    if (realPath.isEmpty() || visitedRealPaths.contains (realPath) || !folder.isDirectory())
        return;

    visitedRealPaths.add (realPath);
    addFolderToMenu (menu, folder, 1, visitedRealPaths);
    addPresetFiles (menu, folder);
}

void ComboboxSubmenu::addFolderToMenu (juce::PopupMenu& parent, const juce::File& folder, int depth, juce::StringArray& visitedRealPaths)
{
    if (depth > maxScanDepth)
        return;

    auto entries = folder.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortByName (entries);

    for (auto entry : entries)
    {
        if (entry.isSymbolicLink() && entry.getLinkedTarget().isDirectory())
            entry = entry.getLinkedTarget();

        if (!entry.isDirectory())
            continue;

        if (!excludedFolders.isEmpty() && excludedFolders.contains (entry.getFileName()))
            continue;

        if (hideEmptyFolders && entry.findChildFiles (juce::File::findFilesAndDirectories, false, presetPattern).isEmpty())
            continue;

        const auto realPath = realPathOf (entry);

        if (realPath.isEmpty() || visitedRealPaths.contains (realPath))
            continue;

        visitedRealPaths.add (realPath);

        juce::PopupMenu subMenu;
        addFolderToMenu (subMenu, entry, depth + 1, visitedRealPaths);
        addPresetFiles (subMenu, entry);
        parent.addSubMenu (entry.getFileName(), subMenu, true);
    }
}

void ComboboxSubmenu::addPresetFiles (juce::PopupMenu& target, const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, presetPattern, juce::File::FollowSymlinks::yes);
    sortByName (files);

    for (const auto& file : files)
    {
        // Preset ids must stay below the folder item's id.
        if (nextItemId >= openFolderItemId)
            return;

        target.addItem (nextItemId, file.getFileNameWithoutExtension(), true, nextItemId == tickedItemId);
        presetPaths.add (file.getFullPathName());
        ++nextItemId;
    }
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

    const auto lastId = nextItemId - 1;
    auto id = tickedItemId < 1 ? (direction > 0 ? 1 : lastId) : tickedItemId + direction;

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
}

void ComboboxSubmenu::setCustomRoot (const juce::String& folderPath)
{
    customRoot = folderPath;
    rebuildMenu (false);
}

void ComboboxSubmenu::setRootFolders (const juce::StringArray& folderPaths)
{
    rootFolders = folderPaths;
    rebuildMenu (false);
}

void ComboboxSubmenu::setExcludedFolders (const juce::StringArray& folderNames)
{
    excludedFolders = folderNames;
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
