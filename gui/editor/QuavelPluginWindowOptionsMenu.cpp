/*
 * Rebuilds the options popup menu from the processor's and the stored settings' current state,
 * then carries out whatever item is picked. Oversampling choices go to the host through parameter
 * gestures, clipboard items hand the whole state to the processor, and the notification, mouse and
 * OpenGL switches are written to the maker-wide settings. Brightness, contrast and window size
 * change the processor's fields and are stored together by saveWindowSettings. Tick marks are read
 * once while the menu is built, so showOptionsMenu calls initMorePopupMenu before each showing.
 */
#include "QuavelPluginWindow.h"

#include "ExternalAddresses.h"
#include "Quavel.h"
#include "QuavelEditor.h"
#include "StateKeys.h"
#include "TopBarTexts.h"

namespace
{
/** The brightness and contrast choices, in menu order. */
struct Adjustment
{
    const char* text;
    float value;
};
// A tick needs an exact float match with the current value, so a brightness or contrast not listed
// here ticks no item.
constexpr Adjustment adjustments[] = {
    {"-30%", -0.30f},
    {"-25%", -0.25f},
    {"-20%", -0.20f},
    {"-15%", -0.15f},
    {"-10%", -0.10f},
    {"-5%", -0.05f},
    {"0%", 0.0f},
    {"+5%", 0.05f},
    {"+10%", 0.10f},
    {"+15%", 0.15f},
    {"+20%", 0.20f},
    {"+25%", 0.25f},
    {"+30%", 0.30f},
};

/** The window sizes, each ticked over its range of scales. */
struct WindowSize
{
    double scale, lowest, highest;
    bool includesLowest, includesHighest;

    // The bounds meet without a gap: 0.99 fails the first size (below 0.99) but ticks the second,
    // and 1.01 ticks the second but not the third. So each scale from 0.5 to 2.0 ticks exactly one
    // size, and any scale outside that ticks none.
    bool contains (double s) const
    {
        return (includesLowest ? s >= lowest : s > lowest) && (includesHighest ? s <= highest : s < highest);
    }
};
constexpr WindowSize windowSizes[] = {
    {0.75, 0.5, 0.99, true, false},
    {1.0, 0.99, 1.01, true, true},
    {1.25, 1.01, 2.0, false, true},
};
// The size labels are looked up by the same index as these sizes, so both arrays must keep the
// same length and order.
static_assert (std::size (windowSizes) == std::size (TopBarTexts::windowSizes));
} // namespace

