#include "QuavelPluginWindow.h"

void QuavelPluginWindow::initMorePopupMenu()
{
}
