#pragma once

#include "EditorImage.h"
#include "Vst2Plugin.h"
#include "WaitDeadline.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

/** One edit message the plug-in sent to the host. */
struct EditorGesture
{
    enum class Kind
    {
        begin,    // audioMasterBeginEdit
        automate, // audioMasterAutomate
        end       // audioMasterEndEdit
    };

    Kind kind = Kind::automate;
    int index = -1;
    /** The automated value (0..1); begin and end carry none and read 0. */
    float value = 0.0f;

    /** "begin 3", "automate 3 0.250000", "end 3". */
    std::string describe() const;
};

/** The plug-in's editor opened in an X11 window, as a host opens it, for tests and quavel-host.

    Under X11 (Xvfb) open() creates a top-level window of the size the plug-in reports
    (effEditGetRect), passes it to effEditOpen, and pumpFor() runs the host's event loop: it reads the
    window's X events and sends effEditIdle about 60 times a second. The mouse and keyboard actions
    are synthetic X events (XTest) at window coordinates; each pumps the loop for a moment afterwards
    so the editor sees separate events, as from a real hand. screenshot() writes a PNG of the window.

    From construction on, every audioMasterBeginEdit, audioMasterAutomate and audioMasterEndEdit the
    plug-in sends, from any thread, is recorded; audioMasterSizeWindow resizes the window.
    startAudio() keeps processReplacing running on an audio thread, and automate() or
    startAutomation() set parameters from another thread, as a host's automation does.

    A failure (no display, an X error on the session's own connection, an action outside the window)
    makes the action return false and leaves its text in error(); the session then refuses further
    actions. X errors on the plug-in's own connections are collected in pluginXErrors(). If the
    process crashes, a line on stderr names what each thread was doing (unless a sanitizer or
    another handler already watches for crashes).

    Use from one thread (the "host" thread) except where noted. The plug-in must be opened (effOpen)
    before, and, for audio, resumed; the session must be destroyed before the plug-in.

        EditorSession session (*plugin);
        ASSERT_TRUE (session.open()) << session.error();
        session.click (120, 40);
        session.pumpFor (100);
        session.screenshot ("panel.png");
        auto gestures = session.gestures();
*/
class EditorSession
{
public:
    enum Modifier
    {
        noModifier = 0,
        shift = 1,
        ctrl = 2,
        alt = 4
    };

    enum class Button
    {
        left = 1,
        middle = 2,
        right = 3
    };

    explicit EditorSession (Vst2Plugin& plugin);
    /** Stops audio and automation, closes the editor and the window. */
    ~EditorSession();

    EditorSession (const EditorSession&) = delete;
    EditorSession& operator= (const EditorSession&) = delete;

    /** Where open() puts the next window on the screen (default 0, 0), so that two sessions'
        windows do not overlap. */
    void placeAt (int left, int top) noexcept { windowX = left, windowY = top; }
    /** Opens the X display (once), creates and maps the window, and opens the editor in it.
        Fails when the plug-in has no editor, there is no X display, or X reports an error. */
    bool open();
    /** effEditClose, then the window goes; the display stays for a later open(). Safe to repeat. */
    void close();
    bool isOpen() const noexcept { return window != 0; }
    /** The host's X window the editor lives in, 0 while closed. */
    unsigned long windowId() const noexcept { return window; }
    /** For a host that closes the plug-in with its editor open: from here on the session sends the
        plug-in no editor call (no effEditIdle, no effEditClose); close() only removes the window. */
    void forgetEditor() noexcept { isEditorOpen = false; }

    /** Gives the X focus to the host's window (the frame the editor lives in), as a host or a
        window manager does when its user clicks the host's own parts, and returns once the X
        server has it there. The editor's window then gets no focus of its own: keys still reach
        it while the pointer is over it, as X sends them to the window under the pointer inside
        the focused one. */
    bool focusHostWindow();

    /** The first failure, empty while all went well. */
    const std::string& error() const noexcept { return failure; }
    bool hasFailed() const noexcept { return !failure.empty(); }

    /** The size effEditGetRect reported at the last open(), or 0 x 0. */
    int editorWidth() const noexcept { return rectWidth; }
    int editorHeight() const noexcept { return rectHeight; }
    /** The X window's size as the X server has it, asked afresh. */
    bool windowSize (int& width, int& height);

    /** Resizes the window and the editor's own window in it, as a host does when its user drags
        the window's edge, then runs one round of the loop. */
    bool resizeByHost (int width, int height);

    /** Runs the event loop (X events, effEditIdle at the idle rate) for the given time. */
    bool pumpFor (int milliseconds);
    /** Runs the event loop until isDone() answers true (checked between rounds), for at most
        timeoutMs; false on the timeout or a failure. E.g. until the plug-in sent three gestures:
        `session.pumpUntil ([&] { return session.gestures().size() >= 3; })`. */
    bool pumpUntil (const std::function<bool()>& isDone, int timeoutMs = waitDeadlineMs);
    /** As pumpUntil, and a timeout fails the session with a text naming what it waited for
        ("waited 30 s for <what>"), e.g. waitFor ("the options menu to show", ...). */
    bool waitFor (const std::string& what, const std::function<bool()>& isDone, int timeoutMs = waitDeadlineMs);
    /** One round of the loop: pending X events, a resize the plug-in asked for, one effEditIdle. */
    bool pumpOnce();

