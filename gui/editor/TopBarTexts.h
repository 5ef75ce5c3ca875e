#pragma once

/** The fixed texts of the top bar, its dialogs and the options menu. */
namespace TopBarTexts
{
constexpr const char* productName = "QUAVEL";

constexpr const char* prevPresetTitle = "Prev Preset";
constexpr const char* nextPresetTitle = "Next Preset";
constexpr const char* presetBoxTitle = "Preset Box";
constexpr const char* savePresetTitle = "Save Preset";
constexpr const char* deletePresetTitle = "Delete Preset";
constexpr const char* randomizerTitle = "Randomizer";
constexpr const char* notificationsTitle = "Notifications";
constexpr const char* optionsTitle = "Options";
constexpr const char* bypassTitle = "Bypass";

constexpr const char* joinDiscord = "Join our Discord server";
constexpr const char* followInstagram = "Follow us on Instagram";
constexpr const char* followBluesky = "Follow us on Bluesky";
constexpr const char* followFacebook = "Follow us on Facebook";
constexpr const char* watchYoutube = "Watch us on Youtube";

// Saving: the sub-folder of the presets folder that new presets go to, and the path parts
// that mark a preset the user should not overwrite in place (its copy goes to that folder).
constexpr const char* saveFolderName = "User";
constexpr const char* factoryFolderMark = "/factory/";
constexpr const char* factoryPresetsFolderMark = "/factory presets/";
constexpr const char* saveDialogTitle = "Save Preset";
constexpr const char* presetFilePattern = "*.zbp";
constexpr const char* presetExtension = ".zbp";
constexpr const char* saveErrorTitle = "The preset could not be saved";
constexpr const char* replaceTitle = "Replace Preset";
constexpr const char* replaceQuestion = "A preset with this name exists already. Replace ";
constexpr const char* unusableReplyText = "The save dialog gave a name that is not valid UTF-8 text. Please choose another name.";
// A desktop dialog that fails: a name is asked for in the editor instead.
constexpr const char* saveDialogErrorTitle = "The save dialog could not be used";
constexpr const char* saveDialogFailedText = "The desktop's save dialog ended with an error. Please enter the preset's name here instead.";
constexpr const char* saveDialogNotStartedText = "The desktop's save dialog could not be started. Please enter the preset's name here instead.";
// Saving without a desktop dialog: the preset's name is asked for.
constexpr const char* enterNameMessage = "Name of the new preset:";
constexpr const char* saveButtonText = "Save";
constexpr const char* noFolderText = "There is no presets folder: the home folder is not set or cannot be used.";
constexpr const char* unusableNameText = "A preset name must not be empty, \".\" or \"..\", hold a \"/\" or a control character, or be too long.";

constexpr const char* loadErrorTitle = "The preset could not be loaded";
constexpr const char* loadErrorText = "The file is missing, empty, damaged or not a Quavel preset, so nothing was changed: ";

constexpr const char* deleteQuestion = "Are you sure you want to delete ";
constexpr const char* deleteErrorTitle = "The preset could not be deleted";
constexpr const char* deleteErrorText = "It could not be moved to the trash, so it was kept: ";

// The notifications panel's row when there is nothing to show, and while switched off. The
// extra text picks the row's blank-face icon, so it is one no news identifier would carry.
constexpr const char* noNewsTitle = "No news";
constexpr const char* noNewsText = "You are up to date.";
constexpr const char* newsOffTitle = "Notifications are off";
constexpr const char* newsOffText = "Switch them on in the options menu.";
constexpr const char* blankRowExtra = "zb-no-news-row";
constexpr const char* noLink = "#";

// Options menu.
constexpr const char* oversampling = "Oversampling";
constexpr const char* oversamplingOff = "Off";
constexpr const char* oversamplingFactors[] = {"2x", "4x", "8x", "16x"};
constexpr const char* clipboard = "Clipboard";
constexpr const char* copyState = "Copy settings";
constexpr const char* pasteState = "Paste settings";
constexpr const char* showNotifications = "Show notifications";
constexpr const char* leftHandedMouse = "Left-handed mouse";
constexpr const char* openGl = "Draw with OpenGL";
constexpr const char* graphics = "Graphics";
constexpr const char* brightness = "Brightness";
constexpr const char* contrast = "Contrast";
constexpr const char* resetGraphics = "Reset";
constexpr const char* windowSize = "Window size";
constexpr const char* windowSizes[] = {"Small (75%)", "Normal (100%)", "Large (125%)"};
constexpr const char* webPage = "Visit the Quavel web page";
constexpr const char* about = "About Quavel";
} // namespace TopBarTexts
