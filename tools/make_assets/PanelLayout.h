#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the editor places its widgets on the 480 x 595 panel, in design units. The backgrounds
    line their plates, scales and prints up with these, and the contact sheet places the widget
    images here. */
namespace assets::layout
{
using R = juce::Rectangle<float>;
using P = juce::Point<float>;

constexpr float panelWidth = 480.0f, panelHeight = 595.0f, topBarHeight = 46.0f;

// FRONT knobs: top-left corners; faces are 76 x 69 (small) and 261 x 258 (frequency).
constexpr std::array<P, 4> smallKnobs{P{20, 63}, P{20, 163}, P{20, 485}, P{386, 485}};
constexpr P bigKnob{110, 188};
constexpr P bigKnobCentre{110 + 130.5f, 188 + 129};
inline P smallKnobCentre (P corner)
{
    return corner + P{38.0f, 34.5f};
}

inline const R softClipSwitch{400, 83, 56, 30};
inline const R viewSwitch{213, 518, 56, 30};

// Band labels around the frequency knob, choice 0 ("Linear") at the bottom, then clockwise.
inline const std::array<R, 11> bandLabels{R{217, 439, 45, 20}, R{118, 400, 45, 20}, R{85, 330, 45, 20}, R{83, 270, 45, 20},
                                          R{116, 213, 45, 20}, R{184, 174, 45, 20}, R{249, 174, 45, 20}, R{326, 213, 45, 20},
                                          R{357, 270, 45, 20}, R{358, 330, 45, 20}, R{324, 400, 45, 20}};
constexpr std::array<const char*, 11> bandTexts{"Linear", "31.5", "63", "125", "250", "500", "1000", "2000", "4000", "8000", "16000"};

// FRONT text labels drawn by the editor (dark captions and the lit or unlit switch labels).
inline const std::array<R, 6> frontCaptions{R{10, 145, 96, 24}, R{10, 245, 96, 24}, R{10, 567, 96, 24}, R{376, 567, 96, 24}, R{100, 468, 281, 24}, R{390, 111, 76, 24}};
constexpr std::array<const char*, 6> frontCaptionTexts{"In", "Out", "Mix", "Artefacts", "Frequency Hz", "Soft Clip"};
inline const R softClipOffLabel{373, 71, 76, 12}, softClipOnLabel{407, 71, 76, 12};
inline const R frontLabel{183, 506, 76, 12}, circuitLabel{223, 506, 76, 12}, viewCaption{203, 546, 76, 24};

// CIRCUIT widgets.
constexpr P bigBare{213, 290}; // face 53 x 53
constexpr P impedanceKnob{46, 165};
constexpr std::array<P, 10> bandKnobs{P{135, 377}, P{107, 324}, P{109, 265}, P{140, 215}, P{192, 186},
                                      P{251, 186}, P{303, 215}, P{333, 266}, P{335, 325}, P{308, 377}};
constexpr P noiseVolumeKnob{100, 459};
inline P bareKnobCentre (P corner)
{
    return corner + P{19.0f, 18.0f};
}
inline const R oversamplingBox{317, 125, 79, 25};
inline const R oversamplingSwitch{373, 125, 18, 21};
inline const R noiseSwitch{140, 466, 200, 21};
inline const R bandBypassSwitch{412, 373, 34, 47};
inline const std::array<R, 4> plates{R{44, 216, 40, 18}, R{133, 427, 40, 18}, R{377, 413, 94, 18}, R{98, 510, 40, 18}};
constexpr std::array<const char*, 4> plateTexts{"IMP", "VOL", "Band Bypass", "VOL"};
inline const R oversamplingCaption{307, 144, 99, 24};
inline const R bandBypassOnLabel{407, 356, 44, 24};

// Top bar: the two framed groups and the product name drawn by the editor.
inline const R presetGroup{145, 9, 232, 29}, settingsGroup{379, 9, 92, 29};
} // namespace assets::layout
