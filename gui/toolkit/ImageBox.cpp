/*
 * An entry selector whose view is an image filling the box, updated on each selection and letting
 * clicks through to the box.
 */
#include "ImageBox.h"

#include "RandomLockResult.h"

namespace tavrin
{
namespace
{
constexpr double sliderInterval = 0.01;
} // namespace

ImageBox::ImageBox()
    : EntrySelector (sliderInterval)
{
    valueSlider.setVelocityBasedMode (true);
    addAndMakeVisible (imageView);
    imageView.setInterceptsMouseClicks (false, false);
}

void ImageBox::showSelection (bool fromWheel)
{
    if (!showTextOnly)
        imageView.setImage (images[selectedIndex]);

    // Wheel moves have already set the slider, so they change it silently; list choices notify
    // asynchronously.
    valueSlider.setValue (sliderValueForIndex (selectedIndex), fromWheel ? juce::dontSendNotification : juce::sendNotificationAsync);
}

void ImageBox::handleLockMenuResult (int itemId)
{
    if (!applyRandomLockResult (*this, itemId))
        EntrySelector::handleLockMenuResult (itemId);
}

void ImageBox::resized()
{
    imageView.setBounds (getLocalBounds());
}
} // namespace tavrin
