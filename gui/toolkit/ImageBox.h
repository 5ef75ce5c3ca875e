#pragma once

#include "EntrySelector.h"

namespace tavrin
{
/**
    A selector that shows the selected entry's image; a click opens the list of the entries,
    the wheel moves through them. Besides the lock items it handles the random-lock ids 1 to 4.
    The owner fills the entry model and images and sets the flags directly. Message thread only.
*/
class ImageBox : public EntrySelector
{
public:
    ImageBox();

    /** While set the image view is not updated. */
    bool showTextOnly = false;
    /** One image per entry. */
    juce::Array<juce::Image> images;
    juce::ImageComponent imageView;

    void handleLockMenuResult (int itemId) override;
    void resized() override;

protected:
    void showSelection (bool fromWheel) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};
} // namespace tavrin
