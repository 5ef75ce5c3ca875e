// The GUI test binary's main: JUCE's GUI side (message manager, desktop, fonts) is set up
// once on this thread, which then runs every test as the message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

// A host keeps X errors from ending the process; JUCE installs its own handler only in a
// standalone app. Bare Xvfb has no window manager, so JUCE asks about atoms that do not exist
// (WM_STATE when a popup menu opens), which Xlib's default handler would turn into an exit.
static int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        XSetErrorHandler (ignoreXError);
        result = RUN_ALL_TESTS();

        // Let queued async calls and deferred deletions run before JUCE shuts down.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return result;
}
