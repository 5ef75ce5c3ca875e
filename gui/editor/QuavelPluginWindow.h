#pragma once

#include "PanelLayout.h"
#include "SettingsStore.h"
#include "SharedData.h"
#include "SwitchSideLabel.h"

#include "ClickArea.h"
#include "LoadingOverlay.h"
#include "TavrinBox.h"
#include "TavrinButton.h"
#include "TavrinKnob.h"
#include "TavrinLabel.h"
#include "LabelFontLookAndFeel.h"
#include "TavrinTypefaces.h"
#include "WidgetMessages.h"
#include "TavrinTopBox.h"
#include "TavrinTopNotificationAmount.h"
#include "ComboboxSubmenu.h"
#include "Dialogs.h"
#include "DesktopSaveDialog.h"
#include "LinkLauncher.h"
#include "DesktopTrash.h"
#include "NotificationRecord.h"
#include "NotificationWindow.h"
#include "AboutWindow.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <map>
#include <vector>
#include <memory>

class Quavel;
class QuavelEditor;

/** Image scale 2 and half the image's size at its position; the hidden lock icon goes to the
    button's parent at (x + 2, y + 2), or into the button when it has none. */
void setUpButtonAtHalfScale (tavrin::TavrinButton& button);

/** Indices of QuavelPluginWindow::topBarImages. */
namespace TopBarImage
{
constexpr size_t prevOn = 0, prevOff = 1, nextOn = 2, nextOff = 3, saveOn = 4, saveOff = 5, deleteOn = 6, deleteOff = 7,
                 randomOn = 8, randomOff = 9, bellOn = 10, bellOff = 11, moreOn = 12, moreOff = 13, bypassOn = 14, bypassOff = 15;
} // namespace TopBarImage

