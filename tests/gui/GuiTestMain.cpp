// The GUI test binary's main: JUCE's GUI side (message manager, desktop, fonts) is set up
// once on this thread, which then runs every test as the message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    int result = 1;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        result = RUN_ALL_TESTS();

        // Let queued async calls and deferred deletions run before JUCE shuts down.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }
    return result;
}
