/*
 * Hosts a VST2 plug-in's editor in an X11 window that the session creates, sends it synthetic
 * mouse and key input through XTEST, and captures the window as an EditorImage. A callback hook
 * records the parameter gestures the plug-in reports and queues its window-size requests. Once
 * open() has connected and opened the editor, every wait and input step runs through pumpOnce: it
 * drains X events, applies a queued resize, wakes the editor's connection and idles the editor.
 * The first failure is kept, and most methods return false from then on, so steps chain with &&.
 * Optional audio and automation threads call the plug-in alongside the host thread. Each thread
 * publishes its current step for the crash report.
 */
#include "EditorSession.h"

#include "TextFormat.h"
#include "Vst2Abi.h"

// After the VST2 header: Xlib defines macros (None, Bool, Status) that would clash with it.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

// Real hands leave time between events; the editor must see each one on its own.
constexpr int eventGapMs = 20;
// Total time from the first click's release to the second press: the release's own 20 ms settle
// plus a further 40 ms.
constexpr int doubleClickGapMs = 60;
// The sine written to every input channel while audio runs.
constexpr double audioSineHz = 997.0;
constexpr float audioAmplitude = 0.25f;
// Pause between rounds of setParameter calls on the automation thread.
constexpr int automationPeriodMs = 5;
// Limit on errors kept from X connections other than the session's own; later ones are dropped.
constexpr size_t maxPluginXErrors = 100;
// X reports wheel motion as presses of buttons 4 and 5.
constexpr int wheelAwayButton = 4;
constexpr int wheelTowardsButton = 5;

// What each thread is doing, for the crash report. Pointers to string literals only.
std::atomic<const char*> hostStep{nullptr};
std::atomic<const char*> audioStep{nullptr};
std::atomic<const char*> automationStep{nullptr};

// Publishes a step name in a slot for its lifetime and restores the previous name afterwards, so
// nested steps report the innermost one and the outer one again once it ends.
class StepScope
{
public:
    StepScope (std::atomic<const char*>& slotToUse, const char* step)
        : slot (slotToUse), previous (slot.exchange (step)) {}
    ~StepScope() { slot = previous; }

    StepScope (const StepScope&) = delete;
    StepScope& operator= (const StepScope&) = delete;

private:
    std::atomic<const char*>& slot;
    const char* previous;
};

// Calls write() on the descriptor directly, bypassing stdio buffers, so the crash handler can use
// it.
void writeToStderr (const char* text)
{
    if (text != nullptr)
        [[maybe_unused]]
        const auto written = write (STDERR_FILENO, text, std::strlen (text));
}

void writeStep (const char* thread, const std::atomic<const char*>& slot)
{
    writeToStderr (thread);
    const char* step = slot.load();
    writeToStderr (step != nullptr ? step : "idle");
}

const int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Prints the signal and the step each thread was in, then removes itself and raises the signal
// again, so the process still ends with the original signal.
void reportCrash (int signalNumber)
{
    // Only async-signal-safe calls from here on.
    writeToStderr ("\nquavel-host: the process crashed with signal ");
    char number[16];
    int length = 0;

    // Digits come out least significant first and are printed in reverse below. For example, 11 is
    // stored as "1","1" and printed as 11.
    for (int value = signalNumber; value > 0 && length < 15; value /= 10)
        number[length++] = static_cast<char> ('0' + value % 10);

    for (int i = length - 1; i >= 0; --i)
        [[maybe_unused]] const auto written = write (STDERR_FILENO, number + i, 1);

    writeToStderr (signalNumber == SIGSEGV ? " (SIGSEGV)" : signalNumber == SIGABRT ? " (SIGABRT)"
                                                                                    : "");
    writeStep ("; host thread: ", hostStep);
    writeStep ("; audio thread: ", audioStep);
    writeStep ("; automation thread: ", automationStep);
    writeToStderr ("\n");
    // SA_RESETHAND has already reset the handler; setting SIG_DFL again makes sure the raise below
    // reaches the default action.
    signal (signalNumber, SIG_DFL);
    raise (signalNumber);
}

