#pragma once

#include <cstdint>

/** Keys, markers and fixed texts of the state XML, the host chunk and the preset files. */
namespace StateKeys
{
/** The state element's tag is the plug-in name without spaces followed by this. */
constexpr const char* tagSuffix = "_SETTINGS";
constexpr const char* circuitView = "CircuitView";
constexpr const char* version = "Version";
constexpr const char* versionText = "1.0.0";

/** Host chunk only: the locked parameter names joined with "|", and the current preset. */
constexpr const char* parameterLock = "ParameterLock";
constexpr const char* preset = "Preset";
constexpr const char* lockSeparator = "|";

/** The first four bytes of JUCE's binary XML ("VC2!" little-endian). */
constexpr uint32_t binaryXmlMagic = 0x21324356;

/** Directly inside the presets folder; loaded at construction. */
constexpr const char* initPresetFile = "Init.zbp";
constexpr const char* presetExtension = ".zbp";

/** Texts that a preset file's first 4096 bytes must hold (compared in the hexadecimal form
    of QuavelState.cpp): every saved preset starts with the XML declaration and the tag. */
constexpr const char* presetSaveMarker = "<Quavel_SETTINGS ";
constexpr const char* presetLoadMarker = "Quavel_SETTINGS";

constexpr const char* saveErrorText = "The preset could not be saved.";
} // namespace StateKeys

/** Names, folders, files and keys of the per-user data folder and the two settings files. */
namespace SettingsKeys
{
constexpr const char* productName = "Quavel";
constexpr const char* makerName = "Zembrot";

// Folders below the data folder. The presets and samples sub-paths carry their separators,
// so that the product name becomes a sub-folder.
constexpr const char* presetsSubPath = "/Presets/";
constexpr const char* samplesSubPath = "/Samples/";
constexpr const char* settingsFolder = "/Settings";
constexpr const char* languagesFolder = "/Languages/";
constexpr const char* tempFolder = "/Temp";
constexpr const char* newsFolder = "/News";

constexpr const char* settingsExtension = ".zbs";
constexpr const char* newsExtension = ".zbn";

/** Root of a new per-product file: product name followed by this. */
constexpr const char* productRootSuffix = "_GLOBAL_SETTINGS";
/** Root of a new maker-wide file. */
constexpr const char* globalRoot = "ZEMBROT_GLOBAL_SETTINGS";

// Per-product file.
constexpr const char* windowSize = "WindowSize";
constexpr const char* brightness = "Brightness";
constexpr const char* contrast = "Contrast";
constexpr const char* customSamplesPath = "CustomSamplesPath";
constexpr const char* customSamplesPathEnd = "||";

// Maker-wide file.
constexpr const char* leftHandedMouse = "ZB-LHMouse";
constexpr const char* accelerateGui = "ZB-AccelerateGUI";
constexpr const char* pn1 = "ZB-pn1";

constexpr double minWindowScale = 0.5;
constexpr double maxWindowScale = 2.0;
constexpr double maxImageAdjustment = 0.5;
} // namespace SettingsKeys
