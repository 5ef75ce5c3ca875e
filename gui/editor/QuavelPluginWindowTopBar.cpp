#include "QuavelPluginWindow.h"

#include "ExternalAddresses.h"
#include "FolderReader.h"
#include "Quavel.h"
#include "SharedData.h"
#include "StateKeys.h"
#include "TopBarTexts.h"

#include <BinaryData.h>

#include <cstring>

namespace
{
constexpr PanelLayout::Rect presetGroup{"presetTopBox", 145, 9, 232, 29};
constexpr PanelLayout::Rect settingsGroup{"settingsTopBox", 379, 9, 92, 29};
// The logo has no component ID: as a drawable its bounds are those of its artwork, not of this area.
constexpr PanelLayout::Rect logoArea{"logo", 5, 5, 35, 35};
constexpr PanelLayout::Rect productNameArea{"pluginName", 39, -1, 150, 46};
constexpr PanelLayout::Rect linksArea{"linksButton", 0, 0, 185, 46};
constexpr PanelLayout::Rect presetBrowserArea{"presetBrowser", 168, 10, 112, 25};
constexpr PanelLayout::Rect badgeArea{"notificationBadge", 396, 10, 10, 20};
constexpr juce::Point<int> badgeSize{11, 16};
/** The notifications panel hangs from this point right of the bell's top. */
constexpr juce::Point<int> bellAnchorOffset{19, 3};
constexpr juce::Point<int> prevPosition{147, 10};
constexpr juce::Point<int> nextPosition{147, 24};
constexpr juce::Point<int> savePosition{281, 10};
constexpr juce::Point<int> deletePosition{313, 10};
constexpr juce::Point<int> randomizerPosition{345, 10};
constexpr juce::Point<int> bellPosition{384, 13};
constexpr juce::Point<int> optionsPosition{414, 13};
constexpr juce::Point<int> bypassPosition{444, 13};
constexpr juce::uint32 topBarText = 0xFFD2D2D2;
constexpr juce::uint32 linksIconColour = 0xFF202020;
constexpr int linksItemHeight = 24;

/** The links menu in order; a null address is the separator. */
struct LinkItem
{
    const char* text;
    const char* icon;
    const char* address;
};
constexpr LinkItem linkItems[] = {
    {ExternalAddresses::makerSiteText, "zembrotlogo_svg", ExternalAddresses::makerSite},
    {nullptr, nullptr, nullptr},
    {TopBarTexts::joinDiscord, "discord_svg", ExternalAddresses::discord},
    {TopBarTexts::followInstagram, "instagram_svg", ExternalAddresses::instagram},
    {TopBarTexts::followBluesky, "twitter_svg", ExternalAddresses::bluesky},
    {TopBarTexts::followFacebook, "facebook_svg", ExternalAddresses::facebook},
    {TopBarTexts::watchYoutube, "youtube_svg", ExternalAddresses::youtube},
};

/** An embedded SVG as a drawable with its black replaced, or null when it is missing. */
std::unique_ptr<juce::Drawable> makeIcon (const char* resourceName, juce::uint32 colour)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr)
        return nullptr;

    auto drawable = juce::Drawable::createFromImageData (data, (size_t) size);

    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, juce::Colour (colour));

    return drawable;
}

constexpr juce::uint32 groupFill = 0xFF232323;
constexpr juce::uint32 groupOutline = 0xFF0A0A0B;
constexpr juce::uint32 groupLowerOutline = 0xFF333535;
constexpr float groupLowerOutlineAlpha = 0.7f;

void setUpGroupBox (juce::Component& parent, tavrin::TavrinTopBox& box, const PanelLayout::Rect& rect)
{
    parent.addAndMakeVisible (box);
    box.setComponentID (rect.name);
    box.setBounds (rect.bounds());
    box.fillColour = juce::Colour (groupFill);
    box.outlineColour = juce::Colour (groupOutline);
    box.lowerOutlineColour = juce::Colour (groupLowerOutline).withAlpha (groupLowerOutlineAlpha);
    box.repaint();
}
} // namespace

void setUpButtonAtHalfScale (tavrin::TavrinButton& button)
{
    button.imageScale = 2;
    button.setSize (button.imageWidth / 2, button.imageHeight / 2);
    button.attachLockIcon();
}

