#pragma once

/**
    The fixed texts of the parameter widgets' context menus, the result ids of their items and
    the action-message strings the widgets broadcast. Messages are compared whole and
    case-sensitively by the receivers.
*/
namespace tavrin
{
namespace WidgetMessages
{
/** The sender's own lock flag was set or cleared through its menu. */
inline constexpr const char* lockParameterUpdate = "LockParameterUpdate";
/** "Lock All" was chosen; the sender changed nothing itself. */
inline constexpr const char* lockParameterAll = "LockParameterAll";
/** "Unlock All" was chosen; the sender changed nothing itself. */
inline constexpr const char* unlockParameterAll = "unLockParameterAll";
/** Box only: the sender's random-lock flag changed. */
inline constexpr const char* lockRandomUpdate = "LockRandomUpdate";
/** Box only: random-lock every widget. */
inline constexpr const char* lockRandomAll = "LockRandomAll";
/** Box only: clear every random lock. */
inline constexpr const char* unlockRandomAll = "unLockRandomAll";
/** "Learn..." was chosen; the sender's learn state is already 1. */
inline constexpr const char* midiLearning = "midiLearning";
/** "Stop Learning" was chosen; the sender's learn state is already 0. */
inline constexpr const char* midiLearnCancel = "midiLearnCancel";
/** "Remove CC" was chosen; the sender's learn state is 0 and its removed flag set. */
inline constexpr const char* removeMidiLearned = "removeMidiLearned";
} // namespace WidgetMessages

namespace WidgetMenuTexts
{
inline constexpr const char* editValue = "Edit Value";
inline constexpr const char* lock = "Lock";
inline constexpr const char* unlock = "Unlock";
inline constexpr const char* lockAll = "Lock All";
inline constexpr const char* unlockAll = "Unlock All";
inline constexpr const char* learn = "Learn...";
inline constexpr const char* learning = "Learning...";
inline constexpr const char* stopLearning = "Stop Learning";
/** Followed directly by "(", the controller number and ")". */
inline constexpr const char* removeCc = "Remove CC";
inline constexpr const char* parameterLockTitle = "Parameter Lock";
inline constexpr const char* midiLearnTitle = "MIDI Learn";
} // namespace WidgetMenuTexts

/**
    Result ids of the lock and learn items. Each widget kind numbers its seven items from its
    own base: Lock = base, Unlock = base + 1, Lock All = base + 2, Unlock All = base + 3,
    Learn... / Learning... = base + 4, Stop Learning = base + 5, Remove CC = base + 6.
*/
namespace WidgetMenuIds
{
inline constexpr int buttonBase = 1;
inline constexpr int knobBase = 1;
inline constexpr int boxBase = 5;

inline constexpr int lockOffset = 0;
inline constexpr int unlockOffset = 1;
inline constexpr int lockAllOffset = 2;
inline constexpr int unlockAllOffset = 3;
inline constexpr int learnOffset = 4;
inline constexpr int stopLearningOffset = 5;
inline constexpr int removeCcOffset = 6;

/** The knob's value-entry item. */
inline constexpr int knobEditValue = 8;

/** The box's random-lock ids (no menu of this plug-in builds them). */
inline constexpr int boxRandomLock = 1;
inline constexpr int boxRandomUnlock = 2;
inline constexpr int boxRandomLockAll = 3;
inline constexpr int boxRandomUnlockAll = 4;
} // namespace WidgetMenuIds

/** Standard item height of the widgets' context menus. */
inline constexpr int widgetMenuItemHeight = 24;
} // namespace tavrin
