#pragma once

// Helpers for the GUI tests: pumping the message loop, synthetic mouse events, snapshots of
// components painted into images, and the screenshots folder. Message thread only.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "Dialogs.h"
#include "WaitDeadline.h"

#include <cstdlib>
#include <functional>
#include <memory>

namespace guitest
{
/** Keeps this process the toolkit's foreground application (GuiTestMain.cpp). JUCE 7.0.5 closes
    a popup menu at its first timer tick, 50 ms after it opened, whenever no window of the process
    has had the X input focus: a test process that never shows a focused window, or one whose
    focus another test process on the shared display took, would see its menus vanish before a
    wait could find them. Called by every pump below; cheap when nothing is to be done. */
void keepProcessInForeground();

/** Runs the message loop until condition() holds or timeoutMs has passed; returns condition(). */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = waitDeadlineMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return condition();

        keepProcessInForeground();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** As pumpUntil, as an assertion whose failure names what it waited for. */
inline testing::AssertionResult waitUntil (const char* what, const std::function<bool()>& condition, int timeoutMs = waitDeadlineMs)
{
    if (pumpUntil (condition, timeoutMs))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << "waited " << timeoutMs / 1000.0 << " s for " << what;
}

/** Waits until every message posted before the call has been delivered: JUCE delivers the
    messages of its queue in the order they were posted, so one more, posted now, runs after them. */
inline testing::AssertionResult waitForPostedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered]
                                     { *delivered = true; });
    return waitUntil ("the messages posted before to be delivered", [delivered]
                      { return *delivered; });
}

/** Runs the message loop for about this long (async messages, timers, repaints). */
inline void pumpFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (milliseconds, 0);

    do
    {
        keepProcessInForeground();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (std::min (milliseconds, 5));
    } while (juce::Time::getMillisecondCounter() < end);
}

/** Waits until a popup menu (or any other modal component) is on screen; menus open after the click's messages run. */
inline testing::AssertionResult waitForModalComponent (int timeoutMs = waitDeadlineMs)
{
    return waitUntil (
        "a popup menu or another modal component to show", []
        { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; },
        timeoutMs);
}

/** A mouse event at a position in the component's own coordinates, from the main mouse source. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component,
                                        juce::Point<float> position,
                                        juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                        int numberOfClicks = 1,
                                        juce::Point<float> mouseDownPosition = {-1.0f, -1.0f})
{
    const auto now = juce::Time::getCurrentTime();
    const auto downPosition = mouseDownPosition.x < 0.0f ? position : mouseDownPosition;

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                             position,
                             modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY,
                             &component,
                             &component,
                             now,
                             downPosition,
                             now,
                             numberOfClicks,
                             false);
}

/** The centre of a component in its own coordinates. */
inline juce::Point<float> centreOf (const juce::Component& component)
{
    return component.getLocalBounds().toFloat().getCentre();
}

/** Synthetic mouse calls straight into the component's handlers (no window needed). */
inline void mouseEnter (juce::Component& c, juce::Point<float> p)
{
    c.mouseEnter (makeMouseEvent (c, p, {}));
}
inline void mouseExit (juce::Component& c, juce::Point<float> p)
{
    c.mouseExit (makeMouseEvent (c, p, {}));
}
inline void mouseMove (juce::Component& c, juce::Point<float> p)
{
    c.mouseMove (makeMouseEvent (c, p, {}));
}

inline void mouseDown (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown (makeMouseEvent (c, p, mods));
}

inline void mouseUp (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseUp (makeMouseEvent (c, p, mods));
}

/** A drag event at `to`, for a press that began at `from`. */
inline void mouseDrag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDrag (makeMouseEvent (c, to, mods, 1, from));
}

inline void mouseDoubleClick (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDoubleClick (makeMouseEvent (c, p, mods, 2));
}

inline void mouseWheel (juce::Component& c, juce::Point<float> p, float deltaX, float deltaY, bool isSmooth = false)
{
    juce::MouseWheelDetails wheel;
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = isSmooth;
    wheel.isInertial = false;
    c.mouseWheelMove (makeMouseEvent (c, p, {}), wheel);
}

/** Down then up at the same point. */
inline void click (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    mouseDown (c, p, mods);
    mouseUp (c, p, mods);
}

/** The component (with its children) painted into an ARGB image at the given scale; no window needed. */
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

/** A fresh transparent ARGB image painted by the callback: for drawing methods called directly. */
inline juce::Image paintInto (int width, int height, const std::function<void (juce::Graphics&)>& painter)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    painter (g);
    return image;
}

/** The pixel as 0xAARRGGBB (unpremultiplied). */
inline juce::uint32 argbAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** Every channel of two 0xAARRGGBB colours within tolerance: semi-transparent pixels come back
    from a premultiplied image one or two steps off. */
inline testing::AssertionResult colourNear (juce::uint32 actual, juce::uint32 expected, int tolerance = 2)
{
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs ((int) ((actual >> shift) & 0xFF) - (int) ((expected >> shift) & 0xFF)) > tolerance)
            return testing::AssertionFailure() << juce::String::toHexString ((int) actual) << " is not near " << juce::String::toHexString ((int) expected);

    return testing::AssertionSuccess();
}

/** Screenshots land in <test binary folder>/screenshots. */
inline juce::File screenshotFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("screenshots");
    folder.createDirectory();
    return folder;
}

/** Writes the image as <name>.png into the screenshots folder; returns whether it was written. */
inline bool saveScreenshot (const juce::Image& image, const juce::String& name)
{
    auto file = screenshotFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (!out.openedOk())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

/** The box (tavrin::DialogBox) open inside a window on the desktop, the topmost one found, if any. */
inline tavrin::DialogBox* currentDialogBox()
{
    std::function<tavrin::DialogBox*(juce::Component&)> find = [&find] (juce::Component& parent) -> tavrin::DialogBox*
    {
        for (int i = parent.getNumChildComponents(); --i >= 0;)
        {
            auto* child = parent.getChildComponent (i);

            if (auto* box = dynamic_cast<tavrin::DialogBox*> (child))
                return box;

            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };

    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* found = find (*desktop.getComponent (i)))
            return found;

    return nullptr;
}

/** A key as the window's peer hands it on: to the component with the focus, then up its parents
    until one uses it. Named here, since the test process's anchor window may hold the X focus. */
inline void pressKeyInto (juce::Component& focused, const juce::KeyPress& key)
{
    for (auto* target = &focused; target != nullptr; target = target->getParentComponent())
    {
        const juce::WeakReference<juce::Component> alive (target);

        if (target->keyPressed (key) || alive == nullptr)
            break;
    }

    pumpFor (20);
}

/** Answers the current box (1 OK, 0 Cancel) through the key of that text, as a click does, and
    lets its action run. */
inline testing::AssertionResult answerDialogBox (int result)
{
    if (auto shown = waitUntil ("a box to show", []
                                { return currentDialogBox() != nullptr; });
        !shown)
        return shown;

    if (result != 0)
        currentDialogBox()->answerOk();
    else
        currentDialogBox()->cancel();

    pumpFor (20);
    return currentDialogBox() == nullptr ? testing::AssertionSuccess() : testing::AssertionFailure() << "a box is still open";
}
} // namespace guitest
