#pragma once

#include "WidgetMessages.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tavrin
{
/**
    The parameter-lock and MIDI-learn part that every parameter widget shares: the flags, the
    padlock icon shown over the widget, the context menu's lock and learn items, the handling
    of their results and the action messages that report them.

    A widget derives from its JUCE component and from this class, passing itself to the
    constructor. The flags are public: the window reads them and writes a button's `locked`
    directly. Message thread only.
*/
class LockableWidget : public juce::ActionBroadcaster
{
public:
    explicit LockableWidget (juce::Component& widgetComponent);
    ~LockableWidget() override;

    /** The widget offers the lock items. */
    bool lockable = false;
    /** The widget's parameter keeps its value when a preset is loaded. */
    bool locked = false;
    /** The widget may be excluded from the randomizer; then randomLocked follows locked. */
    bool randomLockable = false;
    bool randomLocked = false;

    /** The widget offers the MIDI Learn items (never set in this plug-in). */
    bool midiLearnEnabled = false;
    /** 0 idle, 1 learning, 2 learned. */
    int learnState = 0;
    bool learnRemoved = false;
    int learnedController = -1;

    /** Non-zero: the menu's target is the widget's grandparent instead of the widget. */
    int attachMenuToGrandparent = 0;

    /** Rebuilt from the flags immediately before each showing. */
    juce::PopupMenu contextMenu;

    /** The 13 x 13 padlock, a child of the widget's parent; never takes clicks. */
    juce::ImageComponent lockIcon;

    /** Clears lockable, locked, randomLockable and randomLocked and hides the icon. */
    void resetLockFlags();

    /** True when a menu would hold lock or learn items. */
    bool hasLockOrLearnItems() const noexcept { return lockable || midiLearnEnabled; }

    /**
        The button's and the box's menu: with MIDI learn the lock sub-menu (when lockable) and
        the learn sub-menu, each followed by a separator; otherwise the four lock items flat.
        Clears contextMenu first.
    */
    void buildFlatLockMenu (int idBase);

    /** "Unlock" (while locked) or "Lock", a separator, "Lock All", "Unlock All". */
    void addLockItems (juce::PopupMenu& menu, int idBase) const;

    /** The lock items as a sub-menu titled "Parameter Lock". */
    void addLockSubMenu (juce::PopupMenu& menu, int idBase) const;

    /** The learn items of learnState as a sub-menu titled "MIDI Learn". */
    void addLearnSubMenu (juce::PopupMenu& menu, int idBase) const;

    /**
        Applies a chosen lock or learn item: changes the flags and the icon and broadcasts its
        message. Returns false, changing nothing, when the id is none of the seven of idBase.
    */
    bool applyLockMenuResult (int itemId, int idBase);

    /** Sets locked (and randomLocked when randomLockable) and re-applies the icon rule. */
    void setLockedFlag (bool shouldBeLocked);

    /** Icon visible exactly when the widget is visible, lockable and locked. */
    void updateLockIconVisibility();

    /** Shows (or hides) the icon, brings it to the front and re-applies the visibility rule. */
    void showLockIcon (bool shouldShow);

    /**
        Attaches the icon to the widget's parent at the widget's position + offset, or to the
        widget itself at offset when it has no parent; 13 x 13, on top, hidden until locked.
    */
    void attachLockIcon (juce::Point<int> offset = {2, 2});

    /** The menu options of every widget: target component, mouse position, item height 24. */
    juce::PopupMenu::Options makeMenuOptions();

    /** Shows contextMenu asynchronously; the result goes to callback, null if the widget died. */
    template <typename Widget>
    void showMenuAsync (Widget& owner, void (*callback) (int, Widget*))
    {
        contextMenu.showMenuAsync (makeMenuOptions(), juce::ModalCallbackFunction::forComponent (callback, &owner));
    }

    /**
        Popup-menu click of the buttons and boxes: the right button or Ctrl, read from the
        given modifiers (JUCE's isPopupMenu is the right button alone on Linux).
    */
    static bool isPopupMenuClick (const juce::ModifierKeys& mods) noexcept
    {
        return mods.isRightButtonDown() || mods.isCtrlDown();
    }

    /** Left-handed mouse: the right button becomes the left one, anything else the right one. */
    static juce::ModifierKeys swapMouseButtons (const juce::ModifierKeys& mods) noexcept;

    /** The embedded image of the given resource name; null when it is not embedded. */
    static juce::Image loadEmbeddedImage (const char* resourceName);

protected:
    juce::Component& widget;

private:
    std::unique_ptr<juce::Drawable> makeItemIcon (const char* resourceName) const;

    JUCE_DECLARE_NON_COPYABLE (LockableWidget)
};
} // namespace tavrin
