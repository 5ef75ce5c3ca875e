#include "QuavelPluginWindow.h"

#include "Quavel.h"
#include "SharedData.h"

#include <BinaryData.h>

namespace
{
constexpr PanelLayout::Rect presetGroup{"presetTopBox", 145, 9, 232, 29};
constexpr PanelLayout::Rect settingsGroup{"settingsTopBox", 379, 9, 92, 29};
constexpr juce::Point<int> bypassPosition{444, 13};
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

    setUpGroupBox (*this, presetTopBox, presetGroup);
    setUpGroupBox (*this, settingsTopBox, settingsGroup);

    buttons.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.setComponentID ("bypassButton");
    bypassButton.setUpToggle (processor->dspBypassParam, topBarImages[TopBarImage::bypassOff], topBarImages[TopBarImage::bypassOn], bypassPosition.x, bypassPosition.y);
    bypassButton.addListeners (this, nullptr);
    bypassButton.lockable = false;
    bypassButton.locked = true;
    bypassButton.lockIcon.setVisible (false);
    setUpButtonAtHalfScale (bypassButton);
    bypassButton.setTitle ("Bypass");
}

void QuavelPluginWindow::refreshTopBarState()
{
}
