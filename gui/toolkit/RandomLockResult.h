#pragma once

#include "LockableWidget.h"

namespace tavrin
{
/**
    The random-lock results of the box and the image box (ids 1 to 4, which no menu of this
    plug-in offers): 1 and 2 set or clear randomLocked while randomLockable and send
    "LockRandomUpdate"; 3 sends "LockRandomAll", 4 "unLockRandomAll". Returns false, changing
    nothing, for any other id. Message thread only.
*/
inline bool applyRandomLockResult (LockableWidget& widget, int itemId)
{
    using namespace WidgetMenuIds;

    switch (itemId)
    {
        case boxRandomLock:
        case boxRandomUnlock:
            if (widget.randomLockable)
                widget.randomLocked = itemId == boxRandomLock;

            widget.sendActionMessage (WidgetMessages::lockRandomUpdate);
            return true;
        case boxRandomLockAll:
            widget.sendActionMessage (WidgetMessages::lockRandomAll);
            return true;
        case boxRandomUnlockAll:
            widget.sendActionMessage (WidgetMessages::unlockRandomAll);
            return true;
        default:
            return false;
    }
}
} // namespace tavrin
