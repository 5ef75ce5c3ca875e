/*
 * Drives a Vst2Plugin's editor through dispatch: it asks the plug-in for its editor size, then
 * opens, idles and closes an editor in a window given by id. editorRect fails when no rect or an
 * empty rect comes back.
 */
#include "Vst2Plugin.h"

#include "Vst2Abi.h"

#include <cstdint>

bool Vst2Plugin::hasEditor() const
{
    return (flags() & effFlagsHasEditor) != 0;
}

bool Vst2Plugin::editorRect (int& width, int& height) const
{
    ERect* rect = nullptr;
    // The plug-in writes a pointer to its own ERect into rect. If it answers nothing, rect stays
    // null.
    dispatch (effEditGetRect, 0, 0, &rect);

    if (rect == nullptr)
        return false;

    width = rect->right - rect->left;
    height = rect->bottom - rect->top;
    return width > 0 && height > 0;
}

void Vst2Plugin::openEditor (unsigned long windowId)
{
    // The X11 window id travels in the pointer argument.
    dispatch (effEditOpen, 0, 0, reinterpret_cast<void*> (static_cast<uintptr_t> (windowId)));
}

void Vst2Plugin::idleEditor()
{
    dispatch (effEditIdle);
}

void Vst2Plugin::closeEditor()
{
    dispatch (effEditClose);
}
