#include "PanelActions.h"

#include "EditorSession.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

namespace
{
// The options button's centre.
constexpr int optionsX = 426, optionsY = 25;
// Items of the options menu from the top, separators skipped.
constexpr int openGlItem = 5;
constexpr int graphicsItem = 6;
// The editor draws its menus inside its own window, on a flat background of the look-and-feel's
// light grey (style::light), which the panel itself all but never shows: at 100 % the options
// menu brings about 39000 pixels of it, its smallest submenu (Graphics) about 3400, and the panel
// alone has under 1000. A panel that changes for another reason (a brightness pass, its loading
// overlay, an OpenGL frame) does not count as a menu.
constexpr uint32_t menuColour = 0xd2d2d2;
constexpr int menuPixels = 10000;
constexpr int submenuPixels = 1500;

// While the image store derives new panel images, a loading overlay covers the panel and takes
// every click. Its dashed frame is of a grey (style::dark brighter by 0.15) that the panel alone
// all but never shows: at 100 % the frame has about 5400 pixels of it, the panel about 20.
constexpr uint32_t overlayFrameColour = 0x3d3d3d;
constexpr int overlayFramePixels = 2000;

int pixelsAt (int pixelsAt100, double scale)
{
    return static_cast<int> (pixelsAt100 * scale * scale);
}

int countMenuPixels (EditorSession& session)
{
    return session.capture().countPixelsOf (menuColour);
}

/** Runs the loop until the menus' colour covers at least `change` pixels more than `before` (a
    menu opened), or with a negative change at least that many fewer (the menus closed). */
bool waitForMenuPixels (EditorSession& session, int before, int change, const std::string& what)
{
    return session.waitFor (what, [&]
                            {
                                const int now = countMenuPixels (session);
                                return change > 0 ? now >= before + change : now <= before + change; });
}

bool pressRepeatedly (EditorSession& session, const char* key, int times)
{
    for (int i = 0; i < times; ++i)
        if (!session.key (key))
            return false;

    return true;
}

/** Sends key once and runs the loop until isDone, up to the shared deadline. Never twice: a key
    that the toolkit has not read yet (the session wakes its connection while it waits) would act
    twice once both are read (a second Right meets the first item of the submenu that the first
    opened, and opens that item's own submenu). A timeout fails the session with a text naming
    what it waited for. */
bool keyUntil (EditorSession& session, const char* key, const std::function<bool()>& isDone, const std::string& what)
{
    return session.key (key) && session.waitFor (what, isDone);
}

/** Return on the highlighted item, and the loop run until the menus are gone from the window: the
    next click must meet the panel, not a menu still closing (with OpenGL just switched on, the
    first frames still show the menu). */
bool chooseHighlighted (EditorSession& session, double scale, const std::string& what)
{
    // Return is sent once: if the menu were only slow, a second Return would reach the options
    // button, which holds the keyboard once the menu is gone, and open the menu again.
    const int shown = countMenuPixels (session);
    return session.key ("Return") && waitForMenuPixels (session, shown, -pixelsAt (menuPixels, scale), "the options menu to close after choosing " + what);
}

/** Right on the highlighted item, which has a submenu, and the submenu on the screen. */
bool openSubmenu (EditorSession& session, double scale, const std::string& what)
{
    const int before = countMenuPixels (session);
    return keyUntil (
        session, "Right", [&]
        { return countMenuPixels (session) >= before + pixelsAt (submenuPixels, scale); },
        "the " + what + " submenu to show");
}
} // namespace

namespace PanelActions
{
int scaled (int designUnits, double scale)
{
    return static_cast<int> (std::lround (designUnits * scale));
}

bool isLoadingShown (const EditorImage& image, double scale)
{
    return image.countPixelsOf (overlayFrameColour) >= pixelsAt (overlayFramePixels, scale);
}

bool waitUntilLoaded (EditorSession& session, double scale)
{
    return session.waitFor ("the panel's loading overlay, which takes every click, to go", [&]
                            {
                                const auto image = session.capture();
                                return !image.isEmpty() && !isLoadingShown (image, scale); });
}

bool openOptionsMenu (EditorSession& session, double scale)
{
    // The toolkit shows the menu after the click's events have run; keys sent before are lost.
    if (!waitUntilLoaded (session, scale))
        return false;

    const int before = countMenuPixels (session);
    return session.click (scaled (optionsX, scale), scaled (optionsY, scale)) &&
           waitForMenuPixels (session, before, pixelsAt (menuPixels, scale), "the options menu to show after a click on the options button");
}

bool chooseBrightness (EditorSession& session, double scale, int choice)
{
    // A submenu opened from the keyboard highlights its first item: Brightness, then "-30%".
    return openOptionsMenu (session, scale) && pressRepeatedly (session, "Down", graphicsItem) && openSubmenu (session, scale, "Graphics") &&
           openSubmenu (session, scale, "Brightness") && pressRepeatedly (session, "Down", choice) && chooseHighlighted (session, scale, "a brightness");
}

bool toggleOpenGl (EditorSession& session, double scale)
{
    return openOptionsMenu (session, scale) && pressRepeatedly (session, "Down", openGlItem) && chooseHighlighted (session, scale, "\"Draw with OpenGL\"");
}
bool loadNextPreset (EditorSession& session)
{
    const auto nameArea = [&session]
    { return session.capture().crop (presetNameX, presetNameY, presetNameWidth, presetNameHeight); };
    const auto before = nameArea();

    return session.click (nextPresetX, nextPresetY) &&
           session.waitFor ("the top bar to show the preset's name after a click on \"next\"", [&]
                            { return nameArea().countDifferentPixels (before, 8) > 20; });
}
} // namespace PanelActions
