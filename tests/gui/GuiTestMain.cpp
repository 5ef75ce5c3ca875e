// The GUI test binary's main: JUCE's GUI side (message manager, desktop, fonts) is set up
// once on this thread, which then runs every test as the message thread.
#include "GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdio>
#include <memory>

namespace
{
// A bare virtual display has no window manager, so atoms such as WM_PROTOCOLS do not exist
// and JUCE (which installs no X error handler inside a plug-in) would let Xlib end the
// process on the first window. Hosts run under a window manager; the tests ignore these.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

/** A window of the process that is never mapped, and a connection of our own that tells it it has
    the focus. A real FocusIn would take the input focus from the other test processes on the
    display and close their menus in turn; an event sent to our own window only tells our toolkit
    that the process is in front, and no window of it claims the focus. */
struct ForegroundAnchor
{
    std::unique_ptr<juce::Component> window;
    Display* display = nullptr;

    ~ForegroundAnchor()
    {
        window.reset();

        if (display != nullptr)
            XCloseDisplay (display);
    }
};

std::unique_ptr<ForegroundAnchor> anchor;

/** Closes what a test left open, so that no menu of one test stays modal over the next one's. */
class MenuCloser : public testing::EmptyTestEventListener
{
    void OnTestEnd (const testing::TestInfo&) override
    {
        if (juce::PopupMenu::dismissAllActiveMenus())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
};
} // namespace

namespace guitest
{
void keepProcessInForeground()
{
    if (anchor == nullptr || juce::Process::isForegroundProcess())
        return;

    auto* peer = anchor->window->getPeer();

    if (peer == nullptr)
        return;

    XEvent event{};
    event.xfocus.type = FocusIn;
    event.xfocus.display = anchor->display;
    event.xfocus.window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    event.xfocus.mode = NotifyNormal;
    event.xfocus.detail = NotifyNonlinear;
    XSendEvent (anchor->display, event.xfocus.window, False, FocusChangeMask, &event);
    XFlush (anchor->display);
}
} // namespace guitest

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    testing::UnitTest::GetInstance()->listeners().Append (new MenuCloser);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;

        if (auto* display = XOpenDisplay (nullptr))
        {
            anchor = std::make_unique<ForegroundAnchor>();
            anchor->display = display;
            anchor->window = std::make_unique<juce::Component>();
            anchor->window->setBounds (0, 0, 1, 1);
            anchor->window->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);

            if (!guitest::waitUntil ("the toolkit to take this process for the foreground one", []
                                     { return juce::Process::isForegroundProcess(); }))
                std::fprintf (stderr, "note: this process is not in the foreground: JUCE closes its popup menus at their first timer tick\n");
        }

        result = RUN_ALL_TESTS();
        anchor.reset();

        // Let queued async calls and deferred deletions run before JUCE shuts down.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return result;
}
