// The toolkit demo: one window with every widget of the toolkit, for showing and driving the
// toolkit on its own (under Xvfb too).
#include "ToolkitDemoComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Runs the toolkit demo as a standalone JUCE application. initialise builds a DemoWindow with a
// native title bar that owns a new ToolkitDemoComponent, centres the window at its current size
// and shows it. The window's close button and the Escape key, through the Closer key listener,
// both call systemRequestedQuit, which calls quit. shutdown then destroys the window, which
// deletes the content it owns.
class ToolkitDemoApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Toolkit demo"; }
    const juce::String getApplicationVersion() override { return "1.0"; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<DemoWindow>();
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new ToolkitDemoComponent(), true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        window->addKeyListener (&closer);
    }

    void shutdown() override { window.reset(); }
    void systemRequestedQuit() override { quit(); }

private:
    struct DemoWindow : juce::DocumentWindow
    {
        DemoWindow()
            : juce::DocumentWindow ("Toolkit demo", juce::Colour (0xFF1F2020), juce::DocumentWindow::closeButton) {}
        void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
    };

    struct Closer : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            if (key == juce::KeyPress::escapeKey)
                juce::JUCEApplication::getInstance()->systemRequestedQuit();

            // Returning false leaves Escape and every other key unconsumed, so other listeners and
            // the focused component still receive it.
            return false;
        }
    } closer;

    std::unique_ptr<DemoWindow> window;
};

START_JUCE_APPLICATION (ToolkitDemoApplication)