void QuavelPluginWindow::loadImages()
{
    // In the order of topBarImages' indices: each icon's on (down) image, then its off image.
    static constexpr std::array<const char*, 16> names{
        "prev_on_2x_png", "prev_off_2x_png", "next_on_2x_png", "next_off_2x_png",
        "save_on_2x_png", "save_off_2x_png", "delete_on_2x_png", "delete_off_2x_png",
        "random_on_2x_png", "random_off_2x_png", "bell_on_2x_png", "bell_off_2x_png",
        "more_on_2x_png", "more_off_2x_png", "bypass_on_2x_png", "bypass_off_2x_png"};

    for (size_t i = 0; i < names.size(); ++i)
    {
        int size = 0;

        if (const auto* data = BinaryData::getNamedResource (names[i], size))
            topBarImages[i] = juce::ImageCache::getFromMemory (data, size);
    }
}

void QuavelPluginWindow::initTopBar()
{
    knobs.clear();
    buttons.clear();
    boxes.clear();
    frontComponents.clear();
    circuitComponents.clear();

    // Every build takes the store's current images; a later pass swaps in a new set.
    panelImages = processor->sharedData->getImages();
    const auto& images = *panelImages;
    const auto setUpBackground = [this] (juce::ImageComponent& background, const juce::Image& image, const char* name, bool visible)
    {
        addChildComponent (background);
        background.setComponentID (name);
        background.setVisible (visible);
        background.setImage (image, juce::RectanglePlacement::stretchToFit);
        background.setBounds (getLocalBounds());
        background.setInterceptsMouseClicks (false, false);
    };
    frontComponents.add (&frontBackground);
    setUpBackground (frontBackground, images.bgUi, "frontBackground", true);
    circuitComponents.add (&circuitBackground);
    setUpBackground (circuitBackground, images.bgInside, "circuitBackground", false);

    logo = makeIcon ("zembrotlogo_svg", topBarText);

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setTransformToFit (logoArea.bounds().toFloat(), juce::RectanglePlacement::centred);
    }

    addAndMakeVisible (productNameLabel);
    productNameLabel.setName (productNameArea.name);
    productNameLabel.setComponentID (productNameArea.name);
    productNameLabel.setBounds (productNameArea.bounds());
    productNameLabel.setJustificationType (juce::Justification::left);
    productNameLabel.setInterceptsMouseClicks (false, false);
    productNameLabel.setText (TopBarTexts::productName, juce::dontSendNotification);
    productNameLabel.setColour (juce::Label::textColourId, juce::Colour (topBarText));
    productNameLabel.removeMouseListener (this);
    productNameLabel.addMouseListener (this, true);

    addAndMakeVisible (linksButton);
    linksButton.setComponentID (linksArea.name);
    linksButton.setBounds (linksArea.bounds());
    linksButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    linksButton.onClick = [this]
    { showLinksMenu(); };

    setUpGroupBox (*this, presetTopBox, presetGroup);

    const auto setUpPushButton = [this] (tavrin::TavrinButton& button, const char* id, size_t offImage, size_t onImage, juce::Point<int> position, const char* title, std::function<void()> action)
    {
        addAndMakeVisible (button);
        button.setComponentID (id);
        button.setUpPushButton (topBarImages[offImage], topBarImages[onImage], position.x, position.y, this);
        setUpButtonAtHalfScale (button);
        button.setTitle (title);
        button.onClick = std::move (action);
    };
    setUpPushButton (prevPresetButton, "prevPresetButton", TopBarImage::prevOff, TopBarImage::prevOn, prevPosition, TopBarTexts::prevPresetTitle, [this]
                     { presetBrowser.selectPrevious(); });
    setUpPushButton (nextPresetButton, "nextPresetButton", TopBarImage::nextOff, TopBarImage::nextOn, nextPosition, TopBarTexts::nextPresetTitle, [this]
                     { presetBrowser.selectNext(); });

    addAndMakeVisible (presetBrowser);
    presetBrowser.setComponentID (presetBrowserArea.name);
    presetBrowser.setBounds (presetBrowserArea.bounds());
    presetBrowser.addChangeListener (this);
    presetBrowser.selectPreset (processor->getPresetName(), false, true);
    presetBrowser.setTitle (TopBarTexts::presetBoxTitle);
    presetBrowser.setMenuLookAndFeel (processor->lookAndFeel.get());

    setUpPushButton (savePresetButton, "savePresetButton", TopBarImage::saveOff, TopBarImage::saveOn, savePosition, TopBarTexts::savePresetTitle, [this]
                     { savePreset(); });
    setUpPushButton (deletePresetButton, "deletePresetButton", TopBarImage::deleteOff, TopBarImage::deleteOn, deletePosition, TopBarTexts::deletePresetTitle, [this]
                     { deletePreset(); });
    setUpPushButton (randomizerButton, "randomizerButton", TopBarImage::randomOff, TopBarImage::randomOn, randomizerPosition, TopBarTexts::randomizerTitle, [this]
                     { randomizeControls(); });

    setUpGroupBox (*this, settingsTopBox, settingsGroup);

    setUpPushButton (notificationsButton, "notificationsButton", TopBarImage::bellOff, TopBarImage::bellOn, bellPosition, TopBarTexts::notificationsTitle, [this]
                     { showNotifications(); });
    notificationsButton.setClickingTogglesState (true);

    addAndMakeVisible (notificationBadge);
    notificationBadge.setComponentID (badgeArea.name);
    notificationBadge.setBounds (badgeArea.bounds());
    notificationBadge.setSize (badgeSize.x, badgeSize.y);
    notificationBadge.count = processor->notifications.getNumUnread();
    notificationBadge.repaint();
    // The notifications panel hangs from the bell: its right edge at 403, its top at 40.
    notificationWindow.setAnchor (bellPosition.x + 19, bellPosition.y + 3);

    notificationWindow.setAnchor (bellPosition.x + bellAnchorOffset.x, bellPosition.y + bellAnchorOffset.y);

    setUpPushButton (optionsButton, "optionsButton", TopBarImage::moreOff, TopBarImage::moreOn, optionsPosition, TopBarTexts::optionsTitle, [this]
                     { showOptionsMenu(); });

    // The bypass switch is never locked by a menu and always counts as locked, so a preset or
    // the randomizer never changes it and "DSPBypass" is always in the processor's locked list.
    buttons.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.setComponentID ("bypassButton");
    bypassButton.setUpToggle (processor->dspBypassParam, topBarImages[TopBarImage::bypassOff], topBarImages[TopBarImage::bypassOn], bypassPosition.x, bypassPosition.y);
    bypassButton.addListeners (this, nullptr);
    bypassButton.lockable = false;
    bypassButton.locked = true;
    bypassButton.lockIcon.setVisible (false);
    setUpButtonAtHalfScale (bypassButton);
    bypassButton.setTitle (TopBarTexts::bypassTitle);

    linksMenu.clear();

    for (const auto& link : linkItems)
    {
        if (link.address == nullptr)
        {
            linksMenu.addSeparator();
            continue;
        }

        juce::PopupMenu::Item item (link.text);
        item.setImage (makeIcon (link.icon, linksIconColour));
        item.setAction ([this, address = juce::String (link.address)]
                        { linkLauncher.open (address); });
        linksMenu.addItem (std::move (item));
    }
}

