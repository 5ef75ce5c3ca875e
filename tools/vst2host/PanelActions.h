#pragma once

#include <string>
#include <vector>

class EditorSession;
struct EditorImage;

/** What a user of the Quavel panel does with it, through an EditorSession: the panel's points and
    the options menu's keyboard paths. Points are the panel's design units (100 %), multiplied by
    the scale the editor is open at. Each action returns false with the session's error() set. */
namespace PanelActions
{
/** The brightness menu's choices, "-30%" (0) to "+30%" (12); 6 is "0%". */
constexpr int brightnessChoices = 13;
constexpr int brightnessZero = 6;

/** A point of the panel at a scale, in the window. */
int scaled (int designUnits, double scale);

/** Whether the image shows the loading overlay, which covers the panel while new panel images
    are derived and takes every click. */
bool isLoadingShown (const EditorImage& image, double scale);
/** Runs the loop until no loading overlay covers the panel, up to waitDeadlineMs. */
bool waitUntilLoaded (EditorSession& session, double scale);

/** Once no loading overlay covers the panel, a click on the top bar's options button; returns
    once the menu is on the screen. */
bool openOptionsMenu (EditorSession& session, double scale);
/** Options, Graphics, Brightness, and the choice: the panel starts a brightness pass. Each step
    waits for its menu on the screen before the next key, the last until the menus are gone. */
bool chooseBrightness (EditorSession& session, double scale, int choice);
/** Options, "Draw with OpenGL": OpenGL drawing on or off, written to the maker-wide settings.
    Returns once the menu is gone from the window. */
bool toggleOpenGl (EditorSession& session, double scale);

/** A click on "next", which loads the first preset on disk, and the loop run until the top bar
    shows its name, up to waitDeadlineMs (the delete button asks about a loaded preset only). */
bool loadNextPreset (EditorSession& session);

/** The Input knob's centre: a right click opens its menu, a shift click its value entry. */
constexpr int inputKnobX = 58, inputKnobY = 100;
/** The top bar's next-preset and delete-preset buttons. */
constexpr int nextPresetX = 157, nextPresetY = 30;
constexpr int deletePresetX = 325, deletePresetY = 22;
/** The top bar's preset name. */
constexpr int presetNameX = 168, presetNameY = 10, presetNameWidth = 112, presetNameHeight = 25;
} // namespace PanelActions