// Runs once per process. It replaces only the signals whose handler is still the default.
void installCrashReport()
{
    static std::once_flag once;
    std::call_once (once, []
                    {
        for (const int signalNumber : crashSignals)
        {
            struct sigaction current{};

            // A sanitizer's or the test runner's own handler tells more; leave it in place.
            if (sigaction (signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue;

            struct sigaction report{};
            report.sa_handler = reportCrash;
            sigemptyset (&report.sa_mask);
            // SA_RESETHAND restores the default action once the handler is entered, so a second
            // crash inside the report ends the process.
            report.sa_flags = SA_RESETHAND;
            sigaction (signalNumber, &report, nullptr);
        } });
}

// X errors arrive in one process-wide handler; each is filed under the connection it came from.
std::mutex xErrorMutex;
// Pairs each session display with the address of that connection's pendingError string. Entries
// are removed when the connection closes.
std::vector<std::pair<Display*, std::string*>> sessionConnections;
std::vector<std::string> pluginErrors;

// Builds a readable message, then files it. An error on a session's display goes to that
// connection's pendingError. Any other display's error goes to pluginErrors, up to
// maxPluginXErrors. Returning 0 lets the program carry on.
int handleXError (Display* display, XErrorEvent* event)
{
    char text[256]{};
    char request[256]{};
    XGetErrorText (display, event->error_code, text, sizeof (text) - 1);
    XGetErrorDatabaseText (display, "XRequest", std::to_string (event->request_code).c_str(), "unknown request", request, sizeof (request) - 1);
    const auto message = format ("X error \"%s\" (code %d) in %s (request %d.%d) on resource 0x%lx", text, event->error_code, request,
                                 event->request_code, event->minor_code, event->resourceid);

    std::lock_guard<std::mutex> lock (xErrorMutex);
    const auto found = std::find_if (sessionConnections.begin(), sessionConnections.end(), [display] (const auto& entry)
                                     { return entry.first == display; });

    if (found != sessionConnections.end())
    {
        // Only the first error is kept until checkXErrors takes it, so a burst reports its cause
        // rather than its aftermath.
        if (found->second->empty())
            *found->second = message;
    }
    else if (pluginErrors.size() < maxPluginXErrors)
    {
        pluginErrors.push_back (message);
    }

    return 0;
}

int handleXIoError (Display*)
{
    writeToStderr ("quavel-host: the connection to the X server was lost\n");
    // Xlib ends the process when this returns.
    return 0;
}

void installXErrorHandlers()
{
    XSetErrorHandler (handleXError);
    XSetIOErrorHandler (handleXIoError);
}

// Turns one channel of a visual's pixel into 0..255. The mask is shifted down to its lowest set
// bit, and the value is scaled by the channel's maximum.
uint8_t scaleChannel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;

    int shift = 0;

    while (((mask >> shift) & 1) == 0)
        ++shift;

    const unsigned long maximum = mask >> shift;
    // With a 5-bit mask 0xf800: shift is 11 and maximum is 31. A field value of 31 becomes 255,
    // and 16 becomes 16 * 255 / 31 = 131.
    return static_cast<uint8_t> (((pixel & mask) >> shift) * 255 / maximum);
}
} // namespace

// Any kind other than begin or end is printed in the automate form, together with its value.
std::string EditorGesture::describe() const
{
    switch (kind)
    {
        case Kind::begin:
            return format ("begin %d", index);
        case Kind::end:
            return format ("end %d", index);
        case Kind::automate:
        default:
            return format ("automate %d %.6f", index, static_cast<double> (value));
    }
}

// The session's own X connection. Its destructor closes the display and drops its entry from
// sessionConnections under the error lock, so the handler no longer writes to pendingError.
struct EditorSession::XConnection
{
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    bool hasXTest = false;
    // Interned on first use by wakeEditorConnection and reused afterwards.
    Atom wakeAtom = None;
    std::string pendingError;

    ~XConnection()
    {
        if (display == nullptr)
            return;

        XCloseDisplay (display);
        std::lock_guard<std::mutex> lock (xErrorMutex);
        sessionConnections.erase (std::remove_if (sessionConnections.begin(), sessionConnections.end(), [this] (const auto& entry)
                                                  { return entry.first == display; }),
                                  sessionConnections.end());
    }
};

class EditorSession::Hook : public Vst2Plugin::CallbackHook
{
public:
    explicit Hook (EditorSession& sessionToUse)
        : session (sessionToUse) {}

    // Gesture opcodes are recorded with result untouched and return false. A sizeWindow request
    // returns true with result 1 only when both sizes are 1..0x7fff and the editor is open. canDo
    // "sizeWindow" answers 1.
    bool handleCallback (int opcode, int index, intptr_t value, void* ptr, float opt, intptr_t& result) override
    {
        switch (opcode)
        {
            case audioMasterBeginEdit:
                record (EditorGesture::Kind::begin, index, 0.0f);
                return false;

            case audioMasterAutomate:
                record (EditorGesture::Kind::automate, index, opt);
                return false;

            case audioMasterEndEdit:
                record (EditorGesture::Kind::end, index, 0.0f);
                return false;

            case audioMasterSizeWindow:
                ++session.numSizeRequests;
                // Applied by the event loop, on the thread that owns the window.
                result = index > 0 && value > 0 && index <= 0x7fff && value <= 0x7fff && session.isEditorOpen ? 1 : 0;

                // Packs width above height: 800 x 600 is stored as (800 << 16) | 600.
                // applyPendingResize unpacks it again on the host thread.
                if (result != 0)
                    session.pendingSize = static_cast<uint32_t> (index) << 16 | static_cast<uint32_t> (value);

                return true;

            case audioMasterCanDo:
                if (ptr == nullptr || std::strcmp (static_cast<const char*> (ptr), "sizeWindow") != 0)
                    return false;

                result = 1;
                return true;

            default:
                return false;
        }
    }

private:
    // Gestures can arrive from any thread the plug-in calls back on, so the list is guarded by
    // gestureMutex.
    void record (EditorGesture::Kind kind, int index, float value)
    {
        std::lock_guard<std::mutex> lock (session.gestureMutex);
        session.recorded.push_back ({kind, index, value});
    }

