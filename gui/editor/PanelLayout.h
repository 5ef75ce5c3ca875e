#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/**
    Geometry, colours and fixed texts of the 480 x 595 panel, in design units (x, y, width,
    height from the top left). Each entry's name is also the component ID that the window gives
    the component, so a test can find every child by walking these tables.
*/
namespace PanelLayout
{
struct Rect
{
    const char* name;
    int x, y, w, h;

    juce::Rectangle<int> bounds() const { return {x, y, w, h}; }
};

constexpr int designWidth = 480;
constexpr int designHeight = 595;

/** Which view shows a component: only one of them, or both. */
enum class View
{
    front,
    circuit,
    both
};

/** A knob's bounds are its filmstrip face (half a frame) and 16 units for its value text. */
namespace Knob
{
constexpr int smallKnobFrames = 129; // small_knob_png, 152 x 138 frames
constexpr int bigKnobFrames = 11;    // big_knob_png, 522 x 516 frames
constexpr int smallBareFrames = 129; // small_bare_png, 76 x 72 frames
constexpr int bigBareFrames = 11;    // big_bare_png, 106 x 106 frames
constexpr int imageScale = 2;
constexpr double frontFrequencyDragSensitivity = 500.0;
constexpr float popupOpacity = 0.95f;
constexpr int popupPlacementBelow = 2;
constexpr int displayModeNone = 4;
constexpr int displayModePaintedBubble = 2;
/** The painted bubble sits this far above the knob's top, less the knob's height. */
constexpr int popupOffsetBase = -35;
} // namespace Knob

/** Parameter widgets and plates of the FRONT view. */
constexpr std::array<Rect, 6> frontWidgets{{
    {"inputKnob", 20, 63, 76, 85},
    {"outputKnob", 20, 163, 76, 85},
    {"mixKnob", 20, 485, 76, 85},
    {"artefactsKnob", 386, 485, 76, 85},
    {"frontFrequencyKnob", 110, 188, 261, 274},
    {"softClipSwitch", 400, 83, 56, 30},
}};

/** Parameter widgets and plates of the CIRCUIT view (the noise volume group shows only with
    "Noise" on). */
constexpr std::array<Rect, 21> circuitWidgets{{
    {"circuitFrequencyKnob", 213, 290, 53, 69},
    {"impedanceKnob", 46, 165, 38, 52},
    {"bandKnob1", 135, 377, 38, 52},
    {"bandKnob2", 107, 324, 38, 52},
    {"bandKnob3", 109, 265, 38, 52},
    {"bandKnob4", 140, 215, 38, 52},
    {"bandKnob5", 192, 186, 38, 52},
    {"bandKnob6", 251, 186, 38, 52},
    {"bandKnob7", 303, 215, 38, 52},
    {"bandKnob8", 333, 266, 38, 52},
    {"bandKnob9", 335, 325, 38, 52},
    {"bandKnob10", 308, 377, 38, 52},
    {"oversamplingBox", 317, 125, 79, 25},
    {"oversamplingSwitch", 373, 125, 18, 21},
    {"noiseSwitch", 140, 466, 200, 21},
    {"noiseVolumeKnob", 100, 459, 38, 52},
    {"bandBypassSwitch", 412, 373, 34, 47},
    {"impedancePlate", 44, 216, 40, 18},
    {"bandOnePlate", 133, 427, 40, 18},
    {"bandBypassPlate", 377, 413, 94, 18},
    {"noiseVolumePlate", 98, 510, 40, 18},
}};

/** In both views. */
constexpr Rect viewSwitch{"viewSwitch", 213, 518, 56, 30};

/** The knob positions of the ten band gains, band 1 first. */
constexpr int numBands = 10;
constexpr int firstBandKnobEntry = 2;

/** The band labels of the FRONT view: index i selects "Frequency" choice i. */
constexpr int numBandLabels = 11;
constexpr std::array<const char*, numBandLabels> bandLabelTexts{
    "Linear", "31.5", "63", "125", "250", "500", "1000", "2000", "4000", "8000", "16000"};
constexpr std::array<Rect, numBandLabels> bandLabels{{
    {"bandLabel0", 217, 439, 45, 20},
    {"bandLabel1", 118, 400, 45, 20},
    {"bandLabel2", 85, 330, 45, 20},
    {"bandLabel3", 83, 270, 45, 20},
    {"bandLabel4", 116, 213, 45, 20},
    {"bandLabel5", 184, 174, 45, 20},
    {"bandLabel6", 249, 174, 45, 20},
    {"bandLabel7", 326, 213, 45, 20},
    {"bandLabel8", 357, 270, 45, 20},
    {"bandLabel9", 358, 330, 45, 20},
    {"bandLabel10", 324, 400, 45, 20},
}};
/** Each click area lies (-14, -15) from its label and above it. */
constexpr std::array<Rect, numBandLabels> bandClickAreas{{
    {"bandClickArea0", 203, 424, 76, 60},
    {"bandClickArea1", 104, 385, 76, 60},
    {"bandClickArea2", 71, 315, 76, 60},
    {"bandClickArea3", 69, 255, 76, 60},
    {"bandClickArea4", 102, 198, 76, 60},
    {"bandClickArea5", 170, 159, 76, 60},
    {"bandClickArea6", 235, 159, 76, 60},
    {"bandClickArea7", 312, 198, 76, 60},
    {"bandClickArea8", 343, 255, 76, 60},
    {"bandClickArea9", 344, 315, 76, 60},
    {"bandClickArea10", 310, 385, 76, 60},
}};
constexpr float bandLabelFontHeight = 13.0f;
constexpr float narrowFontScale = 1.1f;

/** The four kinds of text label, each formatted alike. */
enum class LabelKind
{
    caption,      // 14 pt bold, ignores the mouse
    smallCaption, // 13 pt, scale 1.1, bold except "On"; receives the mouse
    plate,        // 9 pt bold, scale 0.95, typewriter face, rotated; ignores the mouse
    switchLabel   // 10.5 pt plain; clickable
};

struct TextLabel
{
    const char* text;
    LabelKind kind;
    Rect rect;
    View view;
};

/** In creation order; a plate is created just before the first label that lies on it. */
constexpr std::array<TextLabel, 17> textLabels{{
    {"In", LabelKind::caption, {"inCaption", 10, 145, 96, 24}, View::front},
    {"Out", LabelKind::caption, {"outCaption", 10, 245, 96, 24}, View::front},
    {"Mix", LabelKind::caption, {"mixCaption", 10, 567, 96, 24}, View::front},
    {"Artefacts", LabelKind::caption, {"artefactsCaption", 376, 567, 96, 24}, View::front},
    {"Frequency Hz", LabelKind::caption, {"frequencyCaption", 100, 468, 281, 24}, View::front},
    {"Soft Clip", LabelKind::caption, {"softClipCaption", 390, 111, 76, 24}, View::front},
    {" OFF", LabelKind::switchLabel, {"softClipOffLabel", 373, 71, 76, 12}, View::front},
    {"ON ", LabelKind::switchLabel, {"softClipOnLabel", 407, 71, 76, 12}, View::front},
    {"View", LabelKind::caption, {"viewCaption", 203, 546, 76, 24}, View::both},
    {"FRONT", LabelKind::switchLabel, {"frontLabel", 183, 506, 76, 12}, View::both},
    {"CIRCUIT", LabelKind::switchLabel, {"circuitLabel", 223, 506, 76, 12}, View::both},
    {"IMP", LabelKind::plate, {"impedanceLabel", 36, 212, 58, 24}, View::circuit},
    {"VOL", LabelKind::plate, {"bandOneLabel", 125, 423, 58, 24}, View::circuit},
    {"Oversampling", LabelKind::smallCaption, {"oversamplingCaption", 307, 144, 99, 24}, View::circuit},
    {"Band Bypass", LabelKind::plate, {"bandBypassLabel", 382, 409, 84, 24}, View::circuit},
    {"On", LabelKind::smallCaption, {"bandBypassOnLabel", 407, 356, 44, 24}, View::circuit},
    {"VOL", LabelKind::plate, {"noiseVolumeLabel", 90, 506, 58, 24}, View::circuit},
}};

/** Entries of textLabels that other code refers to. */
namespace LabelIndex
{
constexpr int softClipOff = 6;
constexpr int softClipOn = 7;
constexpr int front = 9;
constexpr int circuit = 10;
constexpr int impedance = 11;
constexpr int bandOne = 12;
constexpr int bandBypass = 14;
constexpr int bandBypassOn = 15;
constexpr int noiseVolume = 16;
} // namespace LabelIndex

constexpr float captionFontHeight = 14.0f;
constexpr float smallCaptionFontHeight = 13.0f;
constexpr float plateFontHeight = 9.0f;
constexpr float plateFontScale = 0.95f;
constexpr float switchLabelFontHeight = 10.5f;
/** The plates' labels sit slightly askew, like stickers. */
constexpr float plateLabelRotationRadians = -0.012217305f;

/** The oversampling box's items: text, id; a separator follows the first. */
struct BoxItem
{
    const char* text;
    int id;
};
constexpr std::array<BoxItem, 5> oversamplingItems{{{"OFF", 1}, {"2X", 2}, {"4X", 3}, {"8X", 4}, {"16X", 5}}};
constexpr int oversamplingArrowHeight = 50;

namespace Colours
{
constexpr juce::uint32 background = 0xFF2C2C2D;
constexpr juce::uint32 labelText = 0xFF191B1C;
constexpr juce::uint32 litLabel = 0xFFE8D97A;
constexpr juce::uint32 unlitLabel = 0xFF2C2B2E;
constexpr float litDarkening = 0.15f;
constexpr float unlitBrightening = 0.6f;
} // namespace Colours
} // namespace PanelLayout
