#include "EditorSession.h"
#include "HostFixture.h"
#include "PanelActions.h"
#include "PrivateXDisplay.h"
#include "../support/ScopedEnvironment.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
/** Panel points at 100 %. */
constexpr int saveX = 293, saveY = 22;
constexpr int browserX = 224, browserY = 22;
constexpr int linksX = 40, linksY = 22;
constexpr int bellX = 396, bellY = 25;
constexpr int circuitLabelX = 250, circuitLabelY = 512;
constexpr int oversamplingBoxX = 335, oversamplingBoxY = 137;
/** Pixels that whatever opens changes, at the least. */
constexpr int openedPixels = 500;
/** effClose takes some tens of milliseconds; a close that has not returned by then never will. */
constexpr int closeBoundMs = 10000;

/** The ids of the display's windows that are viewable (mapped, with every ancestor mapped). */
std::vector<Window> viewableWindows (Display* display)
{
    std::vector<Window> found;
    std::function<void (Window)> walk = [&] (Window parent)
    {
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes{};

            if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            {
                found.push_back (children[i]);
                walk (children[i]);
            }
        }

        if (children != nullptr)
            XFree (children);
    };

    XSync (display, False);
    walk (DefaultRootWindow (display));
    return found;
}

std::string describe (Display* display, const std::vector<Window>& windows)
{
    std::string text;

    for (const auto window : windows)
    {
        char* name = nullptr;
        XFetchName (display, window, &name);
        text += std::to_string (window) + " \"" + (name != nullptr ? name : "") + "\"; ";

        if (name != nullptr)
            XFree (name);
    }

    return text;
}

/** What is open over the panel when the host closes the editor or hides its window. */
struct Popup
{
    const char* name;
    std::function<bool (EditorSession&)> open;
};

/** A click on save, and the loop run until the name box covers the panel. */
bool openNameBox (EditorSession& session)
{
    const auto before = session.capture();
    return session.click (saveX, saveY) && session.waitForChange (before, openedPixels, "the name box to show after a click on save");
}

const Popup boxes[] = {
    {"the delete question", [] (EditorSession& s)
     { return PanelActions::loadNextPreset (s) && s.click (PanelActions::deletePresetX, PanelActions::deletePresetY); }},
    {"the name box", openNameBox},
    // A name that is a path: the save refuses it with an error box.
    {"an error box", [] (EditorSession& s)
     {
         if (!openNameBox (s))
             return false;
         const auto nameBox = s.capture();
         return s.typeText ("a/b") && s.key ("Return") && s.waitForChange (nameBox, 200, "the error box to replace the name box");
     }},
};

const Popup menus[] = {
    {"the options menu", [] (EditorSession& s)
     { return PanelActions::openOptionsMenu (s, 1.0); }},
    {"the knob's menu", [] (EditorSession& s)
     { return s.click (PanelActions::inputKnobX, PanelActions::inputKnobY, EditorSession::Button::right); }},
    // The "Oversampling" box is on the circuit view.
    {"the box's lock menu", [] (EditorSession& s)
     {
         const auto front = s.capture();
         return s.click (circuitLabelX, circuitLabelY) && s.waitForChange (front, openedPixels, "the circuit view to show") &&
                s.click (oversamplingBoxX, oversamplingBoxY, EditorSession::Button::right);
     }},
    {"the preset menu", [] (EditorSession& s)
     { return s.click (browserX, browserY); }},
    {"the links menu", [] (EditorSession& s)
     { return s.click (linksX, linksY); }},
    {"the knob's value entry", [] (EditorSession& s)
     { return s.click (PanelActions::inputKnobX, PanelActions::inputKnobY, EditorSession::Button::left, EditorSession::shift); }},
    {"the notifications panel", [] (EditorSession& s)
     { return s.click (bellX, bellY); }},
};
} // namespace

/** The built plug-in in the project's host, driven as a host that runs the event loop through
    effEditIdle does: a preset on disk, no desktop save dialog on PATH (the save asks for a name
    over the panel), and an X connection of the test's own to look at the windows. */