    EditorSession& session;
};

// The hook is installed for the session's whole lifetime. From then on every plug-in callback
// passes through it.
EditorSession::EditorSession (Vst2Plugin& pluginToUse)
    : plugin (pluginToUse), hook (std::make_unique<Hook> (*this))
{
    plugin.setCallbackHook (hook.get());
}

// Both worker threads are joined before the editor closes and the hook is removed, so no thread
// calls into the plug-in or the hook afterwards.
EditorSession::~EditorSession()
{
    stopAutomation();
    stopAudio();
    close();
    plugin.setCallbackHook (nullptr);
}

// Keeps only the first message and always returns false, so a caller can write return fail (...).
bool EditorSession::fail (const std::string& text)
{
    if (failure.empty())
        failure = text;

    return false;
}

// Returns false when an X error arrived or when the session had already failed.
bool EditorSession::checkXErrors (const char* during)
{
    if (x == nullptr || x->display == nullptr)
        return !hasFailed();

    // XSync waits until the server has processed every request sent so far. This makes sure errors
    // from those requests have reached the handler before pendingError is read.
    XSync (x->display, False);
    std::string error;

    {
        std::lock_guard<std::mutex> lock (xErrorMutex);
        // Swapping takes the message and also empties pendingError, so the next error can be
        // stored.
        std::swap (error, x->pendingError);
    }

    if (!error.empty())
        return fail (error + " during " + during);

    return !hasFailed();
}

// Opens the connection once per session. Later calls return at once.
bool EditorSession::ensureDisplay()
{
    if (x != nullptr)
        return true;

    static std::once_flag threadsOnce;
    // The plug-in talks to the same X server from its own threads.
    std::call_once (threadsOnce, []
                    { XInitThreads(); });

    auto connection = std::make_unique<XConnection>();
    connection->display = XOpenDisplay (nullptr);

    if (connection->display == nullptr)
    {
        const char* name = std::getenv ("DISPLAY");
        return fail (format ("cannot open the X display \"%s\" (run under xvfb-run)", name != nullptr ? name : ""));
    }

    {
        std::lock_guard<std::mutex> lock (xErrorMutex);
        // The connection is registered before the handlers are installed, so errors on it are
        // filed under this session from the first request on.
        sessionConnections.emplace_back (connection->display, &connection->pendingError);
    }

    installXErrorHandlers();
    connection->screen = DefaultScreen (connection->display);
    connection->root = RootWindow (connection->display, connection->screen);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Input methods check hasXTest through canSendInput, so a server without XTEST fails only once
    // input is sent.
    connection->hasXTest = XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor) != False;
    x = std::move (connection);
    return checkXErrors ("opening the display");
}

// The order matters. The window is created and mapped first. Then the editor opens into it. Then
// the size is read again, because an editor may know its real size only after opening.
bool EditorSession::open()
{
    if (hasFailed())
        return false;

    if (isOpen())
        return true;

    if (!plugin.hasEditor())
        return fail ("the plug-in has no editor (effFlagsHasEditor is clear)");

    installCrashReport();

    if (!ensureDisplay())
        return false;

    int width = 0, height = 0;

    {
        StepScope step (hostStep, "effEditGetRect");
        plugin.editorRect (width, height);
    }

    auto* display = x->display;
    // X rejects a window of size 0, so at least 1 x 1 is used when the plug-in reports no size
    // yet.
    window = XCreateSimpleWindow (display, x->root, windowX, windowY, static_cast<unsigned> (std::max (width, 1)), static_cast<unsigned> (std::max (height, 1)), 0, 0,
                                  windowBackground);
    const auto title = "quavel-host: " + plugin.effectName();
    XStoreName (display, window, title.c_str());
    XSelectInput (display, window, StructureNotifyMask | ExposureMask);
    XMapRaised (display, window);

    // Waiting for MapNotify means the plug-in is handed a window that is already on the screen.
    if (!waitForMap() || !checkXErrors ("creating the window"))
        return false;

    {
        StepScope step (hostStep, "effEditOpen");
        // Set first: the plug-in may ask for its size from inside effEditOpen.
        isEditorOpen = true;
        plugin.openEditor (window);
    }

    // The plug-in may have put its own handlers in place while opening.
    installXErrorHandlers();

    {
        StepScope step (hostStep, "effEditGetRect after effEditOpen");
        width = height = 0;
        plugin.editorRect (width, height);
    }

    rectWidth = width;
    rectHeight = height;

    // An editor that still reports no size keeps the 1 x 1 or earlier window size.
    if (width > 0 && height > 0)
        XResizeWindow (display, window, static_cast<unsigned> (width), static_cast<unsigned> (height));

    // One pump lets the editor process its first events and idle before open() returns.
    return checkXErrors ("effEditOpen") && pumpOnce();
}

