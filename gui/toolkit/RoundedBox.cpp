/*
 * A plate component whose drawing is cached in an image by JUCE.
 */
#include "RoundedBox.h"

namespace tavrin
{
RoundedBox::RoundedBox()
{
    setBufferedToImage (true);
}
} // namespace tavrin
