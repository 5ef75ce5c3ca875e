// The GUI test binary's main: JUCE's GUI side (message manager, desktop, fonts) is set up
// once on this thread, which then runs every test as the message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace
{
// A bare virtual display has no window manager, so atoms such as WM_PROTOCOLS do not exist
// and JUCE (which installs no X error handler inside a plug-in) would let Xlib end the
// process on the first window. Hosts run under a window manager; the tests ignore these.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();

        // Let queued async calls and deferred deletions run before JUCE shuts down.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return result;
}