// Polls every 2 ms for this window's MapNotify and takes only that event from the queue.
bool EditorSession::waitForMap()
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (waitDeadlineMs);
    XEvent event;

    while (Clock::now() < deadline)
    {
        if (XCheckTypedWindowEvent (x->display, window, MapNotify, &event))
            return true;

        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return fail (format ("the X server did not map the window within %d s", waitDeadlineMs / 1000));
}

// Does nothing when no window exists. effEditClose is sent only when the editor was opened.
void EditorSession::close()
{
    if (!isOpen())
        return;

    if (isEditorOpen)
    {
        StepScope step (hostStep, "effEditClose");
        plugin.closeEditor();
    }

    isEditorOpen = false;
    // Clears a resize queued for this window so it cannot be applied to a window created later.
    pendingSize = 0;
    XDestroyWindow (x->display, window);
    window = 0;
    checkXErrors ("closing the editor");
}

bool EditorSession::focusHostWindow()
{
    if (hasFailed())
        return false;

    if (!isOpen())
        return fail ("no editor is open to focus the host's window of");

    XSetInputFocus (x->display, window, RevertToParent, CurrentTime);

    // XSetInputFocus is asynchronous, so the session pumps until XGetInputFocus reports the host's
    // window, or until waitFor's default timeout ends.
    return checkXErrors ("giving the host's window the focus") && waitFor ("the X focus to reach the host's window", [this]
                                                                           {
                                                                                Window focused = 0;
                                                                                int revertTo = 0;
                                                                                XGetInputFocus (x->display, &focused, &revertTo);
                                                                                return focused == window; });
}

// Leaves width and height at 0 on every failure path.
bool EditorSession::windowSize (int& width, int& height)
{
    width = height = 0;

    if (!isOpen() || hasFailed())
        return false;

    XWindowAttributes attributes{};

    if (XGetWindowAttributes (x->display, window, &attributes) == 0)
        return checkXErrors ("reading the window size") && fail ("cannot read the window's attributes");

    width = attributes.width;
    height = attributes.height;
    return checkXErrors ("reading the window size");
}

// Accepts sizes in the same 1..0x7fff range the hook accepts from the plug-in.
bool EditorSession::resizeByHost (int width, int height)
{
    if (hasFailed())
        return false;

    if (!isOpen())
        return fail ("no editor is open to resize");

    if (width <= 0 || height <= 0 || width > 0x7fff || height > 0x7fff)
        return fail (format ("cannot resize the window to %d x %d", width, height));

    XResizeWindow (x->display, window, static_cast<unsigned> (width), static_cast<unsigned> (height));
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned numChildren = 0;

    // The editor's window is a child of the host's: a host resizes both.
    if (XQueryTree (x->display, window, &root, &parent, &children, &numChildren) != 0)
    {
        for (unsigned i = 0; i < numChildren; ++i)
            XResizeWindow (x->display, children[i], static_cast<unsigned> (width), static_cast<unsigned> (height));

        if (children != nullptr)
            XFree (children);
    }

    return checkXErrors ("resizing the window as a host") && pumpOnce();
}

bool EditorSession::applyPendingResize()
{
    // exchange takes the request and clears it in one step, so a request the hook stores meanwhile
    // is kept for the next pump.
    const auto size = pendingSize.exchange (0);

    if (size == 0 || !isOpen())
        return true;

    XResizeWindow (x->display, window, size >> 16, size & 0xffff);
    return checkXErrors ("resizing the window as the plug-in asked");
}

bool EditorSession::pumpOnce()
{
    if (hasFailed())
        return false;

    if (!isOpen())
        return true;

    // The window's own events need no answer: the editor draws into its own child window.
    while (XPending (x->display) > 0)
    {
        XEvent event;
        XNextEvent (x->display, &event);
    }

    // Resizes happen here on the host thread, even when the plug-in asked from another thread.
    if (!applyPendingResize())
        return false;

    // A plug-in closed with its editor open gets no editor calls any more.
    if (isEditorOpen)
    {
        wakeEditorConnection();
        StepScope step (hostStep, "effEditIdle");
        plugin.idleEditor();
    }

    return checkXErrors ("the event loop");
}

