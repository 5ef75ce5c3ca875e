/*
 * Keeps one selection driven two ways: a click opens a popup list and the wheel moves a hidden
 * slider. Both end in selectEntry, which stores selectedIndex, lets the subclass show it, re-ticks
 * the list and sends a change message. Entry i sits at slider value 1 - i / (count - 1). A list
 * choice starts a 50 ms timer that holds off wheel selection, and a right-click or Ctrl-click
 * shows the lock menu instead of the list.
 */
#include "EntrySelector.h"

namespace tavrin
{
namespace
{
constexpr int wheelHoldOffHz = 20;
constexpr double sliderDragSensitivity = 4.0;
} // namespace

EntrySelector::EntrySelector (double sliderInterval)
    : LockableWidget (static_cast<juce::Component&> (*this))
{
    valueSlider.setRange (0.0, 1.0, sliderInterval);
    valueSlider.setMouseDragSensitivity ((int) sliderDragSensitivity);
    valueSlider.setVisible (false);
    addChildComponent (valueSlider);

    entryList.setLookAndFeel (&getLookAndFeel());
    contextMenu.setLookAndFeel (&getLookAndFeel());
    // Having no parent yet, the component gets the padlock inside itself at the default offset.
    attachLockIcon();
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

EntrySelector::~EntrySelector()
{
    entryList.setLookAndFeel (nullptr);
    contextMenu.setLookAndFeel (nullptr);
}

double EntrySelector::sliderValueForIndex (int index) const noexcept
{
    const auto count = getEntryCount();

    // One entry has no span to divide: it is a full one.
    if (count < 2)
        return 1.0;

    // Example with 5 entries: index 0 gives 1.0, index 2 gives 0.5, index 4 gives 0.0.
    return juce::jlimit (0.0, 1.0, 1.0 - (double) index / (double) (count - 1));
}

int EntrySelector::indexForSliderValue (double value) const noexcept
{
    const auto count = getEntryCount();

    if (count == 0)
        return -1;

    // Truncates: with 5 entries, value 0.3 gives 0.7 * 4 = 2.8, so entry 2, though entry 3 (0.25)
    // is nearer.
    const auto index = (int) ((1.0 - juce::jlimit (0.0, 1.0, value)) * (double) (count - 1));
    return juce::jlimit (0, count - 1, index);
}

int EntrySelector::entryForResult (int result) const noexcept
{
    // Results past the end are pulled back to the last entry. With ids {2, 0, 1}, result 1 gives
    // index 0, and indexOf finds entry 1, whose item id entryIds[1] + 1 is 1.
    const auto index = juce::jmin (result - 1, getEntryCount() - 1);

    if (index < 0)
        return -1;

    if (juce::isPositiveAndBelow (index, entryIds.size()) && entryIds[index] == -1)
        return index;

    return entryIds.indexOf (index);
}

bool EntrySelector::hasSeparatorBefore (int) const
{
    return false;
}

void EntrySelector::rebuildEntryList()
{
    entryList.clear();

    if (entryIds.isEmpty())
        return;

    // Only the first id decides the numbering; ids start at 1 because a popup result of 0 means
    // the list was dismissed.
    const auto numbered = entryIds[0] == -1;

    for (int i = 0; i < texts.size(); ++i)
    {
        if (hasSeparatorBefore (i))
            entryList.addSeparator();

        const auto id = numbered ? i + 1 : entryIds[i] + 1;
        entryList.addItem (id, texts[i], true, i == selectedIndex);
    }
}

void EntrySelector::handleEntryChosen (int result)
{
    // Started even for a dismissed list (0), so a wheel turn right after the menu closes is held
    // off too.
    startTimerHz (wheelHoldOffHz);

    if (result == 0)
        return;

    selectEntry (entryForResult (result), false);
}

void EntrySelector::selectEntry (int index, bool fromWheel)
{
    // Order matters: showSelection reads selectedIndex, the rebuild ticks it, and listeners of the
    // change message see both already updated.
    selectedIndex = index;
    showSelection (fromWheel);
    rebuildEntryList();
    sendChangeMessage();
}

void EntrySelector::handleLockMenuResult (int itemId)
{
    using namespace WidgetMenuIds;

    switch (itemId - boxBase)
    {
        case lockOffset:
        case unlockOffset:
        {
            const auto shouldLock = itemId - boxBase == lockOffset;

            // The lock state and icon change only for a lockable box, but the update message goes
            // out either way.
            if (lockable)
            {
                locked = shouldLock;
                showLockIcon (shouldLock);
            }

            if (randomLockable)
                randomLocked = shouldLock;

            sendActionMessage (WidgetMessages::lockParameterUpdate);
            break;
        }
        case lockAllOffset:
            sendActionMessage (WidgetMessages::lockParameterAll);
            break;
        case unlockAllOffset:
            sendActionMessage (WidgetMessages::unlockParameterAll);
            break;
        default:
            break;
    }
}

void EntrySelector::setLockIconStyle (int style)
{
    if (style == 4)
        lockIcon.setImage (loadEmbeddedImage ("lock_png"));

    lockIcon.repaint();
}

juce::PopupMenu::Options EntrySelector::menuOptions()
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&getMenuTarget())
        .withMousePosition()
        .withStandardItemHeight (widgetMenuItemHeight);
}

void EntrySelector::mouseDown (const juce::MouseEvent& event)
{
    auto mods = event.mods;

    if (leftHanded && (mods.isLeftButtonDown() || mods.isRightButtonDown()))
        mods = swapMouseButtons (mods);

    if (isPopupMenuClick (mods))
    {
        if (!lockable && !randomLockable)
            return;

        contextMenu.clear();
        addLockSubMenu (contextMenu, WidgetMenuIds::boxBase);
        contextMenu.showMenuAsync (menuOptions(), juce::ModalCallbackFunction::forComponent (lockMenuResult, this));
        return;
    }

    rebuildEntryList();
    entryList.showMenuAsync (adjustListOptions (menuOptions()), juce::ModalCallbackFunction::forComponent (entryListResult, this));
}

void EntrySelector::entryListResult (int result, EntrySelector* selector)
{
    if (selector != nullptr)
        selector->handleEntryChosen (result);
}

void EntrySelector::lockMenuResult (int result, EntrySelector* selector)
{
    if (selector != nullptr)
        selector->handleLockMenuResult (result);
}

void EntrySelector::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (getEntryCount() == 0)
        return;

    // The slider applies the wheel step itself; the + 1 turns the 0-based index into the 1-based
    // result entryForResult expects.
    valueSlider.mouseWheelMove (event.getEventRelativeTo (&valueSlider), wheel);

    const auto index = entryForResult (indexForSliderValue (valueSlider.getValue()) + 1);

    if (index != selectedIndex && !isTimerRunning())
        selectEntry (index, true);
}

void EntrySelector::timerCallback()
{
    stopTimer();
}
} // namespace tavrin
