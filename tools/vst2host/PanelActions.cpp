#include "PanelActions.h"

#include "EditorSession.h"

#include <cmath>
#include <string>

namespace
{
// The options button's centre.
constexpr int optionsX = 426, optionsY = 25;
// Items of the options menu from the top, separators skipped.
constexpr int openGlItem = 5;
constexpr int graphicsItem = 6;
// The editor draws its menus inside its own window. At 100 % the options menu covers about
// 44000 pixels and its shortest submenu about 10000; a press on the button changes none. A
// menu counts as shown once a fraction of that differs from the panel without it.
constexpr int menuPixels = 5000;
constexpr int submenuPixels = 2000;

int pixelsAt (int pixelsAt100, double scale)
{
    return static_cast<int> (pixelsAt100 * scale * scale);
}

bool pressRepeatedly (EditorSession& session, const char* key, int times)
{
    for (int i = 0; i < times; ++i)
        if (!session.key (key))
            return false;

    return true;
}

/** Return on the highlighted item, and the loop run until the menus are gone from the window: the
    next click must meet the panel, not a menu still closing (with OpenGL just switched on, the
    first frames still show the menu). */
bool chooseHighlighted (EditorSession& session, double scale, const std::string& what)
{
    const auto shown = session.capture();
    return session.key ("Return") && session.waitForChange (shown, pixelsAt (menuPixels, scale), "the options menu to close after choosing " + what);
}

/** Right on the highlighted item, which has a submenu, and the submenu on the screen. */
bool openSubmenu (EditorSession& session, double scale, const std::string& what)
{
    const auto before = session.capture();
    return session.key ("Right") && session.waitForChange (before, pixelsAt (submenuPixels, scale), "the " + what + " submenu to show");
}
} // namespace

namespace PanelActions
{
int scaled (int designUnits, double scale)
{
    return static_cast<int> (std::lround (designUnits * scale));
}

bool openOptionsMenu (EditorSession& session, double scale)
{
    // The toolkit shows the menu after the click's events have run; keys sent before are lost.
    const auto before = session.capture();
    return session.click (scaled (optionsX, scale), scaled (optionsY, scale)) &&
           session.waitForChange (before, pixelsAt (menuPixels, scale), "the options menu to show after a click on the options button");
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
} // namespace PanelActions