void EditorSession::wakeEditorConnection()
{
    // JUCE reads its X connection only when poll() finds bytes on the socket. Events that Xlib
    // took into its queue while the toolkit waited for a reply of its own (a paint, a window
    // query of another editor on the same connection) stay there until more bytes arrive: a key
    // sent once, with nothing after it, can wait for good. On a desktop the stream of events
    // (pointer motion, the window manager's messages) wakes such a client within moments; here a
    // client message that no toolkit acts on stands in for it, to the editor's windows, at most
    // every 100 ms.
    constexpr auto wakePeriod = std::chrono::milliseconds (100);
    const auto now = Clock::now();

    // Throttles the wake messages to one round per 100 ms, however often the loop pumps.
    if (now - lastWake < wakePeriod)
        return;

    lastWake = now;

    if (x->wakeAtom == None)
        x->wakeAtom = XInternAtom (x->display, "QUAVEL_HOST_WAKE", False);

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    // Wakes only the window's direct children, which are the editor's top-level windows.
    if (XQueryTree (x->display, window, &root, &parent, &children, &numChildren) == 0)
        return;

    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = x->wakeAtom;
        event.xclient.format = 32;
        // An empty event mask sends the event to the client that made the window.
        XSendEvent (x->display, children[i], False, NoEventMask, &event);
    }

    if (children != nullptr)
        XFree (children);

    // Flushing sends the wake messages now instead of leaving them in Xlib's output buffer.
    XFlush (x->display);
}

// Pumps at idleRateHz for the given time. Sleeps aim at fixed deadlines, so slow pumps do not
// stretch the period.
bool EditorSession::pumpFor (int milliseconds)
{
    const auto period = std::chrono::microseconds (1000000 / idleRateHz);
    const auto end = Clock::now() + std::chrono::milliseconds (std::max (milliseconds, 0));
    auto next = Clock::now();

    // A do-while always pumps at least once, even for 0 ms. settle (0) therefore still runs one
    // pump.
    do
    {
        if (!pumpOnce())
            return false;

        next += period;
        std::this_thread::sleep_until (std::min (next, end));
    } while (Clock::now() < end);

    return true;
}

// Checks isDone before each round and pumps one idle period between checks. It returns false on
// timeout, and also on a failure, leaving the failure text as set.
bool EditorSession::pumpUntil (const std::function<bool()>& isDone, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds (std::max (timeoutMs, 0));

    while (!isDone())
    {
        if (Clock::now() >= deadline)
            return false;

        if (!pumpFor (1000 / idleRateHz))
            return false;
    }

    return !hasFailed();
}

bool EditorSession::waitFor (const std::string& what, const std::function<bool()>& isDone, int timeoutMs)
{
    if (pumpUntil (isDone, timeoutMs))
        return true;

    // A timeout with no other failure is reported as the wait itself; an earlier failure keeps its
    // own message.
    return hasFailed() ? false : fail (format ("waited %g s for %s", timeoutMs / 1000.0, what.c_str()));
}

bool EditorSession::waitForChange (const EditorImage& before, int minPixels, const std::string& what)
{
    // A pixel counts as changed when a channel differs by more than 8, which ignores small shading
    // differences.
    return waitFor (what, [&]
                    { return capture().countDifferentPixels (before, 8) >= minPixels; });
}

bool EditorSession::waitUntilDrawn()
{
    return waitFor ("the editor to draw over its whole window", [this]
                    {
                        const auto image = capture();
                        // Drawing is done once no pixel still holds the value windowBackground,
                        // which the window was filled with at creation.
                        return !image.isEmpty() && image.countPixelsOf (windowBackground) == 0; });
}

bool EditorSession::settle (int milliseconds)
{
    // Flushing sends queued fake input to the server before the pump.
    XFlush (x->display);
    return pumpFor (milliseconds);
}

// Input needs an open editor and the XTEST extension. The first missing one becomes the failure.
bool EditorSession::canSendInput()
{
    if (hasFailed())
        return false;

    if (!isOpen())
        return fail ("no editor is open");

    return x->hasXTest || fail ("the X server has no XTEST extension, so no input can be sent");
}

// Turns a window point into screen coordinates. When mustBeInside is set, the point must lie
// within the window's current size. The screen check always applies.
bool EditorSession::pointerAt (int px, int py, int& rootX, int& rootY, bool mustBeInside)
{
    if (!canSendInput())
        return false;

    int width = 0, height = 0;

    if (!windowSize (width, height))
        return false;

    Window child = 0;
    XTranslateCoordinates (x->display, window, x->root, px, py, &rootX, &rootY, &child);

    // The translation runs first, so rootX and rootY are set even when this check fails.
    if (mustBeInside && (px < 0 || py < 0 || px >= width || py >= height))
        return fail (format ("the point %d, %d is outside the window (%d x %d)", px, py, width, height));

    // A drag may leave the window, but the pointer cannot leave the screen.
    if (rootX < 0 || rootY < 0 || rootX >= DisplayWidth (x->display, x->screen) || rootY >= DisplayHeight (x->display, x->screen))
        return fail (format ("the point %d, %d is off the screen", px, py));

    return true;
}

bool EditorSession::move (int px, int py, bool mustBeInside)
{
    int rootX = 0, rootY = 0;

    if (!pointerAt (px, py, rootX, rootY, mustBeInside))
        return false;

    XTestFakeMotionEvent (x->display, x->screen, rootX, rootY, CurrentTime);
    return settle (eventGapMs);
}