class EditorBoxClose : public HostTest
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE (usePrivateXDisplay (error)) << error;
        const auto folder = dataFolder.get() / "Zembrot" / "Presets" / "Quavel";
        std::filesystem::create_directories (folder);
        std::ofstream (folder / "Alpha.zbp") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Quavel_SETTINGS Mix=\"0.5\"/>\n";
        std::filesystem::create_directories (dataFolder.get() / "bin");
        path = std::make_unique<ScopedEnvironment> ("PATH", (dataFolder.get() / "bin").c_str());
        display = XOpenDisplay (nullptr);
        ASSERT_NE (display, nullptr);
    }

    void TearDown() override
    {
        session.reset();
        plugin.reset();

        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** A new instance with its editor open and drawn, and the popup open over it. */
    void openWith (const Popup& popup)
    {
        session.reset();
        plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        session = std::make_unique<EditorSession> (*plugin);
        ASSERT_TRUE (session->open()) << session->error();
        ASSERT_TRUE (session->waitUntilDrawn()) << session->error();
        const auto before = session->capture();
        ASSERT_TRUE (popup.open (*session)) << session->error();
        ASSERT_TRUE (session->waitForChange (before, openedPixels, std::string (popup.name) + " to show")) << session->error();
    }

    /** effClose from another thread, while this one, the editor's, idles no more. A close that
        does not return within the bound never will (JUCE waits for a message thread that nobody
        runs): the test fails, and the process ends, since nothing can free the plug-in then. */
    void closePluginFromAnotherThread (const std::string& during)
    {
        std::atomic<bool> hasReturned{false};
        std::thread closer ([this, &hasReturned]
                            {
                                plugin->close();
                                hasReturned = true; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (closeBoundMs);

        while (!hasReturned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        if (!hasReturned)
        {
            ADD_FAILURE() << during << ": effClose has not returned within " << closeBoundMs / 1000 << " s";
            std::fflush (stdout);
            std::fprintf (stderr, "%s: effClose hangs; the test ends the process\n", during.c_str());
            std::_Exit (1);
        }

        closer.join();
        session.reset();
        plugin.reset();
    }

    std::unique_ptr<ScopedEnvironment> path;
    Display* display = nullptr;
    std::unique_ptr<Vst2Plugin> plugin;
    std::unique_ptr<EditorSession> session;
};

TEST_F (EditorBoxClose, EditorCloseWithABoxOrMenuOpenThenEffCloseFromAnotherThreadReturnsAndLeavesNoWindow)
{
    std::vector<Popup> popups (std::begin (boxes), std::end (boxes));
    popups.insert (popups.end(), std::begin (menus), std::end (menus));

    for (const auto& popup : popups)
    {
        SCOPED_TRACE (popup.name);
        ASSERT_NO_FATAL_FAILURE (openWith (popup));

        // effEditClose on the idle thread, and the host idles the plug-in no more.
        session->close();
        EXPECT_FALSE (session->hasFailed()) << session->error();
        const auto left = viewableWindows (display);
        EXPECT_TRUE (left.empty()) << "windows left mapped after effEditClose: " << describe (display, left);

        closePluginFromAnotherThread (popup.name);
        EXPECT_TRUE (viewableWindows (display).empty());
    }
}

TEST_F (EditorBoxClose, TheHostHidingItsWindowWithABoxOpenLeavesNoWindowOfThePluginMapped)
{
    std::vector<Popup> popups (std::begin (boxes), std::end (boxes));
    popups.push_back (menus[0]);

    for (const auto& popup : popups)
    {
        SCOPED_TRACE (popup.name);
        ASSERT_NO_FATAL_FAILURE (openWith (popup));
        ASSERT_FALSE (viewableWindows (display).empty()) << "the host's window shows";

        // The host hides its window and goes on idling the plug-in.
        XUnmapWindow (display, session->windowId());
        XSync (display, False);
        ASSERT_TRUE (session->pumpFor (300)) << session->error();
        const auto left = viewableWindows (display);
        EXPECT_TRUE (left.empty()) << "windows mapped with the host's window hidden: " << describe (display, left);

        session->close();
        closePluginFromAnotherThread (popup.name);
    }
}
