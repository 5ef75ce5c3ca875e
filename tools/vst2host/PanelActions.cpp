#include "PanelActions.h"

#include "EditorSession.h"

#include <cmath>

namespace
{
// The options button's centre.
constexpr int optionsX = 426, optionsY = 25;
// JUCE builds a popup menu window after the click; key presses before it shows are lost.
constexpr int menuShowMs = 500;
constexpr int submenuShowMs = 300;
// Items of the options menu from the top, separators skipped.
constexpr int openGlItem = 5;
constexpr int graphicsItem = 6;

bool pressRepeatedly (EditorSession& session, const char* key, int times)
{
    for (int i = 0; i < times; ++i)
        if (!session.key (key))
            return false;

    return true;
}

/** From the open options menu: the item'th item from the top (1 = first) highlighted. */
bool highlightItem (EditorSession& session, int item)
{
    return session.pumpFor (menuShowMs) && pressRepeatedly (session, "Down", item);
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
    return session.click (scaled (optionsX, scale), scaled (optionsY, scale));
}

bool chooseBrightness (EditorSession& session, double scale, int choice)
{
    // A submenu opened from the keyboard highlights its first item: Brightness, then "-30%".
    return openOptionsMenu (session, scale) && highlightItem (session, graphicsItem) && session.key ("Right") && session.pumpFor (submenuShowMs) &&
           session.key ("Right") && session.pumpFor (submenuShowMs) && pressRepeatedly (session, "Down", choice) && session.key ("Return");
}

bool toggleOpenGl (EditorSession& session, double scale)
{
    return openOptionsMenu (session, scale) && highlightItem (session, openGlItem) && session.key ("Return");
}
} // namespace PanelActions