/**
    The whole 480 x 595 panel in design units: top bar, both views, their widgets, labels and
    plates. It listens to every widget, turns widget actions into parameter gestures and keeps
    the widgets in step with the processor through a 55 ms refresh. Message thread only.

    The top bar's own controls (initTopBar's buttons, browser and menus) and the options menu
    are built in QuavelPluginWindowTopBar.cpp and QuavelPluginWindowOptionsMenu.cpp.
*/
class QuavelPluginWindow : public juce::Component,
                           public juce::MultiTimer,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public juce::ChangeListener,
                           public juce::ActionListener,
                           public juce::OpenGLRenderer
{
public:
    QuavelPluginWindow (Quavel& processor, QuavelEditor& editor);
    ~QuavelPluginWindow() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    void newOpenGLContextCreated() override {}
    void openGLContextClosing() override {}
    void renderOpenGL() override {}

    void timerCallback (int timerID) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void actionListenerCallback (const juce::String& message) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** Re-derives the panel images with the processor's brightness and contrast behind the
        loading overlay, then rebuilds the top bar and the panel on the message thread. */
    void updateGraphics();
    /** The top bar and the panel built again from the store's current images. */
    void rebuild();

    // Builders, in the order the constructor runs them.
    void loadImages();
    void initTopBar();
    void initUI();
    void initMorePopupMenu();

    /** Applies the view and the "Noise" switch to the two view lists. */
    void refreshViewVisibility();
    /** Recolours the switch labels whose source changed since the last call, or all. */
    void refreshLabelColours (bool force);
    /** Rewrites the processor's locked list from the widgets' lock flags. */
    void collectLockedParameters();
    /** Sets every widget's lock flag to exactly what the processor's list says. */
    void applyLockedParameters();

    /** The view change of the FRONT/CIRCUIT labels and the view switch. */
    void setCircuitView (bool shouldShowCircuit);

    /** Loads a preset file (honouring the locks) and brings every widget and label up to date;
        false when the file held no preset (nothing but the widgets' refresh happened). */
    bool loadPresetAndRefresh (const juce::String& fullPath);

    static constexpr int refreshTimerId = 0;
    /** Fires when a knob press has been held for the double-click time (pressedParameter). */
    static constexpr int pressHoldTimerId = 2;
    static constexpr int overlayFrameMs = 350;
    static constexpr int notificationPanelWidth = 300;

    /** The plate labels' look-and-feel: the embedded typewriter face for every font, also as
        its default sans-serif typeface. */
    class CustomLabelFontLookAndFeel : public tavrin::LabelFontLookAndFeel
    {
    public:
        CustomLabelFontLookAndFeel() { setDefaultSansSerifTypeface (tavrin::TavrinTypefaces::typewriter()); }
    };

    juce::OpenGLContext openGLContext;
    tavrin::LoadingOverlay loadingOverlay;
    // The about and notification panels go into overlayPanels, in that order, before the
    // loading overlay.
    AboutWindow aboutWindow;
    tavrin::NotificationWindow notificationWindow{notificationPanelWidth};

    /** The full-window panels above the controls, lowest first; the constructor adds each as
        a hidden child covering the window, and a rebuild brings them back above the new labels. */
    juce::Array<juce::Component*> overlayPanels;

    juce::ImageComponent frontBackground, circuitBackground;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    std::array<juce::Image, 16> topBarImages;
    juce::Label productNameLabel;
    std::unique_ptr<juce::Drawable> logo;
    tavrin::TavrinTopBox presetTopBox, settingsTopBox;
    // notificationBadge and presetBrowser belong to the top bar's builder.
    tavrin::TavrinButton linksButton, prevPresetButton, nextPresetButton, savePresetButton, deletePresetButton,
        randomizerButton, notificationsButton, optionsButton, bypassButton;

    juce::Array<tavrin::TavrinKnob*> knobs;
    tavrin::TavrinKnob frontFrequencyKnob{""}, inputKnob{""}, outputKnob{""}, mixKnob{""}, artefactsKnob{""},
        circuitFrequencyKnob{""}, impedanceKnob{""}, noiseVolumeKnob{""};
    std::array<tavrin::TavrinKnob, PanelLayout::numBands> bandKnobs;
    juce::Array<tavrin::TavrinButton*> buttons;
    tavrin::TavrinButton viewSwitch, softClipSwitch, noiseSwitch, bandBypassSwitch;
    tavrin::TavrinBox oversamplingBox;
    tavrin::TavrinButton oversamplingSwitch;
    juce::Array<juce::Component*> frontComponents, circuitComponents;
    juce::ImageComponent impedancePlate, bandOnePlate, noiseVolumePlate, bandBypassPlate;
    CustomLabelFontLookAndFeel labelLookAndFeel;
    juce::OwnedArray<TavrinLabel> captionLabels, smallCaptionLabels, plateLabels, switchLabels;
    TavrinLabel* softClipOffLabel = nullptr;
    TavrinLabel* softClipOnLabel = nullptr;
    TavrinLabel* frontLabel = nullptr;
    TavrinLabel* circuitLabel = nullptr;
    int shownSoftClip = -1, shownCircuitView = -1, noiseVolumeShown = -1;
    std::array<tavrin::ClickArea, PanelLayout::numBandLabels> bandClickAreas;
    std::array<TavrinLabel, PanelLayout::numBandLabels> bandLabels;
    int selectedBandIndex = -1;
    juce::Colour litLabelColour{PanelLayout::Colours::litLabel};
    juce::Colour unlitLabelColour{PanelLayout::Colours::unlitLabel};
    TavrinLabel* noiseVolumeLabel = nullptr;
    TavrinLabel* bandBypassOnLabel = nullptr;
    int shownBandBypass = -1;
    juce::Array<tavrin::TavrinBox*> boxes;
    juce::Random random;
    SettingsStore settings;
    /** The desktop's save dialog while it is open. */
    tavrin::DesktopSaveDialog saveDialog;
    /** The preset-name box of a save without a desktop dialog, while it is open. */
    juce::Component::SafePointer<juce::Component> nameEntryBox;
    /** The questions and error boxes this window opened over its panel: they close with it. */
    juce::Array<juce::Component::SafePointer<juce::Component>> openBoxes;
    Quavel* processor = nullptr;
    QuavelEditor* editor = nullptr;

    /** The image set of the current build. */
    std::shared_ptr<const SharedData::ImageSet> panelImages;
    /** The processor's lock text that the widgets were last set from. */
    juce::String appliedLockText;
    /** The last non-zero "Oversampling" index, which the oversampling switch restores. */
    int lastOversamplingChoice = 1;
    /** The parameter of the knob whose drag is open (a press, or a reset), null between drags.
        The host hears its gesture begin with the drag's first value or once the press has been
        held for the double-click time, so that the first click of a double-click, which
        changes nothing, is no gesture of its own. */
    juce::RangedAudioParameter* pressedParameter = nullptr;
    bool isPressGestureOpen = false;

    // ---- Top bar and options menu (QuavelPluginWindowTopBar.cpp, QuavelPluginWindowOptionsMenu.cpp) ----
    tavrin::TavrinTopNotificationAmount notificationBadge;
    tavrin::ComboboxSubmenu presetBrowser{[this]
                                          { return settings.presetsFolder(); }};

    /** Click actions of the top bar. */
    void showLinksMenu();
    void savePreset();
    void deletePreset();
    void randomizeControls();
    void showNotifications();
    /** The rows the bell shows: the service's records, or one row saying why there are none. */
    juce::Array<tavrin::NotificationRecord> notificationRowsToShow();
    void showOptionsMenu();
    /** What the save dialog hands back: an empty path is a cancel. */
    void handleSaveResult (const juce::File& chosen);
    /** The per-product "WindowSize", "Brightness" and "Contrast" written from the processor. */
    void saveWindowSettings();

    // Seams, each set to the real thing here; tests replace them.
    /** Whether the desktop has a save dialog program; without one a save asks for a name. */
    std::function<bool()> hasDesktopSaveDialog = tavrin::DesktopSaveDialog::isAvailable;
    /** Shows the save dialog on initialFile and calls onChosen with the result (empty on cancel). */
    std::function<void (const juce::File& initialFile, std::function<void (const juce::File&)> onChosen)> chooseSaveFile =
        [this] (const juce::File& initialFile, std::function<void (const juce::File&)> onChosen)
    { launchSaveChooser (initialFile, std::move (onChosen)); };
    /** The OK / Cancel question; onConfirm runs on OK while the window exists. */
    std::function<void (const juce::String& title, const juce::String& message, std::function<void()> onConfirm)> confirm =
        [this] (const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
    { keepOpenBox (tavrin::Dialogs::confirm (this, title, message, std::move (onConfirm))); };
    /** An error message box that returns at once; afterwards, when set, runs once the user has
        dismissed it, while the window exists. */
    std::function<void (const juce::String& title, const juce::String& message, std::function<void()> afterwards)> showErrorBox =
        [this] (const juce::String& title, const juce::String& message, std::function<void()> afterwards)
    { keepOpenBox (tavrin::Dialogs::showMessage (this, title, message, std::move (afterwards))); };
    /** Moves a file to the desktop's trash; false when it stayed where it was. */
    std::function<bool (const juce::File&)> moveToTrash = DesktopTrash::moveToTrash;
    /** Opens the links and the web page. */
    tavrin::LinkLauncher linkLauncher;
    /** Fills the notifications panel with these rows and shows it. */
    std::function<void (const juce::Array<tavrin::NotificationRecord>& rows)> showNotificationRows = [this] (const juce::Array<tavrin::NotificationRecord>& rows)
    { notificationWindow.showRows (rows, 1); };
    /** Shows the about panel. */
    std::function<void()> showAboutWindow = [this]
    { aboutWindow.show (1); };

private:
    void launchSaveChooser (const juce::File& initialFile, std::function<void (const juce::File&)> onChosen);
    void askForPresetName (const juce::File& initialFile);
    /** Tells why the desktop's save dialog cannot be used, then asks for the preset's name. */
    void saveWithoutTheDialog (const juce::File& initialFile, const juce::String& why);
    void saveUnderEnteredName (const juce::File& folder, const juce::String& typedName);
    /** Saves the preset over whatever has the file's name (the user said to replace it). */
    void writePreset (const juce::File& file);
    /** Saves the preset under a name nothing has, or asks (naming it shownName) before
        replacing what has it at that moment. */
    void writeNewPreset (const juce::File& file, const juce::String& shownName);
    void showSavedPreset (const juce::File& file);
    void keepOpenBox (juce::Component::SafePointer<juce::Component> box);
    void setImageAdjustments (float newBrightness, float newContrast);
    void setWindowScale (double scale);

public:
    // ---- end of top bar and options menu ----

private:
    /** One widget bound to a parameter, as the lock bookkeeping sees it. */
    struct LockEntry
    {
        juce::String name;
        bool isLockable;
        bool isLocked;
        std::function<void (bool)> setLocked;
    };
    std::vector<LockEntry> lockEntries();

    /** The gesture of a click: begin, set, end on one parameter. */
    static void setWithGesture (juce::RangedAudioParameter* parameter, float normalisedValue);
    /** Sets a choice parameter to a whole index through its normalisable range. */
    static void setIndexWithGesture (juce::RangedAudioParameter* parameter, int index);

    void initFrontKnobs();
    void initBandLabels();
    void initCircuitWidgets();
    void initKnobSettings();
    void initTextLabels();
    void refreshBandLabelColours (bool force);
    void refreshFromParameters();
    /** The knob's parameter when its drag notifications are a host gesture (not a wheel step). */
    static juce::RangedAudioParameter* gestureParameterOf (juce::Slider* slider);
    /** Begins the host gesture of the open knob drag, once. */
    void openPressGesture();
    /** Ends the open knob drag, and its host gesture if it began. */
    void closePressGesture();
    void refreshTopBarState();
    void onOversamplingSwitch();
    bool isNoiseVolumeWanted() const;
    /** The band knobs' painted bubbles hide as soon as the mouse is elsewhere on the panel. */
    void hideBandValuePopups();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuavelPluginWindow)
};
