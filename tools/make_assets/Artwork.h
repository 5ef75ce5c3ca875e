#pragma once

#include "Painting.h"

/** The pieces of the panel artwork, each drawn at its stored pixel size (twice the panel size). */
namespace assets
{
// Knob filmstrips: frames stacked from the top, frame k showing the pointer at angleOfFrame (k).
juce::Image bigKnobStrip();    // 11 frames of 522 x 516
juce::Image bigBareStrip();    // 11 frames of 106 x 106
juce::Image smallKnobStrip();  // 129 frames of 152 x 138
juce::Image mediumBareStrip(); // 129 frames of 94 x 90
juce::Image smallBareStrip();  // 129 frames of 76 x 72

/** Pointer angle (screen radians, 0 right, clockwise) of a full-turn selector's frame: frame 0
    points straight down at the first choice, the others follow clockwise a choice apart. */
float selectorAngle (int frame, int numFrames);

/** Pointer angle of a 129-frame knob: 0.75 pi at frame 0 to 2.25 pi at frame 128. */
float sweepAngle (int frame, int numFrames);

// Switches and small controls.
juce::Image slideSwitch (bool isOn);                                     // 112 x 60, thumb left when off, right when on
juce::Image verticalSwitch (bool isUp);                                  // 68 x 94
juce::Image noiseBar (const Typefaces&, bool isOn);                      // 400 x 42
juce::Image oversampleButton (bool isOn);                                // 36 x 42
juce::Image oversampleItem (const Typefaces&, const juce::String& text); // 158 x 50
juce::Image labelPlate (int width, int height, juce::uint32 seed);       // 120 x 43 and 214 x 43
juce::Image padlock (bool isOpen);                                       // 64 x 64

// Top-bar glyphs, light on transparent.
enum class Glyph
{
    previous,
    next,
    save,
    remove,
    dice,
    bell,
    more,
    power
};
juce::Image topBarGlyph (Glyph glyph, int width, int height, bool isOn);

// The two full-panel backgrounds, 960 x 1190.
juce::Image frontPanel (const Typefaces&);
juce::Image circuitBoard (const Typefaces&);
} // namespace assets
