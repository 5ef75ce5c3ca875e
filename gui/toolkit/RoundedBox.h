#pragma once

#include "TavrinTopBox.h"

namespace tavrin
{
/**
    The top box's plate, buffered to an image, with an animator its owner may use to move or
    fade it. Transparent to the mouse. Message thread only.
*/
class RoundedBox : public TavrinTopBox
{
public:
    RoundedBox();

    juce::ComponentAnimator animator;
};
} // namespace tavrin