bool EditorSession::pressModifiers (int modifiers, bool isDown)
{
    const std::pair<int, KeySym> keys[] = {{shift, XK_Shift_L}, {ctrl, XK_Control_L}, {alt, XK_Alt_L}};

    for (const auto& [flag, keysym] : keys)
    {
        if ((modifiers & flag) == 0)
            continue;

        const auto keycode = XKeysymToKeycode (x->display, keysym);

        if (keycode == 0)
            return fail ("the X server's keyboard has no modifier key " + std::string (XKeysymToString (keysym)));

        XTestFakeKeyEvent (x->display, keycode, isDown ? True : False, CurrentTime);
    }

    // Shift, Ctrl and Alt are pressed in that order and released in the same order. With no
    // modifiers there is no delay.
    return settle (modifiers != noModifier ? eventGapMs : 0);
}

bool EditorSession::pressButton (Button button, bool isDown)
{
    XTestFakeButtonEvent (x->display, static_cast<unsigned> (button), isDown ? True : False, CurrentTime);
    return settle (eventGapMs);
}

bool EditorSession::click (int px, int py, Button button, int modifiers)
{
    // Each step waits eventGapMs. The first failing step ends the chain, and any press already
    // made stays down.
    return move (px, py) && pressModifiers (modifiers, true) && pressButton (button, true) && pressButton (button, false) && pressModifiers (modifiers, false);
}

bool EditorSession::doubleClick (int px, int py, Button button, int modifiers)
{
    return move (px, py) && pressModifiers (modifiers, true) && pressButton (button, true) && pressButton (button, false) && settle (doubleClickGapMs - eventGapMs) && pressButton (button, true) && pressButton (button, false) && pressModifiers (modifiers, false);
}

// Moves in steps evenly spaced points. From (10, 10) to (50, 30) in 4 steps the pointer visits
// (20, 15), (30, 20), (40, 25) and (50, 30).
bool EditorSession::drag (int fromX, int fromY, int toX, int toY, int modifiers, int steps, Button button)
{
    if (!move (fromX, fromY) || !pressModifiers (modifiers, true) || !pressButton (button, true))
        return false;

    // Zero or negative steps become one, a single move to the end point.
    steps = std::max (steps, 1);

    for (int step = 1; step <= steps; ++step)
    {
        const auto along = static_cast<double> (step) / steps;

        // Intermediate points may lie outside the window but must stay on the screen.
        if (!move (fromX + static_cast<int> (std::lround ((toX - fromX) * along)), fromY + static_cast<int> (std::lround ((toY - fromY) * along)), false))
            return false;
    }

    return pressButton (button, false) && pressModifiers (modifiers, false);
}

bool EditorSession::wheel (int px, int py, int steps, int modifiers)
{
    if (!move (px, py) || !pressModifiers (modifiers, true))
        return false;

    // Positive steps use button 4 and negative steps button 5. Each unit is one press and release,
    // and 0 sends none.
    const auto wheelButton = static_cast<Button> (steps > 0 ? wheelAwayButton : wheelTowardsButton);

    for (int step = 0; step < std::abs (steps); ++step)
        if (!pressButton (wheelButton, true) || !pressButton (wheelButton, false))
            return false;

    return pressModifiers (modifiers, false);
}

// Looks up the key that produces the keysym. A shift is added when the symbol is found only on the
// key's second level.
bool EditorSession::sendKeysym (unsigned long keysym, int modifiers, const std::string& name)
{
    if (!canSendInput())
        return false;

    const auto keycode = XKeysymToKeycode (x->display, keysym);

    if (keycode == 0)
        return fail ("the X server's keyboard has no key for \"" + name + "\"");

    // A symbol on the key's second level ("A", "+") needs Shift.
    if (XkbKeycodeToKeysym (x->display, keycode, 0, 0) != keysym && XkbKeycodeToKeysym (x->display, keycode, 0, 1) == keysym)
        modifiers |= shift;

    if (!pressModifiers (modifiers, true))
        return false;

    XTestFakeKeyEvent (x->display, keycode, True, CurrentTime);

    if (!settle (eventGapMs))
        return false;

    XTestFakeKeyEvent (x->display, keycode, False, CurrentTime);
    return settle (eventGapMs) && pressModifiers (modifiers, false);
}

// Names are X keysym names as XStringToKeysym accepts them, for example "Return" or "Left".
bool EditorSession::key (const std::string& keysymName, int modifiers)
{
    const auto keysym = XStringToKeysym (keysymName.c_str());

    if (keysym == NoSymbol)
        return fail ("no X key is named \"" + keysymName + "\"");

    return sendKeysym (keysym, modifiers, keysymName);
}

// Stops at the first character that cannot be typed, leaving the earlier ones sent.
bool EditorSession::typeText (const std::string& text)
{
    for (const char character : text)
    {
        // Printable ASCII characters are their own X keysyms.
        if (character < 0x20 || character > 0x7e)
            return fail (format ("cannot type the character 0x%02x", static_cast<unsigned char> (character)));

        if (!sendKeysym (static_cast<unsigned long> (character), noModifier, std::string (1, character)))
            return false;
    }

    return true;
}