void QuavelPluginWindow::showLinksMenu()
{
    linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&linksButton).withStandardItemHeight (linksItemHeight));
}

void QuavelPluginWindow::showOptionsMenu()
{
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

// ---- Presets ----

void QuavelPluginWindow::savePreset()
{
    const juce::File presetsFolder (settings.presetsFolder());
    const auto saveFolder = presetsFolder.getChildFile (TopBarTexts::saveFolderName);

    // Without a data folder (no usable home) the empty path's child would be "/User".
    if (presetsFolder != juce::File())
        saveFolder.createDirectory();

    // With nothing selected the dialog opens in the presets folder; a preset of a folder the
    // user should not overwrite is offered as a copy in the save folder.
    const auto selectedPath = presetBrowser.getSelectedFilePath();
    auto initialFile = presetsFolder;

    if (selectedPath.isNotEmpty())
    {
        const auto lowerPath = selectedPath.toLowerCase();
        const juce::File selected (selectedPath);
        const bool isProtected = lowerPath.contains (TopBarTexts::factoryFolderMark) || lowerPath.contains (TopBarTexts::factoryPresetsFolderMark);
        initialFile = isProtected ? saveFolder.getChildFile (selected.getFileName()) : selected;
    }

    // Without a desktop dialog JUCE would show its own file browser, which lists folders
    // through a reader that overflows on names that are not UTF-8: a name is asked for instead.
    if (!hasDesktopSaveDialog())
    {
        askForPresetName (initialFile);
        return;
    }

    juce::Component::SafePointer<QuavelPluginWindow> safeThis (this);
    chooseSaveFile (initialFile, [safeThis] (const juce::File& chosen)
                    {
                        if (auto* window = safeThis.getComponent())
                            window->handleSaveResult (chosen); });
}

void QuavelPluginWindow::launchSaveChooser (const juce::File& initialFile, std::function<void (const juce::File&)> onChosen)
{
    using Answer = tavrin::DesktopSaveDialog::Answer;

    // The dialog is a member: once the window is gone it has ended and calls nothing. A program
    // that fails (the host's libraries can break it) is no cancel: the preset can still be saved.
    const auto isShown = saveDialog.launch (TopBarTexts::saveDialogTitle, initialFile, TopBarTexts::presetFilePattern, [this, initialFile, onChosen = std::move (onChosen)] (const juce::File& chosen, Answer answer)
                                            {
                                                if (answer == Answer::unusableReply)
                                                    showErrorBox (TopBarTexts::saveErrorTitle, TopBarTexts::unusableReplyText, {});
                                                else if (answer == Answer::failed)
                                                    saveWithoutTheDialog (initialFile, TopBarTexts::saveDialogFailedText);
                                                else
                                                    onChosen (chosen); });

    if (!isShown)
        saveWithoutTheDialog (initialFile, TopBarTexts::saveDialogNotStartedText);
}

void QuavelPluginWindow::saveWithoutTheDialog (const juce::File& initialFile, const juce::String& why)
{
    // The name box opens once the message is dismissed, so that it is not read under it.
    juce::Component::SafePointer<QuavelPluginWindow> safeThis (this);
    showErrorBox (TopBarTexts::saveDialogErrorTitle, why, [safeThis, initialFile]
                  {
                      if (auto* window = safeThis.getComponent())
                          window->askForPresetName (initialFile); });
}

void QuavelPluginWindow::keepOpenBox (juce::Component::SafePointer<juce::Component> box)
{
    openBoxes.removeIf ([] (const auto& open)
                        { return open == nullptr; });
    openBoxes.add (box);
}

void QuavelPluginWindow::askForPresetName (const juce::File& initialFile)
{
    // The preset goes where the dialog would have opened: the folder of the selected preset
    // (or of its copy), else the presets folder; the selected preset's name is offered.
    const auto isFolder = initialFile.isDirectory();
    const auto folder = isFolder ? initialFile : initialFile.getParentDirectory();
    const auto initialName = isFolder ? juce::String() : initialFile.getFileNameWithoutExtension();

    tavrin::Dialogs::close (nameEntryBox);

    juce::Component::SafePointer<QuavelPluginWindow> safeThis (this);
    nameEntryBox = tavrin::Dialogs::enterText (this, TopBarTexts::saveDialogTitle, TopBarTexts::enterNameMessage, initialName, TopBarTexts::saveButtonText, [safeThis, folder] (const juce::String& typedName)
                                               {
                                                   if (auto* window = safeThis.getComponent())
                                                       window->saveUnderEnteredName (folder, typedName); });
}

void QuavelPluginWindow::saveUnderEnteredName (const juce::File& folder, const juce::String& typedName)
{
    const auto hasExtension = typedName.endsWithIgnoreCase (TopBarTexts::presetExtension);
    const auto fileName = hasExtension ? typedName : typedName + TopBarTexts::presetExtension;
    const auto stem = fileName.dropLastCharacters ((int) std::strlen (TopBarTexts::presetExtension));

    // The name becomes one file in that folder, never a path, and only as strict UTF-8.
    if (!FolderReader::isUsableName (typedName) || !FolderReader::isUsableName (fileName) || stem.trim().isEmpty())
    {
        showErrorBox (TopBarTexts::saveErrorTitle, TopBarTexts::unusableNameText, {});
        return;
    }

    // No folder to save in (no data folder and no preset selected): nothing is written at "/".
    if (folder == juce::File())
    {
        showErrorBox (TopBarTexts::saveErrorTitle, TopBarTexts::noFolderText, {});
        return;
    }

    writeNewPreset (juce::File (folder.getFullPathName() + "/" + fileName), stem);
}

void QuavelPluginWindow::handleSaveResult (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return;

    // The dialog itself asked before it answered with a name that a file had.
    if (chosen.getFileName().endsWithIgnoreCase (TopBarTexts::presetExtension))
    {
        writePreset (chosen);
        return;
    }

    // Only ".zbp" files are listed: a name typed without it gets it. The dialog asked about
    // overwriting the name as typed, so a file that the extension makes clash is asked about here.
    const auto file = chosen.getSiblingFile (chosen.getFileName() + TopBarTexts::presetExtension);
    writeNewPreset (file, file.getFileNameWithoutExtension());
}

void QuavelPluginWindow::writePreset (const juce::File& file)
{
    const auto result = processor->savePresetFile (file);

    if (result.failed())
    {
        showErrorBox (TopBarTexts::saveErrorTitle, result.getErrorMessage(), {});
        return;
    }

    showSavedPreset (file);
}

void QuavelPluginWindow::writeNewPreset (const juce::File& file, const juce::String& shownName)
{
    // Whether the name is free is decided as the file takes it, in one step: a file that
    // appeared after any look at the folder (another instance saving the same name) is asked
    // about, never replaced.
    const auto outcome = processor->saveNewPresetFile (file);

    if (outcome == Quavel::NewPresetSave::nameTaken)
    {
        confirm (TopBarTexts::replaceTitle, TopBarTexts::replaceQuestion + shownName + "?", [this, file]
                 { writePreset (file); });
        return;
    }

    if (outcome == Quavel::NewPresetSave::failed)
    {
        showErrorBox (TopBarTexts::saveErrorTitle, StateKeys::saveErrorText, {});
        return;
    }

    showSavedPreset (file);
}

void QuavelPluginWindow::showSavedPreset (const juce::File& file)
{
    presetBrowser.selectPreset (file.getFullPathName(), false, true);
    processor->setPresetName (file.getFullPathName());
}

void QuavelPluginWindow::deletePreset()
{
    const auto selectedPath = presetBrowser.getSelectedFilePath();

    if (selectedPath.isEmpty())
        return;

    // The file is fixed now: whatever is selected by the time the user answers, this one goes.
    const juce::File file (selectedPath);
    confirm (TopBarTexts::deletePresetTitle, TopBarTexts::deleteQuestion + file.getFileNameWithoutExtension() + "?", [this, file]
             {
                 if (file.existsAsFile() && !moveToTrash (file))
                 {
                     showErrorBox (TopBarTexts::deleteErrorTitle, TopBarTexts::deleteErrorText + file.getFullPathName(), {});
                     return;
                 }

                 presetBrowser.rebuildMenu (true); });
}

void QuavelPluginWindow::randomizeControls()
{
    // Every knob takes part, locked or not: a knob's lock guards it against preset loads, and
    // the knob marks itself random-lockable only so that its menu can offer the lock.
    for (auto* knob : knobs)
    {
        const auto value = std::floor (random.nextFloat() * 100.0f) / 100.0f;
        knob->setValueAndText (value, juce::sendNotificationSync);
    }

    for (auto* button : buttons)
    {
        if (button == &noiseSwitch || button->locked)
            continue;

        button->setToggleState (random.nextBool(), juce::sendNotification);
    }
}

// ---- Notifications ----

juce::Array<tavrin::NotificationRecord> QuavelPluginWindow::notificationRowsToShow()
{
    // Another instance may have switched notifications since this one started.
    settings.loadGlobalSettings (false);

    if (!settings.getGlobalBool (SettingsKeys::pn1, true))
    {
        juce::Array<tavrin::NotificationRecord> rows;
        rows.add ({TopBarTexts::newsOffTitle, TopBarTexts::newsOffText, TopBarTexts::noLink, TopBarTexts::blankRowExtra});
        return rows;
    }

    auto rows = processor->notifications.getNotifications();

    if (rows.isEmpty())
        rows.add ({TopBarTexts::noNewsTitle, TopBarTexts::noNewsText, TopBarTexts::noLink, TopBarTexts::blankRowExtra});

    return rows;
}

void QuavelPluginWindow::showNotifications()
{
    showNotificationRows (notificationRowsToShow());

    // Switched off, the panel shows only why, and the unread notice stays unread.
    if (settings.getGlobalBool (SettingsKeys::pn1, true))
    {
        notificationBadge.setSize (badgeSize.x, badgeSize.y);
        notificationBadge.count = 0;
        notificationBadge.repaint();
        processor->notifications.markAsRead();
    }
}

void QuavelPluginWindow::refreshTopBarState()
{
    // The bell stays lit exactly while its panel is open, whatever clicks happened.
    notificationsButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);
}