void QuavelPluginWindow::initMorePopupMenu()
{
    optionsMenu.clear();

    juce::PopupMenu oversamplingMenu;
    oversamplingMenu.addItem (TopBarTexts::oversamplingOff, true, processor->oversamplingParam->getIndex() == 0, [this]
                              { setIndexWithGesture (processor->oversamplingParam, 0); });
    oversamplingMenu.addSeparator();

    // Index 0 is the Off item above, so parameter index i pairs with label i - 1; the second
    // factor's label sets index 2.
    for (int index = 1; index <= (int) std::size (TopBarTexts::oversamplingFactors); ++index)
        oversamplingMenu.addItem (TopBarTexts::oversamplingFactors[index - 1], true, processor->oversamplingParam->getIndex() == index, [this, index]
                                  { setIndexWithGesture (processor->oversamplingParam, index); });

    optionsMenu.addSubMenu (TopBarTexts::oversampling, oversamplingMenu);
    optionsMenu.addSeparator();

    juce::PopupMenu clipboardMenu;
    clipboardMenu.addItem (TopBarTexts::copyState, [this]
                           { processor->copyStateToClipboard(); });
    clipboardMenu.addItem (TopBarTexts::pasteState, [this]
                           { processor->pasteStateFromClipboard(); });
    optionsMenu.addSubMenu (TopBarTexts::clipboard, clipboardMenu);
    optionsMenu.addSeparator();

    // Another instance may have changed the maker-wide switches since the last showing.
    settings.loadGlobalSettings (false);
    const bool notificationsOn = settings.getGlobalBool (SettingsKeys::pn1, true);
    // The item flips the value seen when the menu was built, after reloading the settings file and
    // before writing the new value back.
    optionsMenu.addItem (TopBarTexts::showNotifications, true, notificationsOn, [this, notificationsOn]
                         {
                             settings.loadGlobalSettings (false);
                             settings.setGlobalBool (SettingsKeys::pn1, !notificationsOn, true); });

    // Every knob and button takes the new handedness at once, so the switch applies without
    // rebuilding the window.
    optionsMenu.addItem (TopBarTexts::leftHandedMouse, true, processor->leftHandedMouse, [this]
                         {
                             settings.loadGlobalSettings (false);
                             processor->leftHandedMouse = !processor->leftHandedMouse;
                             settings.setGlobalBool (SettingsKeys::leftHandedMouse, processor->leftHandedMouse, true);

                             for (auto* knob : knobs)
                                 knob->setLeftHandedMouse (processor->leftHandedMouse);

                             for (auto* button : buttons)
                                 button->leftHandedMouse = processor->leftHandedMouse; });
    optionsMenu.addSeparator();

    // The flag is read back from the global settings on each build, so this window's tick follows
    // the stored choice. Picking the item flips it and attaches OpenGL to the top-level component
    // or detaches it.
    processor->accelerateGui = settings.getGlobalBool (SettingsKeys::accelerateGui, false);
    optionsMenu.addItem (TopBarTexts::openGl, true, processor->accelerateGui, [this]
                         {
                             processor->accelerateGui = !processor->accelerateGui;
                             settings.loadGlobalSettings (false);
                             settings.setGlobalBool (SettingsKeys::accelerateGui, processor->accelerateGui, true);

                             if (processor->accelerateGui)
                                 openGLContext.attachTo (*getTopLevelComponent());
                             else
                                 openGLContext.detach(); });

    // Each submenu changes one adjustment and passes the other through unchanged, so a new
    // brightness keeps the current contrast.
    const auto adjustmentMenu = [this] (float current, bool isBrightness)
    {
        juce::PopupMenu menu;

        for (const auto& choice : adjustments)
            menu.addItem (choice.text, true, choice.value == current, [this, isBrightness, value = choice.value]
                          {
                              if (isBrightness)
                                  setImageAdjustments (value, processor->contrast);
                              else
                                  setImageAdjustments (processor->brightness, value); });
        return menu;
    };
    juce::PopupMenu graphicsMenu;
    graphicsMenu.addSubMenu (TopBarTexts::brightness, adjustmentMenu (processor->brightness, true));
    graphicsMenu.addSubMenu (TopBarTexts::contrast, adjustmentMenu (processor->contrast, false));
    graphicsMenu.addSeparator();
    graphicsMenu.addItem (TopBarTexts::resetGraphics, [this]
                          { setImageAdjustments (0.0f, 0.0f); });
    optionsMenu.addSubMenu (TopBarTexts::graphics, graphicsMenu);

    juce::PopupMenu sizeMenu;

    // The scale is captured as a value, so a pick still sets that size after the array loop has
    // ended.
    for (size_t i = 0; i < std::size (windowSizes); ++i)
        sizeMenu.addItem (TopBarTexts::windowSizes[i], true, windowSizes[i].contains (processor->windowScale), [this, scale = windowSizes[i].scale]
                          { setWindowScale (scale); });

    optionsMenu.addSubMenu (TopBarTexts::windowSize, sizeMenu);
    optionsMenu.addSeparator();

    optionsMenu.addItem (TopBarTexts::webPage, [this]
                         { linkLauncher.open (ExternalAddresses::webPage); });
    optionsMenu.addItem (TopBarTexts::about, [this]
                         { aboutWindow.show (1); });
}

namespace
{
/** A float setting as the double it reads as: 0.3f is stored as "0.3", not as 0.30000001. */
double asWrittenNumber (float value)
{
    return juce::String (value).getDoubleValue();
}
} // namespace

void QuavelPluginWindow::saveWindowSettings()
{
    // Product settings are loaded before the writes, and all three values are stored by the one
    // save call at the end.
    settings.loadProductSettings (true);
    // Only the stored scale is clamped to the settings range; processor->windowScale keeps the
    // value as given.
    settings.setProductDouble (SettingsKeys::windowSize, juce::jlimit (SettingsKeys::minWindowScale, SettingsKeys::maxWindowScale, processor->windowScale), false);
    settings.setProductDouble (SettingsKeys::brightness, asWrittenNumber (processor->brightness), false);
    settings.setProductDouble (SettingsKeys::contrast, asWrittenNumber (processor->contrast), false);
    settings.saveProductSettings();
}

// The processor's values change first, so that saveWindowSettings stores them and updateGraphics
// draws with them.
void QuavelPluginWindow::setImageAdjustments (float newBrightness, float newContrast)
{
    processor->brightness = newBrightness;
    processor->contrast = newContrast;
    saveWindowSettings();
    updateGraphics();
}

// The editor takes the size QuavelEditor::sizeForScale gives for this scale, and the new scale is
// stored along with the current brightness and contrast.
void QuavelPluginWindow::setWindowScale (double scale)
{
    processor->windowScale = scale;
    const auto size = QuavelEditor::sizeForScale (scale);
    editor->setSize (size.x, size.y);
    saveWindowSettings();
}