EditorImage EditorSession::capture()
{
    if (hasFailed())
        return {};

    if (!isOpen())
    {
        fail ("no editor is open to capture");
        return {};
    }

    int width = 0, height = 0, rootX = 0, rootY = 0;
    Window child = 0;

    if (!windowSize (width, height))
        return {};

    XTranslateCoordinates (x->display, window, x->root, 0, 0, &rootX, &rootY, &child);
    const int screenWidth = DisplayWidth (x->display, x->screen);
    const int screenHeight = DisplayHeight (x->display, x->screen);

    // XGetImage reads only what is on the screen.
    if (rootX < 0 || rootY < 0 || rootX + width > screenWidth || rootY + height > screenHeight)
    {
        fail (format ("the window (%d x %d at %d, %d) does not fit on the screen (%d x %d); give Xvfb a larger -screen", width, height, rootX, rootY,
                      screenWidth, screenHeight));
        return {};
    }

    // AllPlanes with ZPixmap returns whole pixel values, which scaleChannel then splits using the
    // image's masks.
    XImage* image = XGetImage (x->display, window, 0, 0, static_cast<unsigned> (width), static_cast<unsigned> (height), AllPlanes, ZPixmap);

    if (image == nullptr)
    {
        if (checkXErrors ("XGetImage"))
            fail ("XGetImage gave no image");

        return {};
    }

    EditorImage result;
    result.width = width;
    result.height = height;
    result.rgb.resize (static_cast<size_t> (width) * static_cast<size_t> (height) * 3);
    auto* out = result.rgb.data();

    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            const auto pixel = XGetPixel (image, column, row);
            *out++ = scaleChannel (pixel, image->red_mask);
            *out++ = scaleChannel (pixel, image->green_mask);
            *out++ = scaleChannel (pixel, image->blue_mask);
        }
    }

    XDestroyImage (image);
    // An X error raised while reading discards the image, so callers never get a picture built
    // from a failed request.
    return checkXErrors ("XGetImage") ? result : EditorImage{};
}

// Returns false when the capture is empty or the PNG cannot be written. The reason is kept as the
// failure.
bool EditorSession::screenshot (const std::string& pngPath)
{
    const auto image = capture();

    if (image.isEmpty())
        return false;

    std::string error;
    return image.writePng (pngPath, error) || fail (error);
}

// Returns a copy taken under the lock, so callers can read it while the plug-in keeps recording.
std::vector<EditorGesture> EditorSession::gestures() const
{
    std::lock_guard<std::mutex> lock (gestureMutex);
    return recorded;
}

void EditorSession::clearGestures()
{
    std::lock_guard<std::mutex> lock (gestureMutex);
    recorded.clear();
}

std::vector<std::string> EditorSession::pluginXErrors()
{
    std::lock_guard<std::mutex> lock (xErrorMutex);
    return pluginErrors;
}

void EditorSession::clearPluginXErrors()
{
    std::lock_guard<std::mutex> lock (xErrorMutex);
    pluginErrors.clear();
}

void EditorSession::addPluginXError (const std::string& error)
{
    std::lock_guard<std::mutex> lock (xErrorMutex);
    pluginErrors.push_back (error);
}

// Each counter is loaded on its own, so while audio runs the fields may come from different
// blocks.
EditorSession::AudioReport EditorSession::audioReport() const
{
    AudioReport report;
    report.blocks = audioBlocks.load();
    report.nonFiniteSamples = nonFiniteSamples.load();
    report.blockSeconds = audioBlockSeconds.load();
    report.longestBlockSeconds = longestBlockSeconds.load();
    report.overlongBlocks = overlongBlocks.load();
    report.overlongWaitingBlocks = overlongWaitingBlocks.load();
    report.overlongPagingBlocks = overlongPagingBlocks.load();
    report.overlongBusyBlocks = overlongBusyBlocks.load();
    return report;
}