    /** Moves the pointer; a plain click; a double click; a press, steps moves and a release; wheel
        steps (positive: away from the user, as scrolling up). Coordinates are in the window; only
        a drag may end outside it (on the screen still), as a drag past the window's edge does. */
    bool move (int x, int y, bool mustBeInside = true);
    bool click (int x, int y, Button button = Button::left, int modifiers = noModifier);
    bool doubleClick (int x, int y, Button button = Button::left, int modifiers = noModifier);
    bool drag (int fromX, int fromY, int toX, int toY, int modifiers = noModifier, int steps = 12, Button button = Button::left);
    bool wheel (int x, int y, int steps, int modifiers = noModifier);
    /** Presses and releases one key by its X keysym name ("Return", "Escape", "a", "F1"). Keys go
        where X sends them: to the window that took the focus, else the one under the pointer, so
        click a text field before typing into it. */
    bool key (const std::string& keysymName, int modifiers = noModifier);
    /** Types printable ASCII text, one key press per character. */
    bool typeText (const std::string& text);

    /** Runs the loop until the window's content differs from `before` in at least minPixels
        pixels (a channel off by more than 8), e.g. until a menu the editor draws over its panel
        shows; a timeout fails the session, naming what. A menu that a plug-in's toolkit draws
        inside the editor's window (as Quavel's does) has no X window of its own: the window's
        pixels are what tells that it is there. */
    bool waitForChange (const EditorImage& before, int minPixels, const std::string& what);
    /** Waits until the editor has drawn over its whole window: no pixel of the window's own
        background (windowBackground) shows. */
    bool waitUntilDrawn();

    /** The window's content as the X server shows it (the editor's child windows included). */
    EditorImage capture();
    /** capture(), written as a PNG. */
    bool screenshot (const std::string& pngPath);

    /** Every gesture recorded so far, in the order the plug-in sent them; any thread. */
    std::vector<EditorGesture> gestures() const;
    void clearGestures();
    /** How many times the plug-in asked for a new window size. */
    int sizeWindowRequests() const noexcept { return numSizeRequests.load(); }
    /** X errors the plug-in's own connections raised while a session was installed; any thread. */
    static std::vector<std::string> pluginXErrors();
    static void clearPluginXErrors();
    /** Files an error under the plug-in again (a check that set some aside). */
    static void addPluginXError (const std::string& error);

    /** What the audio thread of startAudio() saw, counted from the last startAudio(). */
    struct AudioReport
    {
        int64_t blocks = 0;
        /** Output samples that were NaN or infinite. */
        int64_t nonFiniteSamples = 0;
        /** The audio duration of one block, and the longest wall-clock time processReplacing took. */
        double blockSeconds = 0.0, longestBlockSeconds = 0.0;
        /** Blocks whose processReplacing took longer than the block lasts (the audio would have
            dropped out); of them, those in which the thread waited (a voluntary context switch: a
            lock, a sleep, I/O) without a page fault, those in which it waited in page faults
            (the kernel's memory map, busy with another thread's allocations), and those in which
            it kept the CPU for longer than the block lasts. The rest were only preempted by
            other processes. */
        int64_t overlongBlocks = 0, overlongWaitingBlocks = 0, overlongPagingBlocks = 0, overlongBusyBlocks = 0;
    };

    /** Calls processReplacing in blocks, paced in real time, on an audio thread, on a 997 Hz sine,
        and checks and times every block. */
    void startAudio (double sampleRate = 48000.0, int blockSize = 256);
    /** Any thread, also while the audio runs. */
    AudioReport audioReport() const;
    void stopAudio();
    /** Sets a parameter from another thread (the host's setParameter, as automation does); returns
        once it is set. */
    void automate (int index, float value);
    /** Sweeps every parameter up and down from an automation thread until stopAutomation(). */
    void startAutomation();
    void stopAutomation();

    /** How often pumpFor() sends effEditIdle. */
    static constexpr int idleRateHz = 60;
    /** The window's own background (0xRRGGBB), seen wherever the editor draws nothing: magenta, so
        that a gap stands out in a screenshot. */
    static constexpr uint32_t windowBackground = 0xff00ff;

private:
    class Hook;
    struct XConnection;

    bool fail (const std::string& text);
    bool checkXErrors (const char* during);
    bool ensureDisplay();
    bool canSendInput();
    bool pointerAt (int x, int y, int& rootX, int& rootY, bool mustBeInside);
    bool pressModifiers (int modifiers, bool isDown);
    bool pressButton (Button button, bool isDown);
    bool sendKeysym (unsigned long keysym, int modifiers, const std::string& name);
    bool applyPendingResize();
    bool waitForMap();
    bool settle (int milliseconds);
    /** Makes the editor's X connection readable, so that the toolkit reads what Xlib queued. */
    void wakeEditorConnection();

    Vst2Plugin& plugin;
    std::unique_ptr<XConnection> x;
    unsigned long window = 0;
    std::chrono::steady_clock::time_point lastWake{};
    int windowX = 0, windowY = 0;
    int rectWidth = 0, rectHeight = 0;
    std::string failure;

    mutable std::mutex gestureMutex;
    std::vector<EditorGesture> recorded;
    std::atomic<int> numSizeRequests{0};
    // Packed width << 16 | height, 0 for none: set by the plug-in from any thread, applied in the loop.
    std::atomic<uint32_t> pendingSize{0};
    std::atomic<bool> isEditorOpen{false};
    std::unique_ptr<Hook> hook;

    std::thread audioThread, automationThread;
    std::atomic<bool> keepAudioRunning{false}, keepAutomating{false};
    std::atomic<int64_t> audioBlocks{0}, nonFiniteSamples{0}, overlongBlocks{0}, overlongWaitingBlocks{0}, overlongPagingBlocks{0}, overlongBusyBlocks{0};
    std::atomic<double> audioBlockSeconds{0.0}, longestBlockSeconds{0.0};
};
