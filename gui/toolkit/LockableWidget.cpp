/*
 * Holds a widget's lock and learn flags and turns them into three things. The first is the padlock
 * icon, whose visibility updateLockIconVisibility decides from the widget's visibility, lockable
 * and locked. The second is the context-menu items, built from the flags at idBase plus the
 * WidgetMenuIds offsets. The third is the handling of a chosen item, which updates the flags and
 * broadcasts a WidgetMessages action message.
 */
#include "LockableWidget.h"

#include <BinaryData.h>

namespace tavrin
{
namespace
{
constexpr int lockIconSize = 13;
} // namespace

LockableWidget::LockableWidget (juce::Component& widgetComponent)
    : widget (widgetComponent)
{
    // Hidden until attachLockIcon places it and the lock rule shows it.
    lockIcon.setImage (loadEmbeddedImage ("lock_png"));
    lockIcon.setInterceptsMouseClicks (false, false);
    lockIcon.setVisible (false);
}

LockableWidget::~LockableWidget()
{
    contextMenu.setLookAndFeel (nullptr);
}

void LockableWidget::resetLockFlags()
{
    lockable = false;
    locked = false;
    randomLockable = false;
    randomLocked = false;
    lockIcon.setVisible (false);
}

void LockableWidget::buildFlatLockMenu (int idBase)
{
    contextMenu.clear();

    // With learning on, each group becomes a sub-menu; without it, a lockable widget gets the four
    // lock items directly, and a widget that is neither leaves the menu empty.
    if (midiLearnEnabled)
    {
        if (lockable)
        {
            addLockSubMenu (contextMenu, idBase);
            contextMenu.addSeparator();
        }

        addLearnSubMenu (contextMenu, idBase);
        contextMenu.addSeparator();
    }
    else if (lockable)
    {
        addLockItems (contextMenu, idBase);
    }
}

void LockableWidget::addLockItems (juce::PopupMenu& menu, int idBase) const
{
    using namespace WidgetMenuIds;

    // The icon shows the present state: the closed padlock beside "Unlock".
    if (locked)
        menu.addItem (idBase + unlockOffset, juce::translate (WidgetMenuTexts::unlock), true, false, makeItemIcon ("locksolid_svg"));
    else
        menu.addItem (idBase + lockOffset, juce::translate (WidgetMenuTexts::lock), true, false, makeItemIcon ("unlocksolid_svg"));

    // Lock All and Unlock All are offered in either state.
    menu.addSeparator();
    menu.addItem (idBase + lockAllOffset, juce::translate (WidgetMenuTexts::lockAll));
    menu.addItem (idBase + unlockAllOffset, juce::translate (WidgetMenuTexts::unlockAll));
}

void LockableWidget::addLockSubMenu (juce::PopupMenu& menu, int idBase) const
{
    juce::PopupMenu lockMenu;
    addLockItems (lockMenu, idBase);
    menu.addSubMenu (juce::translate (WidgetMenuTexts::parameterLockTitle), lockMenu);
}

void LockableWidget::addLearnSubMenu (juce::PopupMenu& menu, int idBase) const
{
    using namespace WidgetMenuIds;
    juce::PopupMenu learnMenu;

    // State 1 shows the learn item disabled beside Stop Learning; state 2 offers removal with the
    // controller number, so 74 gives the remove text followed by (74); any other value leaves the
    // sub-menu empty.
    switch (learnState)
    {
        case 0:
            learnMenu.addItem (idBase + learnOffset, juce::translate (WidgetMenuTexts::learn));
            break;
        case 1:
            learnMenu.addItem (idBase + learnOffset, juce::translate (WidgetMenuTexts::learning), false);
            learnMenu.addItem (idBase + stopLearningOffset, juce::translate (WidgetMenuTexts::stopLearning));
            break;
        case 2:
            learnMenu.addItem (idBase + removeCcOffset,
                               juce::translate (WidgetMenuTexts::removeCc) + "(" + juce::String (learnedController) + ")");
            break;
        default:
            break;
    }

    menu.addSubMenu (juce::translate (WidgetMenuTexts::midiLearnTitle), learnMenu);
}

bool LockableWidget::applyLockMenuResult (int itemId, int idBase)
{
    using namespace WidgetMenuIds;

    switch (itemId - idBase)
    {
        case lockOffset:
        case unlockOffset:
            // Lock sets the flag true and Unlock false; both report lockParameterUpdate.
            setLockedFlag (itemId - idBase == lockOffset);
            sendActionMessage (WidgetMessages::lockParameterUpdate);
            return true;
        case lockAllOffset:
            sendActionMessage (WidgetMessages::lockParameterAll);
            return true;
        case unlockAllOffset:
            sendActionMessage (WidgetMessages::unlockParameterAll);
            return true;
        case learnOffset:
            learnState = 1;
            sendActionMessage (WidgetMessages::midiLearning);
            return true;
        case stopLearningOffset:
            learnState = 0;
            sendActionMessage (WidgetMessages::midiLearnCancel);
            return true;
        case removeCcOffset:
            learnState = 0;
            learnRemoved = true;
            sendActionMessage (WidgetMessages::removeMidiLearned);
            return true;
        default:
            // Any other id, including ones below idBase, changes nothing.
            return false;
    }
}

void LockableWidget::setLockedFlag (bool shouldBeLocked)
{
    // locked is stored even for a widget that is not lockable; only the icon then stays hidden.
    locked = shouldBeLocked;

    if (randomLockable)
        randomLocked = shouldBeLocked;

    if (lockable)
        showLockIcon (shouldBeLocked);
    else
        lockIcon.setVisible (false);
}

void LockableWidget::updateLockIconVisibility()
{
    // A hidden widget never shows its padlock, even while locked.
    lockIcon.setVisible (widget.isVisible() && lockable && locked);
}

void LockableWidget::showLockIcon (bool shouldShow)
{
    lockIcon.setVisible (shouldShow);
    lockIcon.toFront (false);
    // Re-applied last, so shouldShow alone cannot show the icon of an unlocked or unlockable
    // widget.
    updateLockIconVisibility();
}

void LockableWidget::attachLockIcon (juce::Point<int> offset)
{
    if (auto* parent = widget.getParentComponent())
    {
        // In the parent the bounds are in the parent's coordinates, so the widget's position is
        // added to the offset: a widget at (40, 10) puts the icon at (42, 12).
        parent->addChildComponent (lockIcon);
        lockIcon.setBounds (widget.getX() + offset.x, widget.getY() + offset.y, lockIconSize, lockIconSize);
    }
    else
    {
        widget.addChildComponent (lockIcon);
        lockIcon.setBounds (offset.x, offset.y, lockIconSize, lockIconSize);
    }

    lockIcon.setAlwaysOnTop (true);
    lockIcon.setInterceptsMouseClicks (false, false);
    updateLockIconVisibility();
}

juce::PopupMenu::Options LockableWidget::makeMenuOptions()
{
    // The widget may have been built before it joined a parent with the house look.
    contextMenu.setLookAndFeel (&widget.getLookAndFeel());
    juce::Component* target = &widget;

    // Falls back to the widget itself when either ancestor is missing.
    if (attachMenuToGrandparent != 0)
        if (auto* parent = widget.getParentComponent())
            if (auto* grandparent = parent->getParentComponent())
                target = grandparent;

    return juce::PopupMenu::Options()
        .withTargetComponent (target)
        .withMousePosition()
        .withStandardItemHeight (widgetMenuItemHeight);
}

juce::ModifierKeys LockableWidget::swapMouseButtons (const juce::ModifierKeys& mods) noexcept
{
    // Both button bits are cleared, then exactly one is set: a right press becomes a left press, a
    // left press a right one, and left and right together a left one.
    const auto flags = mods.getRawFlags() & ~(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);

    if (mods.isRightButtonDown())
        return juce::ModifierKeys (flags | juce::ModifierKeys::leftButtonModifier);

    return juce::ModifierKeys (flags | juce::ModifierKeys::rightButtonModifier);
}

juce::Image LockableWidget::loadEmbeddedImage (const char* resourceName)
{
    int size = 0;

    // Both a missing resource and an empty one give a null image.
    if (const auto* data = BinaryData::getNamedResource (resourceName, size); data != nullptr && size > 0)
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

std::unique_ptr<juce::Drawable> LockableWidget::makeItemIcon (const char* resourceName) const
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return nullptr;

    auto icon = juce::Drawable::createFromImageData (data, (size_t) size);

    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, widget.findColour (juce::Label::textColourId));

    return icon;
}
} // namespace tavrin