void EditorSession::startAudio (double sampleRate, int blockSize)
{
    // Does nothing while audio already runs or when the rate or the block size is not positive.
    if (audioThread.joinable() || sampleRate <= 0.0 || blockSize <= 0)
        return;

    keepAudioRunning = true;
    // Counters are reset before the thread starts, so the report covers only this run.
    audioBlocks = nonFiniteSamples = overlongBlocks = overlongWaitingBlocks = overlongPagingBlocks = overlongBusyBlocks = 0;
    audioBlockSeconds = blockSize / sampleRate;
    longestBlockSeconds = 0.0;
    audioThread = std::thread ([this, sampleRate, blockSize]
                               {
        const auto numSamples = static_cast<size_t> (blockSize);
        // At least one input and one output buffer always exist, even for a plug-in that reports
        // no channels.
        std::vector<std::vector<float>> inputs (static_cast<size_t> (std::max (plugin.numInputs(), 1)), std::vector<float> (numSamples));
        std::vector<std::vector<float>> outputs (static_cast<size_t> (std::max (plugin.numOutputs(), 1)), std::vector<float> (numSamples));
        std::vector<float*> inPointers, outPointers;

        for (auto& channel : inputs)
            inPointers.push_back (channel.data());

        for (auto& channel : outputs)
            outPointers.push_back (channel.data());

        // The phase wraps at 2 pi so it stays small over long runs.
        const double phaseStep = 2.0 * M_PI * audioSineHz / sampleRate;
        // One block lasts blockSize / sampleRate seconds; 512 samples at 48000 Hz is about 10.67
        // ms.
        const auto blockDuration = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        double phase = 0.0;
        auto next = Clock::now();

        while (keepAudioRunning)
        {
            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto sample = audioAmplitude * static_cast<float> (std::sin (phase));
                phase = std::fmod (phase + phaseStep, 2.0 * M_PI);

                for (auto& channel : inputs)
                    channel[i] = sample;
            }

            // Thread CPU time and the thread's own context-switch and page-fault counts are read
            // around the call. These explain why a block took longer than its real-time length.
            rusage usageBefore{}, usageAfter{};
            timespec cpuBefore{}, cpuAfter{};
            getrusage (RUSAGE_THREAD, &usageBefore);
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpuBefore);
            const auto start = Clock::now();

            {
                StepScope step (audioStep, "processReplacing");
                plugin.processReplacing (inPointers.data(), outPointers.data(), blockSize);
            }

            const double seconds = std::chrono::duration<double> (Clock::now() - start).count();
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpuAfter);
            getrusage (RUSAGE_THREAD, &usageAfter);
            // Only this thread writes the value, so reading it and then storing the larger value
            // cannot lose an update.
            longestBlockSeconds = std::max (longestBlockSeconds.load(), seconds);

            if (seconds > audioBlockSeconds.load())
            {
                ++overlongBlocks;
                const double cpuSeconds = static_cast<double> (cpuAfter.tv_sec - cpuBefore.tv_sec) + static_cast<double> (cpuAfter.tv_nsec - cpuBefore.tv_nsec) * 1.0e-9;

                const bool hasWaited = usageAfter.ru_nvcsw != usageBefore.ru_nvcsw;
                const bool hasFaulted = usageAfter.ru_minflt != usageBefore.ru_minflt || usageAfter.ru_majflt != usageBefore.ru_majflt;

                // A voluntary switch with no page fault counts as waiting, and one with faults as
                // paging. Without a switch, the block counts as busy when its CPU time alone
                // exceeds the block length. Otherwise it counts only as overlong.
                if (hasWaited && !hasFaulted)
                    ++overlongWaitingBlocks;
                else if (hasWaited)
                    ++overlongPagingBlocks;
                else if (cpuSeconds > audioBlockSeconds.load())
                    ++overlongBusyBlocks;
            }

            for (const auto& channel : outputs)
                nonFiniteSamples += std::count_if (channel.begin(), channel.end(), [] (float sample)
                                                   { return !std::isfinite (sample); });

            ++audioBlocks;

            // Deadlines advance by fixed steps. After a slow block the deadline is already past,
            // and the next block starts at once.
            next += blockDuration;
            std::this_thread::sleep_until (next);
        } });
}

void EditorSession::stopAudio()
{
    keepAudioRunning = false;

    if (audioThread.joinable())
        audioThread.join();
}

// Calls setParameter from a short-lived thread and joins it, so the plug-in sees the change from a
// thread other than the host's.
void EditorSession::automate (int index, float value)
{
    std::thread ([this, index, value]
                 {
        StepScope step (automationStep, "setParameter");
        plugin.setParameter (index, value); })
        .join();
}

// Does nothing when automation already runs.
void EditorSession::startAutomation()
{
    if (automationThread.joinable())
        return;

    keepAutomating = true;
    automationThread = std::thread ([this]
                                    {
        // Each parameter follows a triangle of 64 steps, offset per parameter so they move apart.
        constexpr int stepsPerCycle = 64;

        for (int tick = 0; keepAutomating; ++tick)
        {
            for (int index = 0; index < plugin.numParams(); ++index)
            {
                // Each parameter is offset by 7 steps. At tick 0, parameter 1 sits at position 7,
                // value 7 / 32 = 0.21875. Position 40 gives (64 - 40) / 32 = 0.75.
                const int position = (tick + index * 7) % stepsPerCycle;
                const float value = static_cast<float> (position < stepsPerCycle / 2 ? position : stepsPerCycle - position) / (stepsPerCycle / 2);
                StepScope step (automationStep, "setParameter");
                plugin.setParameter (index, value);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (automationPeriodMs));
        } });
}

void EditorSession::stopAutomation()
{
    keepAutomating = false;

    if (automationThread.joinable())
        automationThread.join();
}
